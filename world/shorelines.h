// Shorelines as lines of geographic points: the world's from GSHHG's binned
// netCDF files, or a user's own from a GeoJSON file.
#pragma once

#include "projection.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One shoreline piece: consecutive points are joined by straight lines.
using GeoLine = std::vector<GeoPoint>;

// GSHHG's five resolutions, full (about 100 m) to crude (about 25 km).
enum class ShorelineResolution { Full, High, Intermediate, Low, Crude };

// The resolution for a display of this radius: the coarsest whose detail
// still stays below a pixel or so.
ShorelineResolution ResolutionForRange(double rangeNm);

// Where Debian's gmt-gshhg packages put the binned files.
constexpr const char* kGshhgFolder = "/usr/share/gmt-gshhg";

// Every shoreline piece (all levels: land, lakes, islands in lakes, ponds) in
// the bins that reach within radiusM of centre, read from
// folder/binned_GSHHS_<f|h|i|l|c>.nc. Pieces are cut at bin edges as the file
// stores them. Throws ScenarioError when the file is missing (naming the
// Debian package that holds it) or unreadable.
std::vector<GeoLine> ReadGshhgShorelines(const std::string& folder,
                                         ShorelineResolution resolution, GeoPoint centre,
                                         double radiusM);

// GSHHG's bins as stored, for filling land: each bin's corner levels and its
// shoreline pieces in the bin's own units. Levels: 0 sea, 1 land, 2 lake,
// 3 island in a lake, 4 pond (5 Antarctica's ice front); a point's level
// goes up or down by one at each shoreline crossed, so land is an odd level.
struct GshhgSegment {
    uint8_t level;
    size_t first;  // into the bin's u and v
    size_t count;
};

struct GshhgBin {
    // Row from the north, column east from Greenwich: the south-west corner
    // is at latitude 90 - (row + 1) x size, longitude column x size.
    int32_t row = 0;
    int32_t column = 0;
    // The levels at the corners: south-west, south-east, north-east,
    // north-west.
    std::array<uint8_t, 4> cornerLevels{};
    std::vector<GshhgSegment> segments;
    // Points as offsets from the south-west corner, 65535 the bin's side.
    std::vector<uint16_t> u, v;
};

struct GshhgBins {
    double binDegrees = 0;  // a bin's side
    std::vector<GshhgBin> bins;
};

// The bins that reach within radiusM of centre, as ReadGshhgShorelines
// chooses them, with their corner levels; Antarctica's grounding line is
// left out as there. Throws ScenarioError as ReadGshhgShorelines does.
GshhgBins ReadGshhgBins(const std::string& folder, ShorelineResolution resolution, GeoPoint centre,
                        double radiusM);

// The lines of a GeoJSON file: LineString, MultiLineString, Polygon (every
// ring), MultiPolygon, GeometryCollection, bare or in a Feature or
// FeatureCollection; positions are longitude first. Throws ScenarioError for
// a file that cannot be read, is not GeoJSON or holds no line.
std::vector<GeoLine> ReadGeoJsonLines(const std::string& path);
std::vector<GeoLine> ParseGeoJsonLines(std::string_view text, const std::string& fileName);

// A GeoJSON map as land. Each Polygon (a MultiPolygon gives one per member)
// is an area: its first ring the outline, the others holes; a LineString or
// a MultiLineString is a shoreline only. Every shape's lines are in lines,
// which are ReadGeoJsonLines's.
struct MapShape {
    bool area = false;
    size_t firstLine = 0;  // into GeoJsonMap::lines
    size_t lineCount = 0;
    // The height_m of the Feature it belongs to (a positive number of
    // metres); 0 where none is given.
    double heightM = 0;
};

struct GeoJsonMap {
    std::vector<GeoLine> lines;
    std::vector<MapShape> shapes;
};

// As ReadGeoJsonLines, and a Feature's "height_m" property, where given,
// must be a number above 0 and at most kMaxLandHeightM.
GeoJsonMap ReadGeoJsonMap(const std::string& path);
GeoJsonMap ParseGeoJsonMap(std::string_view text, const std::string& fileName);
