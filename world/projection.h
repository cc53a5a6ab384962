// The display's projection: azimuthal equidistant on the WGS84 ellipsoid,
// centred on the radar, north up. Range and bearing are the geodesic distance
// and initial azimuth from the centre (GeographicLib, accurate to a few
// nanometres). Angles in degrees, bearings clockwise from north; distances in
// metres unless the name says nautical miles.
//
// Page coordinates are those of the display page: x grows to the east, y to
// the north (row 0 is the bottom row), the radar at pixel (200, 200), and the
// display's range at 200 pixels from it. Pixel (x, y) covers page coordinates
// x - 0.5 .. x + 0.5 and y - 0.5 .. y + 0.5, so a point's pixel is its page
// coordinates rounded to nearest.
#pragma once

#include <cmath>
#include <cstdint>

constexpr double kMetresPerNm = 1852;
// Metres a second in one knot.
constexpr double kMetresPerSecondPerKnot = kMetresPerNm / 3600.0;
constexpr int32_t kDisplayCentre = 200;
constexpr int32_t kDisplayRadius = 200;

// The pixel of a page coordinate: rounded to nearest, halves up.
inline int32_t NearestPixel(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

struct GeoPoint {
    double latitude;   // degrees, north positive
    double longitude;  // degrees, east positive
};

// A latitude band and a span of longitudes, west to east (possibly beyond
// -180..180), that hold every point within some distance of a centre. Where
// the band reaches a pole or the span would go all the way round,
// allLongitudes is set and west and east mean nothing.
struct GeoBox {
    double south, north;
    double west, east;
    bool allLongitudes;
};

// The box of every point within radiusM of centre, with room to spare.
GeoBox BoxAround(GeoPoint centre, double radiusM);

struct PagePoint {
    double x;
    double y;
};

struct RangeBearing {
    double rangeNm;
    double bearing;  // degrees true, 0 <= bearing < 360
};

class Projection {
public:
    Projection(GeoPoint centre, double rangeNm);

    GeoPoint centre() const { return centre_; }
    double rangeNm() const { return rangeNm_; }
    double metresPerPixel() const { return metresPerPixel_; }

    PagePoint toPage(GeoPoint point) const;
    GeoPoint toGeo(PagePoint point) const;
    // Geodesic range and bearing from the centre.
    RangeBearing rangeBearing(GeoPoint point) const;

private:
    GeoPoint centre_;
    double rangeNm_;
    double metresPerPixel_;
};
