// The scenario file: TOML read with toml++, then every table, key, type and
// range checked against the fixed format, so that a mistake is reported with
// its line and column rather than turning into a strange picture.
#include "scenario.h"
#include "text_file.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace {

std::string located(const std::string& file, const toml::source_position& at)
{
    std::string prefix = file;
    if (at.line > 0) {
        prefix += ':' + std::to_string(at.line);
        if (at.column > 0)
            prefix += ':' + std::to_string(at.column);
    }
    return prefix + ": ";
}

[[noreturn]] void fail(const std::string& file, const toml::source_position& at, const std::string& what)
{
    throw ScenarioError(OneLine(located(file, at) + what));
}

[[noreturn]] void fail(const std::string& file, const std::string& what)
{
    throw ScenarioError(OneLine(file + ": " + what));
}

// toml++ is a recursive parser and builds one node per value. Its own limit
// on nested arrays and inline tables (256) keeps the stack safe there, but a
// dotted key ("a.a.a. ... = 1") nests tables without limit and a few tens of
// thousands of parts overflow the stack; and a 4 MiB file of "1," builds two
// million nodes. So before parsing, a lexical pass (strings and comments
// skipped, exactly as TOML delimits them) bounds both. The bounds are far
// above anything a scenario needs: about nine thousand values at most.
constexpr size_t kMaxStructuralTokens = 100000;
constexpr int kMaxDotsInARun = 16;

// toml++ 3.3 asks whether a character is a space with a table that, for
// the code points U+00A1 to U+0499, U+2C5E to U+3057 and U+FB26 to U+FEFE
// (the blocks of 0x3FA code points from U+00A0 that it numbers 0, 11 and 63),
// less the real spaces among them, reaches a point it declares unreachable:
// undefined behaviour. It asks of characters between tokens, of every
// character it scans ahead over to tell what kind of value stands after "="
// (up to the next space, comma, bracket or comment, quotes included: in
// `a = 0o1="...` no string starts), of every character of a quoted key, of
// the character after a backslash in a multi-line string, and of the
// characters after a line-ending backslash up to the first that is no space.
// So non-ASCII is refused everywhere but in strings and comments, a string
// starts only where a quote starts a key or a value, and inside strings the
// trapping code points are refused where the library asks.
bool trapsWhitespaceTest(char32_t c)
{
    return (c >= 0xA1 && c <= 0x499) || (c >= 0x2C5E && c <= 0x3057 && c != 0x3000) || (c >= 0xFB26 && c <= 0xFEFE);
}

// The non-ASCII code points the library takes for spaces.
bool nonAsciiSpace(char32_t c)
{
    return c == 0xA0 || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200B) || c == 0x202F ||
           c == 0x205F || c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}

// What ends a value the library scans ahead over.
bool valueTerminator(char c)
{
    return c == ' ' || c == '\t' || (c >= '\n' && c <= '\r') || c == ']' || c == '}' || c == ',' || c == '#';
}

// The code point whose UTF-8 encoding starts at text[i]; 0 for a malformed
// one, which toml++ refuses before asking anything of it.
char32_t codePointAt(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
    const unsigned b0 = byte(0);
    const auto tail = [&](size_t k) { return (byte(k) & 0xC0) == 0x80 ? char32_t(byte(k) & 0x3F) : char32_t(-1); };
    if (b0 < 0x80)
        return b0;
    if ((b0 & 0xE0) == 0xC0 && tail(1) != char32_t(-1))
        return char32_t(b0 & 0x1F) << 6 | tail(1);
    if ((b0 & 0xF0) == 0xE0 && tail(1) != char32_t(-1) && tail(2) != char32_t(-1))
        return char32_t(b0 & 0x0F) << 12 | tail(1) << 6 | tail(2);
    if ((b0 & 0xF8) == 0xF0 && tail(1) != char32_t(-1) && tail(2) != char32_t(-1) && tail(3) != char32_t(-1))
        return char32_t(b0 & 0x07) << 18 | tail(1) << 12 | tail(2) << 6 | tail(3);
    return 0;
}

std::string codePointName(char32_t c)
{
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
    return name;
}

// How a message names the non-ASCII character at text[i].
std::string describeCharacter(std::string_view text, size_t i)
{
    const char32_t c = codePointAt(text, i);
    if (c == 0) {
        char byte[48];
        std::snprintf(byte, sizeof byte, "byte 0x%02X (not UTF-8)",
                      static_cast<unsigned>(static_cast<unsigned char>(text[i])));
        return byte;
    }
    return codePointName(c) + (c == 0xFEFF ? " (a byte-order mark)" : "");
}

// Arrays and inline tables nested deeper are refused, as the library's own
// limit would refuse them, but before they count as too many values.
constexpr size_t kMaxNesting = 256;

void checkStructure(std::string_view text, const std::string& file)
{
    size_t tokens = 0;
    int dots = 0;
    uint32_t line = 1, column = 0;
    // Whether a string stands where a key does: after what it stands, and in
    // what ('a'rray, 'h'eader of a table, 'i'nline table).
    char previous = '\n';
    std::vector<char> open;
    auto atValue = [&] {
        return previous == '=' || ((previous == ',' || previous == '[') && !open.empty() && open.back() == 'a');
    };
    // Inside a value that is no string, array or inline table (a number, a
    // date, a boolean or a mistake), which the library scans to its end.
    bool bareValue = false;
    // A quoted key's every character is tested by toml++ (see above).
    auto checkKey = [&](size_t from, size_t to, const toml::source_position& start) {
        for (size_t k = from; k < to; ++k)
            if (static_cast<unsigned char>(text[k]) >= 0x80)
                fail(file, start, "a key with a non-ASCII character, which no scenario key has");
    };
    size_t i = 0;
    const size_t n = text.size();
    auto startsWith = [&](std::string_view what) { return text.substr(i, what.size()) == what; };
    // Columns count characters, as the library's do.
    auto advance = [&](size_t count) {
        for (size_t k = 0; k < count && i < n; ++k, ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 0;
            } else if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
                ++column;
            }
        }
    };
    // The character at text[i], where it starts.
    auto failNonAscii = [&](const char* where) {
        fail(file, {line, column + 1},
             describeCharacter(text, i) + ", a non-ASCII character " + where + ", which TOML does not allow");
    };
    // toml++ meets a NUL byte in a key with a failed internal assertion; it
    // is never valid TOML, so it is refused here, wherever it stands.
    if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
        const std::string_view before = text.substr(0, nul);
        const size_t lineStart = before.rfind('\n') + 1;  // 0 on the first line
        const auto characters = std::count_if(before.begin() + lineStart, before.end(),
                                              [](char b) { return (static_cast<unsigned char>(b) & 0xC0) != 0x80; });
        fail(file,
             {static_cast<uint32_t>(1 + std::count(before.begin(), before.end(), '\n')),
              static_cast<uint32_t>(1 + characters)},
             "a NUL byte, which TOML text never holds");
    }
    while (i < n) {
        const char c = text[i];
        if (bareValue) {
            // A date and a time parted by a space are one value: the
            // library reads on past the space.
            if (c == ' ' && i + 1 < n && text[i + 1] >= '0' && text[i + 1] <= '9') {
                advance(1);
                continue;
            }
            if (!valueTerminator(c)) {
                if (static_cast<unsigned char>(c) >= 0x80)
                    failNonAscii("in a value that is not a string");
                previous = c;
                advance(1);
                continue;
            }
            bareValue = false;
        }
        if (c == '#') {
            while (i < n && text[i] != '\n')
                advance(1);
            continue;
        }
        if (startsWith("\"\"\"") || startsWith("'''")) {
            const toml::source_position start{line, column + 1};
            const size_t from = i;
            const bool key = !atValue();
            previous = '"';
            const std::string_view close = text.substr(i, 3);
            const bool escapes = c == '"';
            advance(3);
            while (i < n && !startsWith(close)) {
                if (escapes && text[i] == '\\') {
                    advance(1);
                    if (i < n && static_cast<unsigned char>(text[i]) >= 0x80)
                        fail(file, {line, column + 1}, "a backslash before a non-ASCII character, which is no TOML escape");
                    // A line-ending backslash: the library tests the spaces
                    // after it, and after the line break every space up to
                    // and including the first character that is none.
                    size_t j = i;
                    while (j < n && (text[j] == ' ' || text[j] == '\t'))
                        ++j;
                    if (j > i && j < n && static_cast<unsigned char>(text[j]) >= 0x80) {
                        advance(j - i);
                        fail(file, {line, column + 1},
                             describeCharacter(text, i) + " after a backslash and spaces: a line-ending "
                             "backslash must be the last character on its line");
                    }
                    if (j < n && (text[j] == '\n' || text[j] == '\r')) {
                        for (;;) {
                            while (j < n && (text[j] == ' ' || text[j] == '\t' || text[j] == '\n' || text[j] == '\r'))
                                ++j;
                            const char32_t next = codePointAt(text, j);
                            if (!nonAsciiSpace(next))
                                break;
                            j += next < 0x800 ? 2 : 3;
                        }
                        if (const char32_t next = codePointAt(text, j); trapsWhitespaceTest(next)) {
                            advance(j - i);
                            fail(file, {line, column + 1},
                                 codePointName(next) + " right after a line-ending backslash, which this reader "
                                 "cannot take; write it as \\u" + codePointName(next).substr(2));
                        }
                    }
                    advance(1);
                    continue;
                }
                advance(1);
            }
            // A closing run may be four or five quotes long: the first ones
            // belong to the string.
            while (i + 3 < n && text[i + 3] == c)
                advance(1);
            advance(3);
            dots = 0;
            if (key)
                checkKey(from, i, start);
            continue;
        }
        if (c == '"' || c == '\'') {
            const toml::source_position start{line, column + 1};
            const size_t from = i;
            const bool key = !atValue();
            previous = '"';
            advance(1);
            while (i < n && text[i] != c && text[i] != '\n')
                advance(c == '"' && text[i] == '\\' && i + 1 < n && text[i + 1] != '\n' ? 2 : 1);
            if (i < n && text[i] == c)
                advance(1);
            if (key)
                checkKey(from, i, start);
            continue;
        }
        if (atValue() && !valueTerminator(c) && c != '[' && c != '{') {
            bareValue = true;
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80)
            failNonAscii("outside a string or comment");
        advance(1);
        if (c == '[' || c == '{') {
            open.push_back(c == '{' ? 'i' : atValue() ? 'a' : 'h');
            if (open.size() > kMaxNesting)
                fail(file, {line, column},
                     "arrays and inline tables nested more than " + std::to_string(kMaxNesting) + " deep");
        } else if ((c == ']' || c == '}') && !open.empty()) {
            open.pop_back();
        }
        // Line breaks inside an array part its values; elsewhere a line
        // starts with a key.
        if (c != ' ' && c != '\t' && c != '\r' && !(c == '\n' && !open.empty() && open.back() == 'a'))
            previous = c;
        switch (c) {
        case '=':
        case ',':
        case '[':
        case '{':
            if (++tokens > kMaxStructuralTokens)
                fail(file, {line, column},
                     "too many values (a scenario holds at most " + std::to_string(kMaxTargets) +
                         " targets and " + std::to_string(kMaxRainCells) + " rain cells)");
            dots = 0;
            break;
        case ']':
        case '}':
        case '\n':
            dots = 0;
            break;
        case '.':
            if (++dots > kMaxDotsInARun)
                fail(file, {line, column},
                     "a dotted key of more than " + std::to_string(kMaxDotsInARun + 1) + " parts");
            break;
        default:
            break;
        }
    }
}

const char* typeName(const toml::node& node)
{
    switch (node.type()) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a floating-point number";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    default: return "nothing";
    }
}

std::string formatNumber(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", value);
    return text;
}

// The keys of one table, checked against what the format allows there.
class Table {
public:
    // context: how messages name the table, e.g. "[radar]" or "[[target]] 3".
    Table(const std::string& file, const toml::table& table, std::string context,
          std::initializer_list<std::string_view> allowed)
        : file_(file), table_(table), context_(std::move(context))
    {
        for (auto&& [key, node] : table) {
            bool known = false;
            for (std::string_view name : allowed)
                known = known || key.str() == name;
            if (!known)
                fail(file_, key.source().begin,
                     "unknown key '" + std::string(key.str()) + "' in " + context_);
        }
    }

    // A number where a float is expected; integers are taken as they are.
    // Bounds are inclusive unless lowExclusive.
    std::optional<double> number(std::string_view key, double low, double high,
                                 bool lowExclusive = false) const
    {
        const toml::node* node = table_.get(key);
        if (!node)
            return std::nullopt;
        double value;
        if (auto i = node->as_integer())
            value = static_cast<double>(i->get());
        else if (auto f = node->as_floating_point())
            value = f->get();
        else
            failAt(*node, std::string(key) + " must be a number (got " + typeName(*node) + ")");
        if (!std::isfinite(value))
            failAt(*node, std::string(key) + " must be a finite number (got " + formatNumber(value) + ")");
        if (value < low || value > high || (lowExclusive && value == low)) {
            const std::string range = lowExclusive
                ? "above " + formatNumber(low) + " and at most " + formatNumber(high)
                : "between " + formatNumber(low) + " and " + formatNumber(high);
            failAt(*node, std::string(key) + " must be " + range + " (got " + formatNumber(value) + ")");
        }
        return value;
    }

    double required(std::string_view key, double low, double high, bool lowExclusive = false) const
    {
        if (auto value = number(key, low, high, lowExclusive))
            return *value;
        failMissing(key);
    }

    std::optional<int64_t> integer(std::string_view key) const
    {
        const toml::node* node = table_.get(key);
        if (!node)
            return std::nullopt;
        if (auto i = node->as_integer())
            return i->get();
        failAt(*node, std::string(key) + " must be an integer (got " + typeName(*node) + ")");
    }

    std::optional<bool> boolean(std::string_view key) const
    {
        const toml::node* node = table_.get(key);
        if (!node)
            return std::nullopt;
        if (auto b = node->as_boolean())
            return b->get();
        failAt(*node, std::string(key) + " must be true or false (got " + typeName(*node) + ")");
    }

    const toml::node* node(std::string_view key) const { return table_.get(key); }

    // A control's setting: a whole number from 0 to 100.
    std::optional<int> control(std::string_view key) const
    {
        const std::optional<int64_t> value = integer(key);
        if (value && (*value < 0 || *value > 100))
            failAtKey(key, std::string(key) + " must be between 0 and 100 (got " +
                               std::to_string(*value) + ")");
        return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
    }

    std::optional<std::string> string(std::string_view key) const
    {
        const toml::node* node = table_.get(key);
        if (!node)
            return std::nullopt;
        if (auto s = node->as_string())
            return s->get();
        failAt(*node, std::string(key) + " must be a string (got " + typeName(*node) + ")");
    }

    [[noreturn]] void failAt(const toml::node& node, const std::string& what) const
    {
        fail(file_, node.source().begin, prefix() + what);
    }

    [[noreturn]] void failAtKey(std::string_view key, const std::string& what) const
    {
        fail(file_, table_.get(key)->source().begin, prefix() + what);
    }

    [[noreturn]] void failMissing(std::string_view key) const
    {
        fail(file_, table_.source().begin,
             "missing required key '" + std::string(key) + "' in " + context_);
    }

private:
    // Entries of an array of tables are named first; a plain table is named
    // where the message would be unclear without it.
    std::string prefix() const { return context_.rfind("[[", 0) == 0 ? context_ + ": " : ""; }

    const std::string& file_;
    const toml::table& table_;
    std::string context_;
};

const toml::table* subTable(const std::string& file, const toml::table& root, std::string_view name)
{
    const toml::node* node = root.get(name);
    if (!node)
        return nullptr;
    if (auto table = node->as_table())
        return table;
    fail(file, node->source().begin,
         std::string(name) + " must be a table ([" + std::string(name) + "]), not " + typeName(*node));
}

// The tables of an array of tables ([[target]], [[rain]]), at most max of them.
const toml::array* tableArray(const std::string& file, const toml::table& root, std::string_view name,
                              size_t max, const char* what)
{
    const toml::node* node = root.get(name);
    if (!node)
        return nullptr;
    const toml::array* array = node->as_array();
    if (!array)
        fail(file, node->source().begin,
             std::string(name) + " must be an array of tables ([[" + std::string(name) + "]]), not " +
                 typeName(*node));
    if (array->size() > max)
        fail(file, (*array)[max].source().begin,
             "more than " + std::to_string(max) + " " + what + " (got " + std::to_string(array->size()) + ")");
    for (size_t i = 0; i < array->size(); ++i)
        if (!(*array)[i].is_table())
            fail(file, (*array)[i].source().begin,
                 "[[" + std::string(name) + "]] " + std::to_string(i + 1) + " must be a table, not " +
                     typeName((*array)[i]));
    return array;
}

RadarSettings readRadar(const std::string& file, const toml::table& root)
{
    const toml::table* table = subTable(file, root, "radar");
    if (!table)
        fail(file, "missing required table [radar]");
    const Table radar(file, *table, "[radar]",
                      {"latitude", "longitude", "range_nm", "rings_nm", "sweep", "rotation_s",
                       "afterglow_s", "time_factor", "seed", "course", "speed_kn", "gain",
                       "sea_control", "rain_control", "rate_of_turn_deg_min", "acceleration_kn_min", "steerage_kn",
                       "band", "antenna_height_m", "beamwidth_deg", "pulse_us"});
    RadarSettings r;
    r.latitude = radar.required("latitude", -90, 90);
    r.longitude = radar.required("longitude", -180, 180);
    r.rangeNm = radar.number("range_nm", kMinRangeNm, kMaxRangeNm).value_or(r.rangeNm);
    r.ringsNm = r.rangeNm / 4;
    if (auto rings = radar.number("rings_nm", 0, kMaxRangeNm)) {
        if (*rings > r.rangeNm)
            radar.failAtKey("rings_nm", "rings_nm must be 0 (no rings) or at most range_nm " +
                                            formatNumber(r.rangeNm) + " (got " + formatNumber(*rings) + ")");
        r.ringsNm = *rings;
        r.ringsGiven = true;
    }
    if (auto sweep = radar.string("sweep")) {
        if (*sweep == "beam")
            r.sweep = SweepKind::Beam;
        else if (*sweep == "ring")
            r.sweep = SweepKind::Ring;
        else
            radar.failAtKey("sweep", "sweep must be \"beam\" or \"ring\" (got \"" + *sweep + "\")");
    }
    r.rotationS = radar.number("rotation_s", kMinRotationS, kMaxRotationS).value_or(r.rotationS);
    if (const toml::node* afterglow = radar.node("afterglow_s"); afterglow && !afterglow->is_number()) {
        const auto hold = afterglow->as_string();
        if (!hold || hold->get() != "hold")
            radar.failAt(*afterglow, "afterglow_s must be \"hold\" or a number of seconds (got " +
                                         (hold ? "\"" + hold->get() + "\"" : typeName(*afterglow)) + ")");
        r.afterglowS = std::nullopt;
    } else {
        r.afterglowS = radar.number("afterglow_s", kMinAfterglowS, kMaxAfterglowS);
    }
    r.timeFactor = radar.number("time_factor", kMinTimeFactor, kMaxTimeFactor).value_or(r.timeFactor);
    r.seed = radar.integer("seed").value_or(r.seed);
    if (auto course = radar.number("course", 0, 360)) {
        r.course = *course;
        r.courseGiven = true;
    }
    r.speedKn = radar.number("speed_kn", 0, kMaxOwnSpeedKn).value_or(r.speedKn);
    r.gain = radar.control("gain").value_or(r.gain);
    r.seaControl = radar.control("sea_control").value_or(r.seaControl);
    r.rainControl = radar.control("rain_control").value_or(r.rainControl);
    r.rateOfTurnDegMin =
        radar.number("rate_of_turn_deg_min", kMinRateOfTurnDegMin, kMaxRateOfTurnDegMin).value_or(r.rateOfTurnDegMin);
    r.accelerationKnMin =
        radar.number("acceleration_kn_min", 0, kMaxAccelerationKnMin, true).value_or(r.accelerationKnMin);
    r.steerageKn = radar.number("steerage_kn", 0, kMaxOrderSpeedKn).value_or(r.steerageKn);
    if (auto band = radar.string("band")) {
        if (*band == "X")
            r.band = RadarBand::X;
        else if (*band == "S")
            r.band = RadarBand::S;
        else
            radar.failAtKey("band", "band must be \"X\" or \"S\" (got \"" + *band + "\")");
    }
    r.antennaHeightM = radar.number("antenna_height_m", 0, kMaxAntennaHeightM, true).value_or(r.antennaHeightM);
    r.beamwidthDeg = radar.number("beamwidth_deg", kMinBeamwidthDeg, kMaxBeamwidthDeg).value_or(r.beamwidthDeg);
    r.pulseUs = radar.number("pulse_us", kMinPulseUs, kMaxPulseUs).value_or(r.pulseUs);
    return r;
}

CoastSettings readCoast(const std::string& file, const toml::table& root)
{
    CoastSettings c;
    const toml::table* table = subTable(file, root, "coast");
    if (!table)
        return c;
    const Table coast(file, *table, "[coast]", {"map", "land_height_m", "land_ramp_nm"});
    c.landHeightM = coast.number("land_height_m", 0, kMaxLandHeightM, true).value_or(c.landHeightM);
    c.landRampNm = coast.number("land_ramp_nm", 0, kMaxLandRampNm).value_or(c.landRampNm);
    const std::optional<std::string> map = coast.string("map");
    if (!map || *map == "world")
        return c;
    if (*map == "none") {
        c.kind = CoastKind::None;
        return c;
    }
    if (map->empty() || map->find('\0') != std::string::npos)
        coast.failAtKey("map", "map must be \"world\", \"none\" or the path of a GeoJSON file");
    // Relative to the scenario file, so that a scenario and its map move
    // together. A file really named "world" or "none" is written "./world".
    const std::filesystem::path given(*map);
    const std::filesystem::path resolved =
        given.is_absolute() ? given : std::filesystem::path(file).parent_path() / given;
    c.kind = CoastKind::GeoJson;
    c.file = resolved.string();
    const std::string at = located(file, coast.node("map")->source().begin);
    c.namedAt = OneLine(at.substr(0, at.size() - 2));
    struct stat info;
    if (::stat(c.file.c_str(), &info) != 0)
        coast.failAtKey("map", "the map file '" + c.file + "' cannot be read: " + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        coast.failAtKey("map", "the map file '" + c.file + "' is not a regular file");
    return c;
}

// A route: an array of [latitude, longitude] waypoints, two at least.
std::vector<GeoPoint> readRoute(const Table& target, const toml::node& node)
{
    const toml::array* array = node.as_array();
    if (!array)
        target.failAt(node, std::string("route must be an array of [latitude, longitude] waypoints (got ") +
                                typeName(node) + ")");
    if (array->size() < 2)
        target.failAt(node, "route must have at least 2 waypoints (got " + std::to_string(array->size()) + ")");
    if (array->size() > kMaxRoutePoints)
        target.failAt((*array)[kMaxRoutePoints], "route has more than " + std::to_string(kMaxRoutePoints) +
                                                     " waypoints (got " + std::to_string(array->size()) + ")");
    std::vector<GeoPoint> route;
    for (size_t i = 0; i < array->size(); ++i) {
        const toml::node& element = (*array)[i];
        const std::string what = "route waypoint " + std::to_string(i + 1);
        const toml::array* pair = element.as_array();
        if (!pair || pair->size() != 2)
            target.failAt(element, what + " must be [latitude, longitude] (got " +
                                       (pair ? std::to_string(pair->size()) + " values" : typeName(element)) + ")");
        double value[2];
        const char* names[2] = {"latitude", "longitude"};
        const double limits[2] = {90, 180};
        for (size_t k = 0; k < 2; ++k) {
            const toml::node& v = (*pair)[k];
            if (auto integer = v.as_integer())
                value[k] = static_cast<double>(integer->get());
            else if (auto f = v.as_floating_point())
                value[k] = f->get();
            else
                target.failAt(v, what + ": " + names[k] + " must be a number (got " + typeName(v) + ")");
            if (!(value[k] >= -limits[k] && value[k] <= limits[k]))
                target.failAt(v, what + ": " + names[k] + " must be between " + formatNumber(-limits[k]) +
                                     " and " + formatNumber(limits[k]) + " (got " + formatNumber(value[k]) + ")");
        }
        route.push_back({value[0], value[1]});
    }
    return route;
}

// A call sign as AIS sends it: the six-bit character set (letters, digits,
// space and the punctuation from '!' to '?', '[' to '_'), lower-case letters
// sent in upper case. '@' is the set's padding and would end the text.
bool sixBitCharacter(char c)
{
    return (c >= ' ' && c <= '_' && c != '@') || (c >= 'a' && c <= 'z');
}

TargetSettings readTarget(const std::string& file, const toml::table& table, size_t number)
{
    const Table target(file, table, "[[target]] " + std::to_string(number),
                       {"name", "latitude", "longitude", "course", "speed_kn", "length_m", "route", "loop", "ais",
                        "mmsi", "callsign", "ship_type", "ais_class", "type", "rcs_m2", "height_m",
                        "acquire"});
    TargetSettings t;
    t.name = target.string("name").value_or("");
    if (const toml::node* route = target.node("route")) {
        // A start position and a route would be two answers to where the
        // ship is; neither is taken over the other.
        for (const char* key : {"latitude", "longitude", "course"})
            if (target.node(key))
                target.failAtKey(key, std::string("a target has either a start position (latitude, "
                                                  "longitude, course) or a route, not both: ") +
                                          key + " given with route");
        t.route = readRoute(target, *route);
        t.latitude = t.route.front().latitude;
        t.longitude = t.route.front().longitude;
        t.loop = target.boolean("loop").value_or(false);
    } else {
        if (target.node("loop"))
            target.failAtKey("loop", "loop is for a target with a route");
        t.latitude = target.required("latitude", -90, 90);
        t.longitude = target.required("longitude", -180, 180);
    }
    t.course = target.number("course", 0, 360).value_or(t.course);
    t.speedKn = target.number("speed_kn", 0, 100).value_or(t.speedKn);
    if (std::optional<std::string> type = target.string("type")) {
        const TargetTypeName* found = nullptr;
        std::string names;
        for (const TargetTypeName& known : kTargetTypeNames) {
            if (known.name == *type)
                found = &known;
            names += names.empty() ? "\"" : ", \"";
            names += known.name;
            names += "\"";
        }
        if (!found) {
            std::string what = "type must be one of ";
            what += names;
            what += " (got \"";
            what += *type;
            what += "\")";
            target.failAtKey("type", what);
        }
        t.type = *type;
        // A type without a length of its own is as long as that type is.
        t.lengthM = found->lengthM;
    }
    t.lengthM = target.number("length_m", 1, 1000).value_or(t.lengthM);
    t.rcsM2 = target.number("rcs_m2", 0, kMaxRcsM2, true).value_or(t.rcsM2);
    t.heightM = target.number("height_m", 0, kMaxTargetHeightM, true).value_or(t.heightM);

    t.ais = target.boolean("ais").value_or((t.speedKn > 0 || !t.route.empty()) && t.lengthM >= kMinAisLengthM);
    t.mmsi = kDefaultMmsiBase + static_cast<uint32_t>(number);
    if (const std::optional<int64_t> mmsi = target.integer("mmsi")) {
        if (*mmsi < 1 || *mmsi > kMaxMmsi)
            target.failAtKey("mmsi", "mmsi must be between 1 and " + std::to_string(kMaxMmsi) + " (got " +
                                         std::to_string(*mmsi) + ")");
        t.mmsi = static_cast<uint32_t>(*mmsi);
    }
    if (std::optional<std::string> callSign = target.string("callsign")) {
        if (!std::all_of(callSign->begin(), callSign->end(), sixBitCharacter))
            target.failAtKey("callsign", "callsign may hold only letters, digits, spaces and the punctuation "
                                         "AIS sends (got \"" + *callSign + "\")");
        if (callSign->size() > kMaxCallSign)
            target.failAtKey("callsign", "callsign must be at most " + std::to_string(kMaxCallSign) +
                                             " characters (got " + std::to_string(callSign->size()) + ")");
        for (char& c : *callSign)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        t.callSign = *callSign;
    }
    if (const std::optional<int64_t> type = target.integer("ship_type")) {
        if (*type < 0 || *type > kMaxShipType)
            target.failAtKey("ship_type", "ship_type must be between 0 and " + std::to_string(kMaxShipType) +
                                              " (got " + std::to_string(*type) + ")");
        t.shipType = static_cast<int>(*type);
    }
    if (const std::optional<std::string> aisClass = target.string("ais_class")) {
        if (*aisClass == "A")
            t.aisClass = AisClass::A;
        else if (*aisClass == "B")
            t.aisClass = AisClass::B;
        else
            target.failAtKey("ais_class", "ais_class must be \"A\" or \"B\" (got \"" + *aisClass + "\")");
    }
    t.acquire = target.boolean("acquire").value_or(false);
    return t;
}

// Two targets of one MMSI would be one ship to every AIS receiver. One of
// the two has the key (defaults differ): the message points at a key given.
void refuseSharedMmsi(const std::string& file, const toml::array& tables, const std::vector<TargetSettings>& targets)
{
    std::map<uint32_t, size_t> seen;
    for (size_t later = 0; later < targets.size(); ++later) {
        const auto [found, fresh] = seen.emplace(targets[later].mmsi, later);
        if (fresh)
            continue;
        const size_t earlier = found->second;
        const toml::node* laterKey = tables[later].as_table()->get("mmsi");
        const toml::node* earlierKey = tables[earlier].as_table()->get("mmsi");
        const std::string mmsi = std::to_string(targets[later].mmsi);
        const auto name = [](size_t i) { return "[[target]] " + std::to_string(i + 1); };
        const std::string defaulted = " default (" + std::to_string(kDefaultMmsiBase) + " + its number)";
        if (laterKey)
            fail(file, laterKey->source().begin,
                 name(later) + ": mmsi " + mmsi + " is " + name(earlier) + "'s" + (earlierKey ? " too" : defaulted) +
                     "; each target needs its own");
        fail(file, earlierKey->source().begin,
             name(earlier) + ": mmsi " + mmsi + " is " + name(later) + "'s" + defaulted +
                 "; each target needs its own");
    }
}

ClutterSettings readClutter(const std::string& file, const toml::table& root)
{
    ClutterSettings c;
    const toml::table* table = subTable(file, root, "clutter");
    if (!table)
        return c;
    const Table clutter(file, *table, "[clutter]", {"sea_state", "wind_from", "sea", "sea_extent_nm", "noise"});
    if (const std::optional<int64_t> state = clutter.integer("sea_state")) {
        if (*state < 0 || *state > kMaxSeaState)
            clutter.failAtKey("sea_state", "sea_state must be between 0 and " + std::to_string(kMaxSeaState) +
                                               " (got " + std::to_string(*state) + ")");
        c.seaState = static_cast<int>(*state);
    }
    // The older files' sea strength, 0 to 1: sea state 6 x sea, rounded.
    // Their sea_extent_nm and noise are taken and left unused: the sea's
    // extent now follows from its state and the antenna, and the receiver's
    // noise is always there.
    if (const std::optional<double> sea = clutter.number("sea", 0, 1)) {
        if (clutter.node("sea_state"))
            clutter.failAtKey("sea", "give sea_state or the older sea, not both");
        c.seaState = static_cast<int>(std::lround(6 * *sea));
    }
    clutter.number("sea_extent_nm", 0, kMaxRangeNm, true);
    clutter.number("noise", 0, 1);
    c.windFromDeg = clutter.number("wind_from", 0, 360).value_or(c.windFromDeg);
    return c;
}

// Seconds since 1970-01-01T00:00:00Z of a UTC date and time of day, or
// nullopt for a day the month does not have.
std::optional<int64_t> unixSeconds(int year, int month, int day, int hour, int minute, int second)
{
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

// start_time: an RFC 3339 time in UTC, whole seconds, as TOML's own
// date-time (start_time = 2024-06-01T12:00:00Z) or as a string
// ("2024-06-01T12:00:00Z"). A fraction of zeros is taken; a leap second
// (second 60) is not, as POSIX time does not count them.
int64_t readStartTime(const std::string& file, const toml::node& node)
{
    const std::string form = "start_time must be a UTC date and time, e.g. 2000-01-01T00:00:00Z";
    const toml::source_position where = node.source().begin;
    if (const auto* value = node.as_date_time()) {
        const toml::date_time& t = value->get();
        if (!t.offset)
            fail(file, where, form + " (got a date-time without Z)");
        if (t.offset->minutes != 0)
            fail(file, where, form + ", in UTC (got an offset of " + std::to_string(t.offset->minutes) + " minutes)");
        if (t.time.nanosecond != 0)
            fail(file, where, "start_time must be a whole second");
        const std::optional<int64_t> seconds =
            unixSeconds(t.date.year, t.date.month, t.date.day, t.time.hour, t.time.minute, t.time.second);
        if (!seconds)
            fail(file, where, form + " (got a time that does not exist)");
        return *seconds;
    }
    const auto* text = node.as_string();
    if (!text)
        fail(file, where, form + " (got " + typeName(node) + ")");
    const std::string& given = text->get();
    const std::string quotedText = " (got \"" + given + "\")";
    // YYYY-MM-DDTHH:MM:SS[.fraction]Z; RFC 3339 lets 't' and 'z' be lower case.
    const auto digits = [&](size_t at, size_t count) {
        int value = 0;
        for (size_t k = at; k < at + count; ++k) {
            if (k >= given.size() || given[k] < '0' || given[k] > '9')
                return -1;
            value = value * 10 + (given[k] - '0');
        }
        return value;
    };
    const auto at = [&](size_t k, std::string_view either) {
        return k < given.size() && either.find(given[k]) != std::string_view::npos;
    };
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    const int hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
    size_t end = 19;
    bool wholeSecond = true;
    if (at(end, ".")) {
        const size_t from = ++end;
        while (end < given.size() && given[end] >= '0' && given[end] <= '9')
            wholeSecond = wholeSecond && given[end++] == '0';
        if (end == from)
            fail(file, where, form + quotedText);
    }
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || !at(4, "-") || !at(7, "-") ||
        !at(10, "Tt") || !at(13, ":") || !at(16, ":") || !at(end, "Zz") || end + 1 != given.size())
        fail(file, where, form + quotedText);
    if (!wholeSecond)
        fail(file, where, "start_time must be a whole second" + quotedText);
    const std::optional<int64_t> seconds = unixSeconds(year, month, day, hour, minute, second);
    if (!seconds)
        fail(file, where, form + quotedText + ": no such time");
    return *seconds;
}

RainSettings readRain(const std::string& file, const toml::table& table, size_t number)
{
    const Table rain(file, table, "[[rain]] " + std::to_string(number),
                     {"latitude", "longitude", "radius_nm", "rate_mm_h", "intensity", "course", "speed_kn"});
    RainSettings r;
    r.latitude = rain.required("latitude", -90, 90);
    r.longitude = rain.required("longitude", -180, 180);
    r.radiusNm = rain.required("radius_nm", 0, kMaxRangeNm, true);
    r.rateMmH = rain.number("rate_mm_h", kMinRainRateMmH, kMaxRainRateMmH).value_or(r.rateMmH);
    // The older files' intensity, 0 to 1: 0.5 x 100^intensity mm/h (0.5 at
    // 0, 5 at 0.5, 50 at 1), on the log scale rain is felt on.
    if (const std::optional<double> intensity = rain.number("intensity", 0, 1)) {
        if (rain.node("rate_mm_h"))
            rain.failAtKey("intensity", "give rate_mm_h or the older intensity, not both");
        r.rateMmH = 0.5 * std::pow(100.0, *intensity);
    }
    r.course = rain.number("course", 0, 360).value_or(r.course);
    r.speedKn = rain.number("speed_kn", 0, 100).value_or(r.speedKn);
    return r;
}

// An order to own ship's helm: when, and a course, a speed or both.
// Two numbers [low, high], each between low and high of the key.
std::array<double, 2> readPair(const Table& table, std::string_view key, double low,
                               double high, const std::string& context)
{
    const toml::node* node = table.node(key);
    if (!node)
        table.failMissing(key);
    const toml::array* array = node->as_array();
    if (!array || array->size() != 2)
        table.failAt(*node, context + ": " + std::string(key) + " must be an array of two numbers");
    std::array<double, 2> pair{};
    for (size_t i = 0; i < 2; ++i) {
        const toml::node& item = (*array)[i];
        double value;
        if (auto n = item.as_integer())
            value = static_cast<double>(n->get());
        else if (auto f = item.as_floating_point())
            value = f->get();
        else
            table.failAt(item, context + ": " + std::string(key) + " must be an array of two numbers (got " +
                                   typeName(item) + ")");
        if (!std::isfinite(value) || value < low || value > high) {
            std::string what = context;
            what += ": ";
            what += key;
            what += " must be between ";
            what += formatNumber(low);
            what += " and ";
            what += formatNumber(high);
            what += " (got ";
            what += formatNumber(value);
            what += ")";
            table.failAt(item, what);
        }
        pair[i] = value;
    }
    return pair;
}

MotionReference readReference(const Table& table, std::string_view key, MotionReference fallback)
{
    const std::optional<std::string> value = table.string(key);
    if (!value)
        return fallback;
    if (*value == "relative")
        return MotionReference::Relative;
    if (*value == "true")
        return MotionReference::True;
    std::string what(key);
    what += " must be \"relative\" or \"true\" (got \"";
    what += *value;
    what += "\")";
    table.failAtKey(key, what);
}

// [tracking] exclusion: an array of tables, each a sector round own ship
// ({range_nm = [inner, outer], bearing = [from, to]}) or a polygon on the
// ground ({polygon = [[latitude, longitude], ...]}, three corners or more).
std::vector<ExclusionArea> readExclusions(const std::string& file, const Table& tracking, const toml::node& node)
{
    const toml::array* array = node.as_array();
    if (!array)
        tracking.failAt(node, std::string("exclusion must be an array of tables (got ") + typeName(node) + ")");
    if (array->size() > kMaxExclusionAreas)
        tracking.failAt((*array)[kMaxExclusionAreas], "exclusion holds at most " + std::to_string(kMaxExclusionAreas) +
                                                          " areas (got " + std::to_string(array->size()) + ")");
    std::vector<ExclusionArea> out;
    for (size_t i = 0; i < array->size(); ++i) {
        const toml::table* area = (*array)[i].as_table();
        const std::string context = "[tracking] exclusion " + std::to_string(i + 1);
        if (!area)
            tracking.failAt((*array)[i], context + " must be a table (got " + typeName((*array)[i]) + ")");
        const Table a(file, *area, context, {"range_nm", "bearing", "polygon"});
        ExclusionArea e;
        if (const toml::node* polygon = a.node("polygon")) {
            if (a.node("range_nm") || a.node("bearing"))
                a.failAt(*polygon, context + ": give polygon or range_nm and bearing, not both");
            const toml::array* corners = polygon->as_array();
            const std::string form = context + ": polygon must be an array of [latitude, longitude] pairs";
            if (!corners)
                a.failAt(*polygon, form + " (got " + typeName(*polygon) + ")");
            if (corners->size() < 3 || corners->size() > kMaxExclusionCorners)
                a.failAt(*polygon, context + ": polygon must have 3 to " + std::to_string(kMaxExclusionCorners) +
                                       " corners (got " + std::to_string(corners->size()) + ")");
            for (size_t k = 0; k < corners->size(); ++k) {
                const toml::node& corner = (*corners)[k];
                const toml::array* pair = corner.as_array();
                if (!pair || pair->size() != 2)
                    a.failAt(corner, form + " (corner " + std::to_string(k + 1) + " is not)");
                double value[2];
                for (size_t j = 0; j < 2; ++j) {
                    const toml::node& item = (*pair)[j];
                    if (auto n = item.as_integer())
                        value[j] = static_cast<double>(n->get());
                    else if (auto f = item.as_floating_point())
                        value[j] = f->get();
                    else
                        a.failAt(item, form + " (corner " + std::to_string(k + 1) + " holds " + typeName(item) + ")");
                    const double limit = j == 0 ? 90 : 180;
                    if (!std::isfinite(value[j]) || value[j] < -limit || value[j] > limit)
                        a.failAt(item, context + ": corner " + std::to_string(k + 1) + "'s " +
                                           (j == 0 ? "latitude" : "longitude") + " must be between " +
                                           formatNumber(-limit) + " and " + formatNumber(limit) + " (got " +
                                           formatNumber(value[j]) + ")");
                }
                e.polygon.push_back({value[0], value[1]});
            }
        } else {
            if (!a.node("range_nm") && !a.node("bearing"))
                tracking.failAt((*array)[i], context + " must give polygon, or range_nm and bearing");
            const std::array<double, 2> range = readPair(a, "range_nm", 0, kMaxRangeNm, context);
            const std::array<double, 2> bearing = readPair(a, "bearing", 0, 360, context);
            if (!(range[0] < range[1]))
                a.failAtKey("range_nm", context + ": range_nm must be [inner, outer] with inner below outer (got [" +
                                            formatNumber(range[0]) + ", " + formatNumber(range[1]) + "])");
            e.sector = {range[0], range[1], bearing[0], bearing[1]};
        }
        out.push_back(std::move(e));
    }
    return out;
}

TrackingSettings readTracking(const std::string& file, const toml::table& root)
{
    TrackingSettings t;
    const toml::table* table = subTable(file, root, "tracking");
    if (!table)
        return t;
    const Table tracking(file, *table, "[tracking]",
                         {"guard_zone", "exclusion", "cpa_limit_nm", "tcpa_limit_min", "vector_min", "vectors",
                          "trails", "trail_min", "echo_trails"});
    t.cpaLimitNm = tracking.number("cpa_limit_nm", 0, kMaxCpaLimitNm, true).value_or(t.cpaLimitNm);
    t.tcpaLimitMin = tracking.number("tcpa_limit_min", 0, kMaxTcpaLimitMin, true).value_or(t.tcpaLimitMin);
    t.vectorMin = tracking.number("vector_min", 0, kMaxVectorMin, true).value_or(t.vectorMin);
    t.vectors = readReference(tracking, "vectors", t.vectors);
    t.trails = readReference(tracking, "trails", t.trails);
    if (const std::optional<std::string> echo = tracking.string("echo_trails")) {
        if (*echo == "off")
            t.echoTrails = EchoTrailMode::Off;
        else if (*echo == "relative")
            t.echoTrails = EchoTrailMode::Relative;
        else if (*echo == "true")
            t.echoTrails = EchoTrailMode::True;
        else
            tracking.failAtKey("echo_trails", "echo_trails must be \"off\", \"relative\" or \"true\" (got \"" +
                                                  *echo + "\")");
    }
    if (const toml::node* trail = tracking.node("trail_min")) {
        const std::string form = "trail_min must be 0.5, 1, 3, 6, 12 or \"continuous\"";
        if (auto text = trail->as_string()) {
            if (text->get() != "continuous")
                tracking.failAt(*trail, form + " (got \"" + text->get() + "\")");
            t.trailMin = 0;
        } else {
            const double minutes = *tracking.number("trail_min", 0, kMaxVectorMin, true);
            if (std::find(kTrailMinutes.begin(), kTrailMinutes.end(), minutes) == kTrailMinutes.end())
                tracking.failAt(*trail, form + " (got " + formatNumber(minutes) + ")");
            t.trailMin = minutes;
        }
    }
    if (const toml::node* zones = tracking.node("guard_zone")) {
        const toml::array* array = zones->as_array();
        if (!array)
            tracking.failAt(*zones, std::string("guard_zone must be an array of tables (got ") + typeName(*zones) + ")");
        if (array->size() > kMaxGuardZones)
            tracking.failAt((*array)[kMaxGuardZones], "guard_zone holds at most " + std::to_string(kMaxGuardZones) +
                                                          " zones (got " + std::to_string(array->size()) + ")");
        for (size_t i = 0; i < array->size(); ++i) {
            const toml::table* zone = (*array)[i].as_table();
            const std::string context = "[tracking] guard_zone " + std::to_string(i + 1);
            if (!zone)
                tracking.failAt((*array)[i], context + " must be a table (got " + typeName((*array)[i]) + ")");
            const Table z(file, *zone, context, {"range_nm", "bearing"});
            const std::array<double, 2> range = readPair(z, "range_nm", 0, kMaxRangeNm, context);
            const std::array<double, 2> bearing = readPair(z, "bearing", 0, 360, context);
            if (!(range[0] < range[1]))
                z.failAtKey("range_nm", context + ": range_nm must be [inner, outer] with inner below outer (got [" +
                                            formatNumber(range[0]) + ", " + formatNumber(range[1]) + "])");
            t.guardZones.push_back({range[0], range[1], bearing[0], bearing[1]});
        }
    }
    if (const toml::node* areas = tracking.node("exclusion"))
        t.exclusions = readExclusions(file, tracking, *areas);
    return t;
}

DisplaySettings readDisplay(const std::string& file, const toml::table& root)
{
    DisplaySettings d;
    const toml::table* table = subTable(file, root, "display");
    if (!table)
        return d;
    const Table display(file, *table, "[display]", {"orientation", "motion", "offset", "bell", "truth"});
    if (const std::optional<std::string> value = display.string("orientation")) {
        if (*value == "north-up")
            d.orientation = Orientation::NorthUp;
        else if (*value == "course-up")
            d.orientation = Orientation::CourseUp;
        else if (*value == "head-up")
            d.orientation = Orientation::HeadUp;
        else {
            std::string what = "orientation must be \"north-up\", \"course-up\" or \"head-up\" (got \"";
            what += *value;
            what += "\")";
            display.failAtKey("orientation", what);
        }
    }
    d.motion = readReference(display, "motion", d.motion);
    if (display.node("offset")) {
        const std::array<double, 2> offset =
            readPair(display, "offset", -kMaxDisplayOffset, kMaxDisplayOffset, "[display]");
        if (std::hypot(offset[0], offset[1]) > kMaxDisplayOffset + 1e-12) {
            std::string what = "[display]: offset [east, north] may reach at most ";
            what += formatNumber(kMaxDisplayOffset);
            what += " of the radius from the centre (got ";
            what += formatNumber(std::hypot(offset[0], offset[1]));
            what += ")";
            display.failAtKey("offset", what);
        }
        d.offsetEast = offset[0];
        d.offsetNorth = offset[1];
    }
    d.bell = display.boolean("bell").value_or(d.bell);
    if (const toml::node* truth = display.node("truth"); truth && truth->is_boolean())
        d.truth = truth->as_boolean()->get();
    else if (const std::optional<std::string> value = display.string("truth")) {
        if (*value == "on" || *value == "off")
            d.truth = *value == "on";
        else
            display.failAtKey("truth", "truth must be \"on\" or \"off\" (got \"" + *value + "\")");
    }
    return d;
}

LiveSettings readLive(const std::string& file, const toml::table& root)
{
    LiveSettings l;
    const toml::table* table = subTable(file, root, "live");
    if (!table)
        return l;
    const Table live(file, *table, "[live]", {"gpsd", "own_ship"});
    if (const std::optional<std::string> value = live.string("gpsd")) {
        if (value->empty() || value->size() > 255 ||
            std::any_of(value->begin(), value->end(), [](char c) { return c <= ' ' || c > '~'; }))
            live.failAtKey("gpsd", "gpsd must be HOST or HOST:PORT (printable, no spaces, at most 255 bytes)");
        l.gpsd = *value;
    }
    if (const std::optional<std::string> value = live.string("own_ship")) {
        if (*value == "gpsd")
            l.ownShipFromFeed = true;
        else if (*value != "scenario") {
            std::string what = "own_ship must be \"scenario\" or \"gpsd\" (got \"";
            what += *value;
            what += "\")";
            live.failAtKey("own_ship", what);
        }
    }
    return l;
}

HelmOrder readOrder(const std::string& file, const toml::table& table, size_t number)
{
    std::string context = "[[order]] ";
    context += std::to_string(number);
    const Table order(file, table, context, {"time_s", "course", "speed_kn"});
    HelmOrder o;
    o.timeS = order.required("time_s", 0, kMaxOrderTimeS);
    if (auto course = order.number("course", 0, 360)) {
        o.course = *course;
        o.courseGiven = true;
    }
    if (auto speed = order.number("speed_kn", 0, kMaxOrderSpeedKn)) {
        o.speedKn = *speed;
        o.speedGiven = true;
    }
    if (!o.courseGiven && !o.speedGiven)
        fail(file, table.source().begin, context + ": an order needs a course, a speed_kn or both");
    return o;
}

// Orders are carried out in the file's order, which must be that of time:
// a file out of order is refused rather than sorted, as it is most likely
// a mistake in one of the times.
void refuseOrdersOutOfTime(const std::string& file, const toml::array& tables, const std::vector<HelmOrder>& orders)
{
    for (size_t i = 1; i < orders.size(); ++i) {
        if (orders[i].timeS >= orders[i - 1].timeS)
            continue;
        std::string what = "[[order]] ";
        what += std::to_string(i + 1);
        what += ": time_s ";
        what += formatNumber(orders[i].timeS);
        what += " is before that of [[order]] ";
        what += std::to_string(i);
        what += " (";
        what += formatNumber(orders[i - 1].timeS);
        what += "); orders must be in time order";
        fail(file, tables[i].as_table()->get("time_s")->source().begin, what);
    }
}

std::string tooLarge()
{
    return "larger than " + std::to_string(kMaxScenarioBytes >> 20) + " MiB, which no scenario needs";
}

}  // namespace

Scenario ParseScenario(std::string_view text, const std::string& fileName)
{
    if (text.size() > kMaxScenarioBytes)
        fail(fileName, tooLarge());
    // A byte-order mark some editors put first is no part of the text.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    checkStructure(text, fileName);

    toml::table root;
    try {
        root = toml::parse(text, fileName);
    } catch (const toml::parse_error& error) {
        fail(fileName, error.source().begin, std::string(error.description()));
    }

    for (auto&& [key, node] : root) {
        const std::string_view name = key.str();
        if (name != "title" && name != "start_time" && name != "radar" && name != "coast" && name != "target" &&
            name != "clutter" && name != "rain" && name != "order" && name != "tracking" &&
            name != "display" && name != "live")
            fail(fileName, key.source().begin,
                 node.is_table() ? "unknown table [" + std::string(name) + "]"
                                 : "unknown key '" + std::string(name) + "' at the top level");
    }

    Scenario s;
    if (const toml::node* title = root.get("title")) {
        if (!title->is_string())
            fail(fileName, title->source().begin,
                 std::string("title must be a string (got ") + typeName(*title) + ")");
        s.title = title->as_string()->get();
    }
    if (const toml::node* start = root.get("start_time"))
        s.startTime = readStartTime(fileName, *start);
    s.radar = readRadar(fileName, root);
    s.coast = readCoast(fileName, root);
    if (const toml::array* targets = tableArray(fileName, root, "target", kMaxTargets, "targets")) {
        for (size_t i = 0; i < targets->size(); ++i)
            s.targets.push_back(readTarget(fileName, *(*targets)[i].as_table(), i + 1));
        refuseSharedMmsi(fileName, *targets, s.targets);
    }
    s.clutter = readClutter(fileName, root);
    if (const toml::array* rain = tableArray(fileName, root, "rain", kMaxRainCells, "rain cells"))
        for (size_t i = 0; i < rain->size(); ++i)
            s.rain.push_back(readRain(fileName, *(*rain)[i].as_table(), i + 1));
    if (const toml::array* orders = tableArray(fileName, root, "order", kMaxOrders, "orders")) {
        for (size_t i = 0; i < orders->size(); ++i)
            s.orders.push_back(readOrder(fileName, *(*orders)[i].as_table(), i + 1));
        refuseOrdersOutOfTime(fileName, *orders, s.orders);
    }
    s.tracking = readTracking(fileName, root);
    s.display = readDisplay(fileName, root);
    s.live = readLive(fileName, root);
    return s;
}

Scenario ReadScenarioFile(const std::string& path)
{
    return ParseScenario(ReadRegularFile(path, kMaxScenarioBytes, tooLarge()), path);
}
