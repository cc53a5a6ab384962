#include "ais.h"

#include "nmea.h"

namespace {

constexpr uint32_t kMaxMmsi = 999999999;
// The longest AIS message takes five slots, 1008 bits: 168 characters.
constexpr size_t kMaxPayloadChars = 168;

// A message's length in armoured characters: what its bits fill, with the
// last character padded by fill bits. Transmitters disagree on the fill
// bits; the number of characters is what is checked.
constexpr size_t charsFor(size_t bits)
{
    return (bits + 5) / 6;
}

// A field of digits, 1 .. 9 of them; -1 otherwise.
int smallNumber(const std::string& field)
{
    if (field.empty() || field.size() > 9)
        return -1;
    int n = 0;
    for (char c : field) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

// What a motion block holds: a position to show, none (the "not available"
// latitude 91 or longitude 181), or a value no position report can hold.
enum class MotionRead { Ok, NoPosition, Impossible };

// Reads the motion block at `at`.
MotionRead readMotion(const AisBitReader& r, size_t at, AisMotion& m)
{
    const uint32_t speed = r.get(at, 10);
    m.highAccuracy = r.get(at + 10, 1);
    const int32_t lon = r.getSigned(at + 11, 28);
    const int32_t lat = r.getSigned(at + 39, 27);
    const uint32_t course = r.get(at + 66, 12);
    const uint32_t heading = r.get(at + 78, 9);
    m.second = static_cast<int>(r.get(at + 87, 6));
    const bool lonMissing = lon == 181 * 600000;
    const bool latMissing = lat == 91 * 600000;
    if ((!lonMissing && (lon < -180 * 600000 || lon > 180 * 600000)) ||
        (!latMissing && (lat < -90 * 600000 || lat > 90 * 600000)))
        return MotionRead::Impossible;
    if (course > 3600 || (heading > 359 && heading != 511))
        return MotionRead::Impossible;
    if (lonMissing || latMissing)
        return MotionRead::NoPosition;
    m.longitude = lon / 600000.0;
    m.latitude = lat / 600000.0;
    m.speedKn = speed == 1023 ? std::nullopt : std::optional<double>(speed / 10.0);
    m.course = course == 3600 ? std::nullopt : std::optional<double>(course / 10.0);
    m.heading = heading == 511 ? std::nullopt : std::optional<double>(heading);
    return MotionRead::Ok;
}

AisDimensions readDimensions(const AisBitReader& r, size_t at)
{
    return {static_cast<int>(r.get(at, 9)), static_cast<int>(r.get(at + 9, 9)), static_cast<int>(r.get(at + 18, 6)),
            static_cast<int>(r.get(at + 24, 6))};
}

std::optional<double> rateOfTurn(int32_t field)
{
    // -128 is "not available"; +-127 says only the direction of a fast turn.
    if (field == -128 || field == 127 || field == -127)
        return std::nullopt;
    const double root = field / 4.733;
    return field < 0 ? -root * root : root * root;
}

}  // namespace

std::optional<AisReceived> AisDecoder::reject(uint64_t& counter, std::string error)
{
    ++counter;
    lastError_ = std::move(error);
    return std::nullopt;
}

std::optional<AisReceived> AisDecoder::feedLine(std::string_view line)
{
    const NmeaReadResult read = ReadNmeaLine(line);
    if (!read.ok())
        return reject(read.problem == NmeaProblem::BadChecksum ? rejects_.badChecksum : rejects_.malformed,
                      read.error);
    return feedSentence(read.sentence);
}

std::optional<AisReceived> AisDecoder::feedSentence(const NmeaSentence& s)
{
    const std::string& a = s.address;
    if (s.start != '!' || a.size() != 5 || (a.compare(2, 3, "VDM") != 0 && a.compare(2, 3, "VDO") != 0))
        return reject(rejects_.notAis, "not an AIS sentence: " + a);
    if (s.fields.size() != 6)
        return reject(rejects_.malformed, a + " with " + std::to_string(s.fields.size()) + " fields, not 6");
    const int count = smallNumber(s.fields[0]);
    const int number = smallNumber(s.fields[1]);
    const std::string& sequence = s.fields[2];
    const std::string& channel = s.fields[3];
    const std::string& payload = s.fields[4];
    const int fillBits = smallNumber(s.fields[5]);
    if (count < 1 || count > 9 || number < 1 || number > count)
        return reject(rejects_.malformed, a + " fragment " + s.fields[1] + " of " + s.fields[0]);
    if (sequence.size() > 1 || (sequence.size() == 1 && (sequence[0] < '0' || sequence[0] > '9')))
        return reject(rejects_.malformed, a + " sequential message id \"" + sequence + "\" is not a digit");
    if (channel.size() > 1)
        return reject(rejects_.malformed, a + " channel \"" + channel + "\" is not one character");
    if (fillBits < 0 || fillBits > 5)
        return reject(rejects_.malformed, a + " fill bits \"" + s.fields[5] + "\" are not 0 .. 5");
    const char channelChar = channel.empty() ? 0 : channel[0];
    const std::optional<int64_t> unixTime = s.tagBlock ? s.tagBlock->unixTime : std::nullopt;

    if (count == 1)
        return decode(payload, fillBits, unixTime, channelChar);

    const auto key = std::make_pair(sequence, channel);
    if (number == 1) {
        Pending& p = pending_[key];
        const bool dropped = p.count != 0;
        p = Pending{count, 2, payload, unixTime};
        if (dropped)
            return reject(rejects_.fragments, "message " + sequence + " on channel " + channel +
                                                  " left incomplete by the start of another");
        return std::nullopt;
    }
    const auto it = pending_.find(key);
    if (it == pending_.end() || it->second.count != count || it->second.next != number) {
        if (it != pending_.end())
            pending_.erase(it);
        return reject(rejects_.fragments, "fragment " + std::to_string(number) + " of " + std::to_string(count) +
                                              " without the fragments before it");
    }
    Pending& p = it->second;
    p.payload += payload;
    ++p.next;
    if (p.payload.size() > kMaxPayloadChars) {
        pending_.erase(it);
        return reject(rejects_.badLength, "multi-sentence payload longer than any AIS message");
    }
    if (number < count)
        return std::nullopt;
    const Pending complete = std::move(p);
    pending_.erase(it);
    return decode(complete.payload, fillBits, complete.unixTime, channelChar);
}

std::optional<AisReceived> AisDecoder::decode(const std::string& payload, int fillBits,
                                              std::optional<int64_t> unixTime, char channel)
{
    if (payload.empty())
        return reject(rejects_.badLength, "empty AIS payload");
    const std::optional<AisBitReader> bits = AisBitReader::fromArmoured(payload, fillBits);
    if (!bits)
        return reject(rejects_.malformed, "AIS payload holds characters outside the armouring set");
    const AisBitReader& r = *bits;
    if (r.size() < 38)
        return reject(rejects_.badLength, "AIS payload shorter than a message header");
    const int type = static_cast<int>(r.get(0, 6));
    const int repeat = static_cast<int>(r.get(6, 2));
    const uint32_t mmsi = r.get(8, 30);

    auto lengthIs = [&](size_t bits) { return payload.size() == charsFor(bits); };
    auto badLength = [&] {
        return reject(rejects_.badLength, "message " + std::to_string(type) + " of " + std::to_string(r.size()) +
                                              " bits in " + std::to_string(payload.size()) + " characters");
    };
    auto badValue = [&](const std::string& what) {
        return reject(rejects_.badValue, "message " + std::to_string(type) + " from " + std::to_string(mmsi) + ": " +
                                             what);
    };

    // The MMSI is checked first: a report from no station is not one to count
    // by what else is wrong with it.
    auto badMotion = [&](MotionRead got) {
        if (mmsi == 0 || mmsi > kMaxMmsi)
            return badValue("MMSI " + std::to_string(mmsi) + " is not a station's");
        if (got == MotionRead::NoPosition)
            return reject(rejects_.noPosition, "message " + std::to_string(type) + " from " + std::to_string(mmsi) +
                                                   ": position not available");
        return badValue("position, course or heading out of range");
    };

    AisReceived out{AisStatic24A{}, unixTime, channel};
    switch (type) {
    case 1:
    case 2:
    case 3: {
        if (!lengthIs(168))
            return badLength();
        AisPositionA m;
        m.type = type;
        m.status = static_cast<int>(r.get(38, 4));
        m.rateOfTurn = rateOfTurn(r.getSigned(42, 8));
        if (const MotionRead got = readMotion(r, 50, m.motion); got != MotionRead::Ok)
            return badMotion(got);
        m.manoeuvre = static_cast<int>(r.get(143, 2));
        m.raim = r.get(148, 1);
        m.radio = r.get(149, 19);
        m.repeat = repeat;
        m.mmsi = mmsi;
        out.message = m;
        break;
    }
    case 5: {
        if (!lengthIs(424))
            return badLength();
        AisStaticVoyage m;
        m.aisVersion = static_cast<int>(r.get(38, 2));
        m.imo = r.get(40, 30);
        m.callSign = r.text(70, 7);
        m.name = r.text(112, 20);
        m.shipType = static_cast<int>(r.get(232, 8));
        m.dimensions = readDimensions(r, 240);
        m.epfd = static_cast<int>(r.get(270, 4));
        m.eta = {static_cast<int>(r.get(274, 4)), static_cast<int>(r.get(278, 5)), static_cast<int>(r.get(283, 5)),
                 static_cast<int>(r.get(288, 6))};
        m.draughtM = r.get(294, 8) / 10.0;
        m.destination = r.text(302, 20);
        m.dteReady = r.get(422, 1) == 0;
        m.repeat = repeat;
        m.mmsi = mmsi;
        out.message = m;
        break;
    }
    case 18: {
        if (!lengthIs(168))
            return badLength();
        AisPositionB m;
        if (const MotionRead got = readMotion(r, 46, m.motion); got != MotionRead::Ok)
            return badMotion(got);
        m.carrierSense = r.get(141, 1);
        m.hasDisplay = r.get(142, 1);
        m.hasDsc = r.get(143, 1);
        m.wholeBand = r.get(144, 1);
        m.takesMessage22 = r.get(145, 1);
        m.assigned = r.get(146, 1);
        m.raim = r.get(147, 1);
        m.radio = r.get(148, 20);
        m.repeat = repeat;
        m.mmsi = mmsi;
        out.message = m;
        break;
    }
    case 19: {
        if (!lengthIs(312))
            return badLength();
        AisExtendedB m;
        if (const MotionRead got = readMotion(r, 46, m.motion); got != MotionRead::Ok)
            return badMotion(got);
        m.name = r.text(143, 20);
        m.shipType = static_cast<int>(r.get(263, 8));
        m.dimensions = readDimensions(r, 271);
        m.epfd = static_cast<int>(r.get(301, 4));
        m.raim = r.get(305, 1);
        m.dteReady = r.get(306, 1) == 0;
        m.assigned = r.get(307, 1);
        m.repeat = repeat;
        m.mmsi = mmsi;
        out.message = m;
        break;
    }
    case 24: {
        // 24A is 160 bits; some units send it padded to 168.
        if (r.size() < 40)
            return badLength();
        const uint32_t half = r.get(38, 2);
        if (half == 0) {
            if (!lengthIs(160) && !lengthIs(168))
                return badLength();
            out.message = AisStatic24A{repeat, mmsi, r.text(40, 20)};
        } else if (half == 1) {
            if (!lengthIs(168))
                return badLength();
            AisStatic24B m;
            m.shipType = static_cast<int>(r.get(40, 8));
            m.vendorId = r.text(48, 3);
            m.unitModel = static_cast<int>(r.get(66, 4));
            m.serial = r.get(70, 20);
            m.callSign = r.text(90, 7);
            if (mmsi / 10000000 == 98)
                m.mothershipMmsi = r.get(132, 30);
            else
                m.dimensions = readDimensions(r, 132);
            m.repeat = repeat;
            m.mmsi = mmsi;
            out.message = m;
        } else {
            return badValue("message 24 half " + std::to_string(half) + ", neither A (0) nor B (1)");
        }
        break;
    }
    default:
        return reject(rejects_.unsupported, "message type " + std::to_string(type) + " is not decoded");
    }
    if (mmsi == 0 || mmsi > kMaxMmsi)
        return badValue("MMSI " + std::to_string(mmsi) + " is not a station's");
    return out;
}
