#include "nmea.h"

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace {

bool isAlnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Printable ASCII that does not frame a sentence or a tag block.
bool isFieldChar(char c)
{
    return c >= 0x20 && c <= 0x7e && c != ',' && c != '*' && c != '$' && c != '!' && c != '\\';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// "HH" read from the two characters at text[at]; -1 when they are not hex.
int readHexByte(std::string_view text, size_t at)
{
    if (at + 2 > text.size())
        return -1;
    const int hi = hexValue(text[at]);
    const int lo = hexValue(text[at + 1]);
    return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

// A character for an error message: itself when printable, else its code.
std::string shown(char c)
{
    char buffer[8];
    if (c >= 0x21 && c <= 0x7e)
        std::snprintf(buffer, sizeof buffer, "'%c'", c);
    else
        std::snprintf(buffer, sizeof buffer, "0x%02X", static_cast<unsigned char>(c));
    return buffer;
}

NmeaReadResult fail(NmeaProblem problem, std::string error)
{
    NmeaReadResult r;
    r.problem = problem;
    r.error = std::move(error);
    return r;
}

// The tag block's body (between the backslashes, the checksum included) into
// tag; an error message, or empty when it is sound.
std::string readTagBlock(std::string_view body, NmeaTagBlock& tag, NmeaProblem& problem)
{
    problem = NmeaProblem::Malformed;
    const size_t star = body.find('*');
    if (star == std::string_view::npos)
        return "tag block without a checksum";
    if (star + 3 != body.size())
        return "tag block checksum is not two characters before the closing '\\'";
    const int given = readHexByte(body, star + 1);
    if (given < 0)
        return "tag block checksum is not hexadecimal";
    const std::string_view fields = body.substr(0, star);
    for (char c : fields)
        if (!isFieldChar(c) && c != ',')
            return "tag block holds the character " + shown(c);
    if (NmeaChecksum(fields) != given) {
        problem = NmeaProblem::BadChecksum;
        return "tag block checksum does not match";
    }
    size_t at = 0;
    while (at <= fields.size()) {
        size_t end = fields.find(',', at);
        if (end == std::string_view::npos)
            end = fields.size();
        const std::string_view field = fields.substr(at, end - at);
        if (field.size() < 2 || field[1] != ':' || !isAlnum(field[0]))
            return "tag block field \"" + std::string(field) + "\" is not of the form x:value";
        const std::string_view value = field.substr(2);
        if (field[0] == 'c') {
            // Seconds since the epoch; eighteen digits cannot overflow.
            if (value.empty() || value.size() > 18)
                return "tag block time c: is not a number of seconds";
            int64_t seconds = 0;
            for (char c : value) {
                if (c < '0' || c > '9')
                    return "tag block time c: is not a number of seconds";
                seconds = seconds * 10 + (c - '0');
            }
            tag.unixTime = seconds;
        } else if (field[0] == 's') {
            tag.source = value;
        }
        at = end + 1;
    }
    problem = NmeaProblem::None;
    return {};
}

}  // namespace

uint8_t NmeaChecksum(std::string_view text)
{
    uint8_t sum = 0;
    for (char c : text)
        sum ^= static_cast<uint8_t>(c);
    return sum;
}

std::string BuildNmeaSentence(char start, std::string_view address, const std::vector<std::string>& fields)
{
    if (start != '$' && start != '!')
        throw std::invalid_argument("an NMEA sentence starts with '$' or '!'");
    if (address.empty())
        throw std::invalid_argument("an NMEA sentence needs an address");
    for (char c : address)
        if (!isAlnum(c))
            throw std::invalid_argument("NMEA address \"" + std::string(address) + "\" is not letters and digits");
    std::string body(address);
    for (const std::string& field : fields) {
        for (char c : field)
            if (!isFieldChar(c))
                throw std::invalid_argument("NMEA field \"" + field + "\" holds the character " + shown(c));
        body += ',';
        body += field;
    }
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", NmeaChecksum(body));
    return start + body + tail;
}

NmeaReadResult ReadNmeaLine(std::string_view line)
{
    // The line's end: CR LF, LF or CR, or none.
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (line.empty())
        return fail(NmeaProblem::Malformed, "empty line");

    NmeaReadResult result;
    if (line.front() == '\\') {
        const size_t close = line.find('\\', 1);
        if (close == std::string_view::npos)
            return fail(NmeaProblem::Malformed, "tag block without its closing '\\'");
        NmeaTagBlock tag;
        NmeaProblem problem;
        std::string error = readTagBlock(line.substr(1, close - 1), tag, problem);
        if (!error.empty())
            return fail(problem, std::move(error));
        result.sentence.tagBlock = tag;
        line.remove_prefix(close + 1);
        if (line.empty())
            return fail(NmeaProblem::Malformed, "tag block without a sentence");
    }

    if (line.front() != '$' && line.front() != '!')
        return fail(NmeaProblem::Malformed, "the sentence starts with " + shown(line.front()) + ", not '$' or '!'");
    const size_t star = line.find('*');
    if (star == std::string_view::npos)
        return fail(NmeaProblem::Malformed, "sentence without a checksum");
    if (star + 3 != line.size())
        return fail(NmeaProblem::Malformed, "the checksum is not two characters at the end of the line");
    const int given = readHexByte(line, star + 1);
    if (given < 0)
        return fail(NmeaProblem::Malformed, "the checksum is not hexadecimal");
    const std::string_view body = line.substr(1, star - 1);
    for (char c : body)
        if (!isFieldChar(c) && c != ',')
            return fail(NmeaProblem::Malformed, "the sentence holds the character " + shown(c));

    NmeaSentence& s = result.sentence;
    s.start = line.front();
    size_t at = 0;
    bool first = true;
    while (at <= body.size()) {
        size_t end = body.find(',', at);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view field = body.substr(at, end - at);
        if (first)
            s.address = field;
        else
            s.fields.emplace_back(field);
        first = false;
        at = end + 1;
    }
    if (s.address.empty())
        return fail(NmeaProblem::Malformed, "sentence without an address");
    for (char c : s.address)
        if (!isAlnum(c))
            return fail(NmeaProblem::Malformed, "the address \"" + s.address + "\" is not letters and digits");
    if (NmeaChecksum(body) != given) {
        char error[64];
        std::snprintf(error, sizeof error, "checksum %02X does not match the sentence's %02X", given,
                      NmeaChecksum(body));
        return fail(NmeaProblem::BadChecksum, error);
    }
    return result;
}

void NmeaRequireFinite(double value, const std::string& what)
{
    if (!std::isfinite(value)) {
        std::string message = what;
        message += " is not a finite number";
        throw std::invalid_argument(message);
    }
}

std::string NmeaAngleTenths(double degrees, const std::string& what)
{
    NmeaRequireFinite(degrees, what);
    int64_t tenths = std::llround(std::fmod(degrees, 360.0) * 10);
    tenths = ((tenths % 3600) + 3600) % 3600;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d.%d", static_cast<int>(tenths / 10), static_cast<int>(tenths % 10));
    return buffer;
}

namespace {

NmeaCoordinate degreesMinutes(double degrees, int degreeDigits, char positive, char negative)
{
    const int64_t steps = std::llround(std::fabs(degrees) * 600000.0);  // 1/10000 minute
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*d%02d.%04d", degreeDigits, static_cast<int>(steps / 600000),
                  static_cast<int>(steps % 600000 / 10000), static_cast<int>(steps % 10000));
    return {buffer, std::string(1, degrees < 0 && steps != 0 ? negative : positive)};
}

}  // namespace

NmeaCoordinate NmeaLatitude(double degrees, const std::string& what)
{
    NmeaRequireFinite(degrees, what);
    if (degrees < -90 || degrees > 90)
        throw std::invalid_argument(what + " is outside -90 .. 90 degrees");
    return degreesMinutes(degrees, 2, 'N', 'S');
}

NmeaCoordinate NmeaLongitude(double degrees, const std::string& what)
{
    NmeaRequireFinite(degrees, what);
    double lon = std::fmod(degrees, 360.0);
    if (lon > 180)
        lon -= 360;
    else if (lon < -180)
        lon += 360;
    return degreesMinutes(lon, 3, 'E', 'W');
}

std::string NmeaTimeOfDay(double unixTime, const std::string& what)
{
    NmeaRequireFinite(unixTime, what);
    const int64_t centis = std::llround(unixTime * 100.0);
    constexpr int64_t kDay = 86400 * 100;
    const int64_t ofDay = ((centis % kDay) + kDay) % kDay;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d%02d%02d.%02d", static_cast<int>(ofDay / 360000),
                  static_cast<int>(ofDay / 6000 % 60), static_cast<int>(ofDay / 100 % 60),
                  static_cast<int>(ofDay % 100));
    return buffer;
}
