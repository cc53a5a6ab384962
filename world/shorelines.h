// Shorelines as lines of geographic points: the world's from GSHHG's binned
// netCDF files, or a user's own from a GeoJSON file.
#pragma once

#include "projection.h"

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

// The lines of a GeoJSON file: LineString, MultiLineString, Polygon (every
// ring), MultiPolygon, GeometryCollection, bare or in a Feature or
// FeatureCollection; positions are longitude first. Throws ScenarioError for
// a file that cannot be read, is not GeoJSON or holds no line.
std::vector<GeoLine> ReadGeoJsonLines(const std::string& path);
std::vector<GeoLine> ParseGeoJsonLines(std::string_view text, const std::string& fileName);
