// A user's own map as GeoJSON, read with nlohmann-json. Every line-bearing
// geometry gives its lines; points are not shorelines and are passed over.
#include "shorelines.h"
#include "scenario.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Json = nlohmann::json;

// A detailed coast for a whole display is a few megabytes of GeoJSON; the
// parsed document takes several times its text, so 64 MiB bounds memory
// at a few hundred megabytes.
constexpr size_t kMaxGeoJsonBytes = size_t{64} << 20;
// GeoJSON nests a dozen levels at most (a collection, a feature, a geometry
// collection, a multipolygon's coordinates); deeper is no map.
constexpr int kMaxDepth = 64;

std::string oneLine(std::string text)
{
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = ' ';
    return text;
}

class Reader {
public:
    explicit Reader(const std::string& file) : file_(file) {}

    [[noreturn]] void fail(const std::string& where, const std::string& what) const
    {
        throw ScenarioError(oneLine(file_ + ": " + (where.empty() ? "" : where + ": ") + what));
    }

    void anyObject(const Json& value, const std::string& where)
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
                feature((*features)[i], join(where, "features[" + std::to_string(i) + "]"));
        } else if (name == "Feature") {
            feature(value, where);
        } else {
            geometry(value, where);
        }
    }

    std::vector<GeoLine> lines;

private:
    static std::string join(const std::string& where, const std::string& part)
    {
        return where.empty() ? part : where + (part[0] == '[' ? "" : ".") + part;
    }

    void feature(const Json& value, const std::string& where)
    {
        if (!value.is_object() || value.value("type", Json()) != "Feature")
            fail(where, "not a GeoJSON Feature");
        const auto geom = value.find("geometry");
        if (geom == value.end())
            fail(where, "a Feature needs a \"geometry\"");
        if (!geom->is_null())  // a feature without a place
            geometry(*geom, join(where, "geometry"));
    }

    void geometry(const Json& value, const std::string& where)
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
                geometry((*members)[i], join(where, "geometries[" + std::to_string(i) + "]"));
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
            fail(where, "unknown GeoJSON type \"" + name + "\"");
        const auto coordinates = value.find("coordinates");
        const std::string at = join(where, "coordinates");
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
                position((*coordinates)[i], at + "[" + std::to_string(i) + "]");
            return;
        }
        collect(*coordinates, depth, at, name);
    }

    void expectArray(const Json& value, const std::string& where) const
    {
        if (!value.is_array())
            fail(where, "expected an array");
    }

    // Walks down to the lines (depth 2) and takes each.
    void collect(const Json& value, int depth, const std::string& where, const std::string& type)
    {
        expectArray(value, where);
        if (depth > 2) {
            for (size_t i = 0; i < value.size(); ++i)
                collect(value[i], depth - 1, where + "[" + std::to_string(i) + "]", type);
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
            line.push_back(position(value[i], where + "[" + std::to_string(i) + "]"));
        lines.push_back(std::move(line));
    }

    GeoPoint position(const Json& value, const std::string& where) const
    {
        if (!value.is_array() || value.size() < 2 || value.size() > 3)
            fail(where, "a position must be [longitude, latitude] or [longitude, latitude, altitude]");
        for (const Json& n : value)
            if (!n.is_number() || !std::isfinite(n.get<double>()))
                fail(where, "a position's values must be finite numbers");
        const double longitude = value[0].get<double>();
        const double latitude = value[1].get<double>();
        if (longitude < -180 || longitude > 180 || latitude < -90 || latitude > 90)
            fail(where, "position out of range (longitude first, -180..180, then latitude, -90..90)");
        return {latitude, longitude};
    }

    const std::string& file_;
};

}  // namespace

std::vector<GeoLine> ParseGeoJsonLines(std::string_view text, const std::string& fileName)
{
    Reader reader(fileName);
    if (text.size() > kMaxGeoJsonBytes)
        reader.fail("", "larger than " + std::to_string(kMaxGeoJsonBytes >> 20) + " MiB");
    // The parser itself keeps its own stack, but every walk over the result
    // here recurses: the depth is bounded while parsing. Properties are
    // dropped as they are read, so large attribute tables cost nothing.
    const Json::parser_callback_t keep = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= kMaxDepth)
            reader.fail("", "not GeoJSON (nested more than " + std::to_string(kMaxDepth) + " deep)");
        if (event == Json::parse_event_t::key && parsed == "properties")
            return false;
        return true;
    };
    Json document;
    try {
        document = Json::parse(text.begin(), text.end(), keep);
    } catch (const Json::parse_error& error) {
        std::string why = error.what();
        // nlohmann's text is "[json.exception.parse_error.101] parse error at
        // line L, column C: reason"; the byte is the useful position here.
        if (const size_t colon = why.find(": "); colon != std::string::npos)
            why = why.substr(colon + 2);
        reader.fail("", "not JSON (at byte " + std::to_string(error.byte) + ": " + why + ")");
    } catch (const Json::exception& error) {
        // A number too large for a double, for one.
        std::string why = error.what();
        if (const size_t bracket = why.find("] "); bracket != std::string::npos)
            why = why.substr(bracket + 2);
        reader.fail("", "not JSON (" + why + ")");
    }
    try {
        reader.anyObject(document, "");
    } catch (const Json::exception& error) {
        reader.fail("", std::string("not GeoJSON (") + error.what() + ")");
    }
    if (reader.lines.empty())
        reader.fail("", "holds no lines");
    return std::move(reader.lines);
}

std::vector<GeoLine> ReadGeoJsonLines(const std::string& path)
{
    auto fail = [&](const std::string& what) { throw ScenarioError(oneLine(path + ": " + what)); };
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        fail(std::string("cannot be read: ") + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        fail("not a regular file");
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fail(std::string("cannot be read: ") + std::strerror(errno));
    std::string text;
    try {
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
            fail("not a regular file");
        if (size_t(info.st_size) > kMaxGeoJsonBytes)
            fail("larger than " + std::to_string(kMaxGeoJsonBytes >> 20) + " MiB");
        // The size may change while reading: never more than the limit + 1.
        text.resize(std::min(size_t(info.st_size), kMaxGeoJsonBytes) + 1);
        size_t got = 0;
        for (;;) {
            if (got == text.size()) {
                if (text.size() > kMaxGeoJsonBytes)
                    break;
                text.resize(std::min(text.size() * 2, kMaxGeoJsonBytes + 1));
            }
            const ssize_t r = ::read(fd, text.data() + got, text.size() - got);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                fail(std::string("cannot be read: ") + std::strerror(errno));
            if (r == 0)
                break;
            got += size_t(r);
        }
        text.resize(got);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return ParseGeoJsonLines(text, path);
}
