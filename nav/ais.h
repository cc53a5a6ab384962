// AIS messages: the ones a ship sends about itself, encoded into !AIVDM
// sentences and decoded from them.
//
//   1, 2, 3  class A position report          AisPositionA
//   5        class A static and voyage data   AisStaticVoyage
//   18       class B position report          AisPositionB
//   19       class B extended position report AisExtendedB
//   24A      class B static data, the name    AisStatic24A
//   24B      class B static data, the rest    AisStatic24B
//
// Units and frames: positions are WGS84 latitude and longitude in degrees,
// north and east positive, sent in 1/10000 minute of arc (1/600000 degree,
// about 0.19 m of latitude); courses and headings are degrees true,
// clockwise from true north, the course in 0.1 degree and the heading in
// whole degrees; speeds are knots over ground in 0.1 kn; the rate of turn is
// degrees per minute, positive turning to starboard, sent as 4.733 times its
// square root (rounded, so coarse: 1 deg/min is 5, 10 deg/min is 15);
// dimensions are metres from the position's reference point, whole metres;
// draught is metres in 0.1 m. Encoding rounds each value to the nearest step.
//
// A std::nullopt field is "not available" and goes out as the value the
// message keeps for it: speed 1023, longitude 181, latitude 91, course 3600,
// heading 511, rate of turn -128; so does second 60, ETA month and day 0,
// hour 24, minute 60, IMO number 0, draught 0, dimensions 0, ship type 0.
// Speeds of 102.2 kn and more go out as 102.2 kn; dimensions and draught
// beyond their fields' room as the largest value (which means "that or
// more").
#pragma once

#include "ais_bits.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

struct NmeaSentence;

// Navigational status values of messages 1 .. 3 (0 .. 15).
namespace ais_status {
constexpr int UnderWayUsingEngine = 0;
constexpr int AtAnchor = 1;
constexpr int NotUnderCommand = 2;
constexpr int RestrictedManoeuvrability = 3;
constexpr int ConstrainedByDraught = 4;
constexpr int Moored = 5;
constexpr int Aground = 6;
constexpr int Fishing = 7;
constexpr int UnderWaySailing = 8;
constexpr int NotDefined = 15;
}  // namespace ais_status

// The motion block the position reports share: speed, position accuracy,
// position, course, heading and the UTC second of the fix.
struct AisMotion {
    std::optional<double> speedKn;      // 0 .. 102.2
    bool highAccuracy = false;          // position better than 10 m
    std::optional<double> latitude;     // degrees, -90 .. 90
    std::optional<double> longitude;    // degrees, wrapped to -180 .. 180
    std::optional<double> course;       // degrees true, wrapped to 0 .. 360
    std::optional<double> heading;      // degrees true, rounded to whole, wrapped to 0 .. 359
    int second = 60;                    // 0 .. 59; 60 not available, 61 .. 63 the positioning system's state
    friend bool operator==(const AisMotion&, const AisMotion&) = default;
};

// Distances from the position's reference point to the hull's ends and
// sides, metres; 0 not available. Bow and stern hold up to 511, port and
// starboard up to 63.
struct AisDimensions {
    int toBow = 0;
    int toStern = 0;
    int toPort = 0;
    int toStarboard = 0;
    friend bool operator==(const AisDimensions&, const AisDimensions&) = default;
};

struct AisPositionA {
    int type = 1;  // 1, 2 or 3 (scheduled, assigned, interrogated); 1 is what a ship sends unasked
    int repeat = 0;
    uint32_t mmsi = 0;
    int status = ais_status::NotDefined;
    std::optional<double> rateOfTurn;  // degrees per minute, to starboard positive; up to 708 sent
    AisMotion motion;
    int manoeuvre = 0;  // special manoeuvre indicator: 0 not available
    bool raim = false;
    uint32_t radio = 0;  // 19 bits of radio status
    friend bool operator==(const AisPositionA&, const AisPositionA&) = default;
};

// A carrier-sense class B unit sends this fixed radio status.
constexpr uint32_t kAisCarrierSenseRadio = 0b1100000000000000110;

struct AisPositionB {
    int repeat = 0;
    uint32_t mmsi = 0;
    AisMotion motion;
    bool carrierSense = true;  // a carrier-sense (CS) unit, not a self-organising one
    bool hasDisplay = false;
    bool hasDsc = false;
    bool wholeBand = true;  // can use the whole marine band
    bool takesMessage22 = false;
    bool assigned = false;
    bool raim = false;
    uint32_t radio = kAisCarrierSenseRadio;  // 20 bits: the 1-bit selector, then the state
    friend bool operator==(const AisPositionB&, const AisPositionB&) = default;
};

// Estimated time of arrival, UTC, without a year.
struct AisEta {
    int month = 0;    // 1 .. 12, 0 not available
    int day = 0;      // 1 .. 31, 0 not available
    int hour = 24;    // 0 .. 23, 24 not available
    int minute = 60;  // 0 .. 59, 60 not available
    friend bool operator==(const AisEta&, const AisEta&) = default;
};

struct AisStaticVoyage {
    int repeat = 0;
    uint32_t mmsi = 0;
    int aisVersion = 0;
    uint32_t imo = 0;          // 0 not available
    std::string callSign;      // 7 six-bit characters
    std::string name;          // 20 six-bit characters
    int shipType = 0;          // 0 .. 255; 0 not available
    AisDimensions dimensions;
    int epfd = 0;              // position fixing device: 0 undefined, 1 GPS, ...
    AisEta eta;
    double draughtM = 0;       // 0 .. 25.5, 0 not available
    std::string destination;   // 20 six-bit characters
    bool dteReady = false;     // false: no data terminal (the usual value)
    friend bool operator==(const AisStaticVoyage&, const AisStaticVoyage&) = default;
};

struct AisExtendedB {
    int repeat = 0;
    uint32_t mmsi = 0;
    AisMotion motion;
    std::string name;  // 20 six-bit characters
    int shipType = 0;
    AisDimensions dimensions;
    int epfd = 0;
    bool raim = false;
    bool dteReady = false;
    bool assigned = false;
    friend bool operator==(const AisExtendedB&, const AisExtendedB&) = default;
};

struct AisStatic24A {
    int repeat = 0;
    uint32_t mmsi = 0;
    std::string name;  // 20 six-bit characters
    friend bool operator==(const AisStatic24A&, const AisStatic24A&) = default;
};

struct AisStatic24B {
    int repeat = 0;
    uint32_t mmsi = 0;
    int shipType = 0;
    std::string vendorId;    // 3 six-bit characters
    int unitModel = 0;       // 0 .. 15
    uint32_t serial = 0;     // 0 .. 2^20 - 1
    std::string callSign;    // 7 six-bit characters
    // An auxiliary craft (MMSI 98xxxxxxx) sends its mother ship's MMSI where
    // others send their dimensions.
    AisDimensions dimensions;
    uint32_t mothershipMmsi = 0;
    friend bool operator==(const AisStatic24B&, const AisStatic24B&) = default;
};

using AisMessage = std::variant<AisPositionA, AisStaticVoyage, AisPositionB, AisExtendedB, AisStatic24A, AisStatic24B>;

// The message's bits, armoured. Throws std::invalid_argument for what the
// message cannot carry: an MMSI outside 1 .. 999999999, a latitude outside
// -90 .. 90, a value that is not finite, a negative speed or draught, a
// field's integer outside its range (type, repeat, status, second, ...).
AisArmoured EncodeAis(const AisMessage& message);

// The !AIVDM sentences that carry a payload, each a complete line with CR LF:
// one when the payload fits in 60 characters, else as many as it needs
// (message 5 takes two), numbered from 1, with the sequential message id
// sequenceId (0 .. 9; the caller turns it over between multi-sentence
// messages) and left empty in a single sentence. channel is 'A' or 'B'.
std::vector<std::string> AivdmSentences(const AisArmoured& payload, char channel, int sequenceId);

// Why input lines were not returned as messages.
struct AisRejects {
    uint64_t malformed = 0;    // not a readable sentence, or an AIVDM/AIVDO one with broken fields
    uint64_t badChecksum = 0;  // the sentence's or the tag block's
    uint64_t notAis = 0;       // another kind of sentence
    uint64_t fragments = 0;    // a fragment without its predecessors, or a message left incomplete
    uint64_t badLength = 0;    // payload too short or too long for its message type
    uint64_t badValue = 0;     // MMSI 0 or past nine digits, an impossible position (latitude past 90
                               // but the 91 of "not available", longitude past 180 but 181), course
                               // or heading out of range, 24 half other than A or B
    uint64_t noPosition = 0;   // a sound position report whose position is "not available": nothing to show
    uint64_t unsupported = 0;  // a message type not decoded here
    uint64_t total() const
    {
        return malformed + badChecksum + notAis + fragments + badLength + badValue + noPosition + unsupported;
    }
};

struct AisReceived {
    AisMessage message;
    std::optional<int64_t> unixTime;  // the tag block's c: of the message's first sentence
    char channel = 0;                 // 'A', 'B', ... or 0 when the sentence leaves it empty
};

// Reads !xxVDM and !xxVDO lines (any talker), puts multi-sentence messages
// back together and decodes messages 1, 2, 3, 5, 18, 19 and 24. Every line
// that does not give a message is counted in rejects() with its reason,
// except the fragments that are awaiting the rest of their message. The
// position reports it returns always have a latitude and longitude in range;
// speed, course and heading may be std::nullopt.
class AisDecoder {
public:
    std::optional<AisReceived> feedLine(std::string_view line);
    // The same for a sentence already read (ReadNmeaLine's, which found it
    // sound), so that a reader that looks at every sentence reads it once.
    std::optional<AisReceived> feedSentence(const NmeaSentence& sentence);
    // Incomplete multi-sentence messages held, awaiting their other parts:
    // at most one per sequential id and channel character, each at most one
    // message long.
    size_t pendingMessages() const { return pending_.size(); }

    const AisRejects& rejects() const { return rejects_; }
    // The last rejection's reason, one line.
    const std::string& lastError() const { return lastError_; }

private:
    struct Pending {
        int count = 0;
        int next = 0;  // the fragment number expected next
        std::string payload;
        std::optional<int64_t> unixTime;
    };

    std::optional<AisReceived> reject(uint64_t& counter, std::string error);
    std::optional<AisReceived> decode(const std::string& payload, int fillBits, std::optional<int64_t> unixTime,
                                      char channel);

    // Incomplete messages by sequential message id and channel.
    std::map<std::pair<std::string, std::string>, Pending> pending_;
    AisRejects rejects_;
    std::string lastError_;
};
