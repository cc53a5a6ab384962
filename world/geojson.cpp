// A user's own map as GeoJSON, read with nlohmann-json. Every line-bearing
// geometry gives its lines; points are not shorelines and are passed over.
// Mistakes are reported as the scenario file's are: "FILE:LINE:COLUMN: what",
// the place found again in the text after parsing, since the parsed
// document keeps none.
#include "shorelines.h"
#include "scenario.h"
#include "text_file.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;

// A detailed coast for a whole display is a few megabytes of GeoJSON; the
// parsed document takes several times its text, so 64 MiB bounds memory
// at a few hundred megabytes.
constexpr size_t kMaxGeoJsonBytes = size_t{64} << 20;
// GeoJSON nests a dozen levels at most (a collection, a feature, a geometry
// collection, a multipolygon's coordinates); deeper is no map.
constexpr int kMaxDepth = 64;

std::string tooLarge() { return "larger than " + std::to_string(kMaxGeoJsonBytes >> 20) + " MiB"; }

// "LINE:COLUMN" of a byte of the text; columns count characters, and a
// byte-order mark first is no character.
std::string lineColumn(std::string_view text, size_t offset)
{
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    size_t lineStart = before.rfind('\n') + 1;  // 0 on the first line
    if (lineStart == 0 && before.starts_with("\xEF\xBB\xBF"))
        lineStart = 3;
    const auto line = 1 + std::count(before.begin(), before.end(), '\n');
    const auto column = 1 + std::count_if(before.begin() + std::min(lineStart, offset), before.end(),
                                          [](char b) { return (static_cast<unsigned char>(b) & 0xC0) != 0x80; });
    return std::to_string(line) + ":" + std::to_string(column);
}

// One step down a document: a member's key or an element's index.
struct Step {
    std::string key;  // empty for an index
    size_t index = 0;
};
using Path = std::vector<Step>;

Path operator/(Path path, std::string key)
{
    path.push_back({std::move(key), 0});
    return path;
}

Path operator/(Path path, size_t index)
{
    path.push_back({"", index});
    return path;
}

// As messages write it: features[0].geometry.coordinates[1].
std::string format(const Path& path)
{
    // Appended piece by piece: GCC 12 at -O3 warns (a false -Wrestrict)
    // about a literal joined to a temporary string with operator+.
    std::string text;
    for (const Step& step : path) {
        if (step.key.empty()) {
            text += '[';
            text += std::to_string(step.index);
            text += ']';
        } else {
            if (!text.empty())
                text += '.';
            text += step.key;
        }
    }
    return text;
}

// Finding a value again in text that parsed: where the value at a path
// starts, or npos.
class Locator {
public:
    explicit Locator(std::string_view text) : text_(text) {}

    size_t find(const Path& path) const
    {
        size_t at = space(text_.starts_with("\xEF\xBB\xBF") ? 3 : 0);
        for (const Step& step : path) {
            if (at >= text_.size() || text_[at] != (step.key.empty() ? '[' : '{'))
                return std::string_view::npos;
            at = space(at + 1);
            for (size_t index = 0;; ++index) {
                if (at >= text_.size() || text_[at] == ']' || text_[at] == '}')
                    return std::string_view::npos;
                bool found = step.key.empty() && index == step.index;
                if (!step.key.empty()) {
                    const size_t keyEnd = string(at);
                    found = key(at, keyEnd) == step.key;
                    at = space(keyEnd);
                    if (at >= text_.size() || text_[at] != ':')
                        return std::string_view::npos;
                    at = space(at + 1);
                }
                if (found)
                    break;
                at = space(value(at));
                if (at >= text_.size() || text_[at] != ',')
                    return std::string_view::npos;
                at = space(at + 1);
            }
        }
        return at;
    }

private:
    size_t space(size_t at) const
    {
        while (at < text_.size() && (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r'))
            ++at;
        return at;
    }

    // Past the string that starts at text_[at].
    size_t string(size_t at) const
    {
        for (++at; at < text_.size() && text_[at] != '"'; ++at)
            if (text_[at] == '\\')
                ++at;
        return at + 1;
    }

    // A key as parsed, escapes and all.
    std::string key(size_t from, size_t to) const
    {
        const std::string_view raw = text_.substr(from, to - from);
        if (raw.find('\\') == std::string_view::npos)
            return std::string(raw.substr(1, raw.size() - 2));
        try {
            return Json::parse(raw).get<std::string>();
        } catch (const Json::exception&) {
            return {};
        }
    }

    // Past the value that starts at text_[at].
    size_t value(size_t at) const
    {
        int depth = 0;
        do {
            if (at >= text_.size())
                return at;
            const char c = text_[at];
            if (c == '"') {
                at = string(at);
                continue;
            }
            if (c == '[' || c == '{')
                ++depth;
            else if (c == ']' || c == '}')
                --depth;
            else if (depth == 0) {  // a number, true, false or null
                while (at < text_.size() && !std::strchr(",]} \t\n\r", text_[at]))
                    ++at;
                return at;
            }
            ++at;
        } while (depth > 0);
        return at;
    }

    std::string_view text_;
};

// The parser reads the text through this, which notes the last character
// read: where a callback or an exception stands.
class NotingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    NotingIterator(const char* at, const char** last) : at_(at), last_(last) {}
    reference operator*() const
    {
        *last_ = at_;
        return *at_;
    }
    NotingIterator& operator++()
    {
        ++at_;
        return *this;
    }
    NotingIterator operator++(int)
    {
        NotingIterator before = *this;
        ++at_;
        return before;
    }
    bool operator==(const NotingIterator& other) const { return at_ == other.at_; }
    bool operator!=(const NotingIterator& other) const { return at_ != other.at_; }

private:
    const char* at_;
    const char** last_;
};

class Reader {
public:
    Reader(const std::string& file, std::string_view text) : file_(file), text_(text) {}

    // At a byte of the text; npos for the file alone.
    [[noreturn]] void failAt(size_t offset, const std::string& what) const
    {
        throw ScenarioError(
            OneLine(file_ + (offset == std::string_view::npos ? "" : ":" + lineColumn(text_, offset)) + ": " + what));
    }

    // At the value at path, named in the message too; or at a part of it.
    [[noreturn]] void fail(const Path& where, const std::string& what, const Path& part = {}) const
    {
        Path at = where;
        at.insert(at.end(), part.begin(), part.end());
        failAt(Locator(text_).find(at), (where.empty() ? "" : format(where) + ": ") + what);
    }

    void anyObject(const Json& value, const Path& where)
    {
        if (!value.is_object())
            fail(where, "not GeoJSON (expected an object)");
        const auto type = value.find("type");
        if (type == value.end() || !type->is_string())
            fail(where, "not GeoJSON (no \"type\")");
        const std::string& name = type->get_ref<const std::string&>();
        if (name == "FeatureCollection") {
            const auto features = value.find("features");
            if (features == value.end() || !features->is_array())
                fail(where, "a FeatureCollection needs a \"features\" array");
            for (size_t i = 0; i < features->size(); ++i)
                feature((*features)[i], where / "features" / i);
        } else if (name == "Feature") {
            feature(value, where);
        } else {
            geometry(value, where);
        }
    }

    std::vector<GeoLine> lines;
    std::vector<MapShape> shapes;

private:
    void feature(const Json& value, const Path& where)
    {
        if (!value.is_object() || value.value("type", Json()) != "Feature")
            fail(where, "not a GeoJSON Feature");
        const auto geom = value.find("geometry");
        if (geom == value.end())
            fail(where, "a Feature needs a \"geometry\"");
        heightM_ = 0;
        const auto properties = value.find("properties");
        if (properties != value.end() && properties->is_object()) {
            const auto height = properties->find("height_m");
            if (height != properties->end()) {
                const double h = height->is_number() ? height->get<double>() : 0;
                if (!(h > 0 && h <= kMaxLandHeightM))
                    fail(where / "properties" / "height_m",
                         "height_m must be a number of metres above 0 and at most " +
                             std::to_string(static_cast<int>(kMaxLandHeightM)));
                heightM_ = h;
            }
        }
        if (!geom->is_null())  // a feature without a place
            geometry(*geom, where / "geometry");
        heightM_ = 0;
    }

    void geometry(const Json& value, const Path& where)
    {
        if (!value.is_object())
            fail(where, "not a GeoJSON geometry (expected an object)");
        const auto type = value.find("type");
        if (type == value.end() || !type->is_string())
            fail(where, "not GeoJSON (no \"type\")");
        const std::string& name = type->get_ref<const std::string&>();
        if (name == "GeometryCollection") {
            const auto members = value.find("geometries");
            if (members == value.end() || !members->is_array())
                fail(where, "a GeometryCollection needs a \"geometries\" array");
            for (size_t i = 0; i < members->size(); ++i)
                geometry((*members)[i], where / "geometries" / i);
            return;
        }
        // Array depth of the coordinates: 1 a position, 2 a line, and so on.
        int depth;
        if (name == "Point")
            depth = 1;
        else if (name == "MultiPoint" || name == "LineString")
            depth = 2;
        else if (name == "MultiLineString" || name == "Polygon")
            depth = 3;
        else if (name == "MultiPolygon")
            depth = 4;
        else
            fail(where, "unknown GeoJSON type \"" + name + "\"", Path() / "type");
        const auto coordinates = value.find("coordinates");
        const Path at = where / "coordinates";
        if (coordinates == value.end())
            fail(where, "a " + name + " needs \"coordinates\"");
        // Points are checked like every position, and give no line.
        if (name == "Point") {
            position(*coordinates, at);
            return;
        }
        if (name == "MultiPoint") {
            expectArray(*coordinates, at);
            for (size_t i = 0; i < coordinates->size(); ++i)
                position((*coordinates)[i], at / i);
            return;
        }
        // A MultiPolygon's members are areas each.
        if (name == "MultiPolygon") {
            expectArray(*coordinates, at);
            for (size_t i = 0; i < coordinates->size(); ++i) {
                const size_t first = lines.size();
                collect((*coordinates)[i], depth - 1, at / i, name);
                addShape(true, first);
            }
            return;
        }
        const size_t first = lines.size();
        collect(*coordinates, depth, at, name);
        addShape(name == "Polygon", first);
    }

    void addShape(bool area, size_t first)
    {
        if (lines.size() > first)
            shapes.push_back({area, first, lines.size() - first, heightM_});
    }

    void expectArray(const Json& value, const Path& where) const
    {
        if (!value.is_array())
            fail(where, "expected an array");
    }

    // Walks down to the lines (depth 2) and takes each.
    void collect(const Json& value, int depth, const Path& where, const std::string& type)
    {
        expectArray(value, where);
        if (depth > 2) {
            for (size_t i = 0; i < value.size(); ++i)
                collect(value[i], depth - 1, where / i, type);
            return;
        }
        // An empty geometry is allowed and stands for nothing.
        if (value.empty())
            return;
        if (value.size() < 2)
            fail(where, "a line of a " + type + " needs two or more positions");
        GeoLine line;
        line.reserve(value.size());
        for (size_t i = 0; i < value.size(); ++i)
            line.push_back(position(value[i], where / i));
        lines.push_back(std::move(line));
    }

    GeoPoint position(const Json& value, const Path& where) const
    {
        if (!value.is_array() || value.size() < 2 || value.size() > 3)
            fail(where, "a position must be [longitude, latitude] or [longitude, latitude, altitude]");
        for (size_t k = 0; k < value.size(); ++k)
            if (!value[k].is_number() || !std::isfinite(value[k].get<double>()))
                fail(where, "a position's values must be finite numbers", Path() / k);
        const double longitude = value[0].get<double>();
        const double latitude = value[1].get<double>();
        if (longitude < -180 || longitude > 180 || latitude < -90 || latitude > 90)
            fail(where, "position out of range (longitude first, -180..180, then latitude, -90..90)");
        return {latitude, longitude};
    }

    const std::string& file_;
    std::string_view text_;
    double heightM_ = 0;  // of the Feature being read
};

// Where the string whose closing quote is at text[close] opens: at the
// nearest quote before it that no backslash escapes.
size_t openingQuote(std::string_view text, size_t close)
{
    for (size_t at = close; at-- > 0;) {
        if (text[at] != '"')
            continue;
        size_t backslashes = 0;
        while (backslashes < at && text[at - 1 - backslashes] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return at;
    }
    return close;
}

// A key as a message quotes it: on one line, long ones cut short.
std::string quoted(const std::string& key)
{
    size_t cut = key.size();
    if (cut > 40) {
        cut = 40;
        while (cut > 0 && (static_cast<unsigned char>(key[cut]) & 0xC0) == 0x80)
            --cut;
    }
    // Appended piece by piece: GCC 12 at -O3 warns (a false -Wrestrict)
    // about a literal joined to a temporary string with operator+.
    std::string text(1, '"');
    text.append(key, 0, cut);
    if (cut < key.size())
        text += "...";
    text += '"';
    return text;
}

}  // namespace

GeoJsonMap ParseGeoJsonMap(std::string_view text, const std::string& fileName)
{
    Reader reader(fileName, text);
    if (text.size() > kMaxGeoJsonBytes)
        reader.failAt(std::string_view::npos, tooLarge());
    const char* last = text.data();
    const auto lastOffset = [&] { return static_cast<size_t>(last - text.data()); };
    // The keys of each open object, by depth, to refuse a key given twice
    // (the parser would keep one of the two, or neither). A feature's
    // properties are not looked at but for "height_m": propertiesDepth is the
    // depth of their key while they are being read.
    std::vector<std::set<std::string>> keys;
    int propertiesDepth = 0;
    // The parser itself keeps its own stack, but every walk over the result
    // here recurses: the depth is bounded while parsing. Properties are
    // dropped as they are read, so large attribute tables cost nothing.
    const Json::parser_callback_t keep = [&](int depth, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            if (depth >= kMaxDepth)
                reader.failAt(lastOffset(), "not GeoJSON (nested more than " + std::to_string(kMaxDepth) + " deep)");
            if (event == Json::parse_event_t::object_start) {
                keys.resize(static_cast<size_t>(depth) + 1);
                keys.back().clear();
            }
            return true;
        case Json::parse_event_t::object_end:
            if (depth < propertiesDepth)
                propertiesDepth = 0;
            return true;
        case Json::parse_event_t::key: {
            const std::string& name = parsed.get_ref<const std::string&>();
            if (propertiesDepth > 0 && depth > propertiesDepth) {
                // Only the properties' own height_m is kept.
                if (depth > propertiesDepth + 1 || name != "height_m")
                    return false;
            } else {
                propertiesDepth = 0;
            }
            if (keys.size() < static_cast<size_t>(depth))
                keys.resize(static_cast<size_t>(depth));
            if (!keys[static_cast<size_t>(depth) - 1].insert(name).second)
                reader.failAt(openingQuote(text, lastOffset()), "the key " + quoted(name) + " given twice in one object");
            if (name == "properties")
                propertiesDepth = depth;
            return true;
        }
        default:
            return true;
        }
    };
    Json document;
    try {
        document = Json::parse(NotingIterator(text.data(), &last), NotingIterator(text.data() + text.size(), &last), keep);
    } catch (const Json::parse_error& error) {
        std::string why = error.what();
        // nlohmann's text is "[json.exception.parse_error.101] parse error at
        // line L, column C: reason"; the place is given as everywhere else.
        if (const size_t colon = why.find(": "); colon != std::string::npos)
            why = why.substr(colon + 2);
        reader.failAt(error.byte > 0 ? error.byte - 1 : 0, "not JSON (" + why + ")");
    } catch (const Json::exception& error) {
        // A number too large for a double, for one: the number just read,
        // and perhaps the character after it.
        std::string why = error.what();
        if (const size_t bracket = why.find("] "); bracket != std::string::npos)
            why = why.substr(bracket + 2);
        size_t at = std::min(lastOffset(), text.size());
        const auto inNumber = [&](size_t k) { return k < text.size() && std::strchr("0123456789+-.eE", text[k]); };
        if (at > 0 && !inNumber(at))
            --at;
        while (at > 0 && inNumber(at - 1))
            --at;
        reader.failAt(at, "not JSON (" + why + ")");
    }
    try {
        reader.anyObject(document, {});
    } catch (const Json::exception& error) {
        reader.fail({}, std::string("not GeoJSON (") + error.what() + ")");
    }
    if (reader.lines.empty())
        reader.failAt(std::string_view::npos, "holds no lines");
    return {std::move(reader.lines), std::move(reader.shapes)};
}

std::vector<GeoLine> ParseGeoJsonLines(std::string_view text, const std::string& fileName)
{
    return ParseGeoJsonMap(text, fileName).lines;
}

GeoJsonMap ReadGeoJsonMap(const std::string& path)
{
    return ParseGeoJsonMap(ReadRegularFile(path, kMaxGeoJsonBytes, tooLarge()), path);
}

std::vector<GeoLine> ReadGeoJsonLines(const std::string& path)
{
    return ReadGeoJsonMap(path).lines;
}
