// Reading the navigation network: lines of NMEA 0183 from a recorded log or
// from a live stream (gpsd's), and what they say, each at its time: AIS
// messages (ais.h's decoder) and own ship's fixes from its GNSS receiver and
// gyro ($--RMC, $--VTG, $--HDT of any talker).
//
// Everything read is hostile input: a line is held only up to
// kMaxNmeaLineBytes, a log is read in chunks as it is replayed, and nothing
// read is kept beyond the AIS decoder's incomplete messages (at most one per
// sequential id and channel) and one line read ahead. Every line that gives
// nothing is counted by its reason; none is ever shown.
//
// Times are UTC, seconds since 1970-01-01 00:00 (POSIX time, leap seconds not
// counted). Positions WGS84 degrees, north and east positive; courses and
// headings degrees true, clockwise from north; speeds knots over ground.
#pragma once

#include "ais.h"
#include "nmea.h"
#include "projection.h"  // GeoPoint

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The longest line taken, its CR LF not counted. A sentence is at most 82
// characters and a tag block a few dozen; what is far longer is no line of
// a log.
constexpr size_t kMaxNmeaLineBytes = 512;

// Cuts a stream of bytes into lines at LF, holding at most one partial line
// of kMaxNmeaLineBytes. A longer line is skipped whole, up to its LF, and
// counted.
class NmeaLineSplitter {
public:
    // Consumes bytes from the front of `bytes` up to the end of the next
    // whole line and returns true with it in line() (without its LF; a CR
    // stays); false when bytes ran out first (all consumed, the partial line
    // kept for the next call).
    bool take(std::string_view& bytes);
    // At the end of the input: true with a last line that had no LF.
    bool finish();
    const std::string& line() const { return line_; }
    uint64_t tooLong() const { return tooLong_; }
    void reset();
    size_t stateBytes() const { return line_.capacity(); }

private:
    std::string line_;
    bool overflow_ = false;
    bool complete_ = false;  // line_ holds the line last returned
    uint64_t tooLong_ = 0;
};

// What one of own ship's sentences says; what it does not carry, leaves
// empty or marks void is std::nullopt.
struct OwnShipReport {
    std::optional<GeoPoint> position;  // $--RMC with status A
    std::optional<double> course;      // over ground: RMC, VTG
    std::optional<double> speedKn;     // over ground: RMC, VTG
    std::optional<double> heading;     // $--HDT
};

struct NavEvent {
    double unixTime = 0;
    std::variant<AisReceived, OwnShipReport> what;
};

// Every line read, by what became of it.
struct NmeaInputCounts {
    uint64_t lines = 0;           // all lines, the ones too long included
    uint64_t tooLong = 0;         // over kMaxNmeaLineBytes
    uint64_t empty = 0;           // nothing but a line end
    uint64_t malformed = 0;       // not a sentence: framing, characters, missing checksum
    uint64_t badChecksum = 0;     // the sentence's or its tag block's
    uint64_t otherSentences = 0;  // sound, but of a kind not used here ($GPGGA, $GPGSV, ...)
    uint64_t ownShip = 0;         // own ship's sentences read
    uint64_t badOwnShip = 0;      // own ship's sentences with broken or impossible fields
    uint64_t aisMessages = 0;     // AIS messages decoded
    AisRejects ais;               // AIS sentences that gave no message, by reason
    // Lines refused as broken or impossible (others and fragments awaiting
    // the rest of their message not counted).
    uint64_t refused() const
    {
        return tooLong + malformed + badChecksum + badOwnShip + ais.malformed + ais.badChecksum + ais.fragments +
               ais.badLength + ais.badValue;
    }
};
// One line: "12 lines: 7 AIS messages, 2 own ship, 1 bad checksum, ...",
// the reasons that are not 0.
std::string DescribeCounts(const NmeaInputCounts& counts);

// The UTC time an $--RMC sentence gives by its time (hhmmss, hhmmss.ss) and
// date (ddmmyy; years 80 .. 99 are 1980 .. 1999, the rest 2000 .. 2079);
// nullopt when the fields hold no valid time and date.
std::optional<double> RmcUnixTime(const NmeaSentence& rmc);

// Turns lines into events: AIS messages and own ship's reports.
class NmeaInput {
public:
    // A line (any bytes, with or without its CR LF) read at unixTime.
    std::optional<NavEvent> feedLine(std::string_view line, double unixTime);
    // The same for a line already read by ReadNmeaLine.
    std::optional<NavEvent> feedRead(const NmeaReadResult& read, double unixTime);
    // A line dropped for its length before it could be read.
    void countTooLong();

    const NmeaInputCounts& counts() const;
    // Why the last line refused was refused, one line.
    const std::string& lastError() const { return lastError_; }
    size_t pendingMessages() const { return decoder_.pendingMessages(); }

private:
    std::optional<NavEvent> ownShip(const NmeaSentence& s, double unixTime);

    AisDecoder decoder_;
    mutable NmeaInputCounts counts_;
    std::string lastError_;
};

// A recorded log replayed by its own clock. Each line's time is its tag
// block's c: time; without one, that of an $--RMC line is its date and time;
// any other line takes the time of the last line before it that had one
// (so fragments of an AIS message after a tagged first fragment, or
// sentences after an RMC, keep that time). Lines before the log's first
// time take that first time; a log with no time at all plays at time 0.
// Times need not grow: a line whose time is already past is given at once.
class NmeaLogReader {
public:
    // Opens the log, a plain file, and reads ahead to its first time (then
    // back to its start). Throws std::runtime_error, one line naming the
    // file, when it cannot be read.
    explicit NmeaLogReader(const std::string& path);
    ~NmeaLogReader();
    NmeaLogReader(const NmeaLogReader&) = delete;
    NmeaLogReader& operator=(const NmeaLogReader&) = delete;

    bool hasTime() const { return hasTime_; }
    // The log's first time, where its replay starts; 0 without any.
    double firstTime() const { return firstTime_; }

    // Reads on through the lines whose time is at most unixTime and passes
    // their events, in the log's order, to sink; stops at the first later
    // line, which waits for a later call.
    void advanceTo(double unixTime, const std::function<void(const NavEvent&)>& sink);
    // Every line has been read.
    bool atEnd() const { return eof_ && !ahead_; }

    const NmeaInputCounts& counts() const { return input_.counts(); }
    const std::string& lastError() const { return input_.lastError(); }
    // The bytes the reader holds for what it has read (its read buffer, the
    // partial line, the line read ahead and the incomplete AIS messages):
    // bounded, however long the log.
    size_t stateBytes() const;
    // A read error (not the end of the file), or empty.
    const std::string& readError() const { return readError_; }

private:
    struct Line {
        NmeaReadResult read;
        double time = 0;
    };
    bool nextLine();                         // into splitter_.line(); false at the end
    std::optional<double> ownTime(const NmeaReadResult& read) const;
    void rewind();

    std::string path_;
    std::FILE* file_ = nullptr;
    std::vector<char> chunk_;
    std::string_view rest_;
    NmeaLineSplitter splitter_;
    bool eof_ = false;
    std::optional<Line> ahead_;
    bool tooLongAhead_ = false;
    bool hasTime_ = false;
    double firstTime_ = 0;
    double clock_ = 0;
    NmeaInput input_;
    std::string readError_;
};
