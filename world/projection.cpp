#include "projection.h"

#include <GeographicLib/AzimuthalEquidistant.hpp>
#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>

namespace {

const GeographicLib::Geodesic& wgs84() { return GeographicLib::Geodesic::WGS84(); }

}  // namespace

GeoBox BoxAround(GeoPoint centre, double radiusM)
{
    // Worked on a sphere of the ellipsoid's smallest radius of curvature
    // (b^2 / a), which makes every angle larger than the true one.
    constexpr double kPi = 3.14159265358979323846;
    constexpr double kSmallestRadius = 6335439.327;  // WGS84 meridian radius at the equator
    constexpr double kDegreesPerRadian = 180 / kPi;
    const double rho = radiusM / kSmallestRadius;  // radians
    const double spread = std::min(rho * kDegreesPerRadian * 1.01 + 0.01, 180.0);
    GeoBox box{centre.latitude - spread, centre.latitude + spread, 0, 0, false};
    if (box.north >= 90 || box.south <= -90 || rho >= kPi / 2) {
        box.allLongitudes = true;
    } else {
        // The widest a cap of angular radius rho reaches in longitude.
        const double ratio = std::sin(rho) / std::cos(centre.latitude / kDegreesPerRadian);
        if (ratio >= 1) {
            box.allLongitudes = true;
        } else {
            const double half = std::asin(ratio) * kDegreesPerRadian * 1.01 + 0.01;
            box.west = centre.longitude - half;
            box.east = centre.longitude + half;
            box.allLongitudes = half >= 180;
        }
    }
    box.south = std::max(box.south, -90.0);
    box.north = std::min(box.north, 90.0);
    return box;
}

Projection::Projection(GeoPoint centre, double rangeNm)
    : centre_(centre), rangeNm_(rangeNm), metresPerPixel_(rangeNm * kMetresPerNm / kDisplayRadius)
{
}

PagePoint Projection::toPage(GeoPoint point) const
{
    const GeographicLib::AzimuthalEquidistant projection(wgs84());
    double east = 0, north = 0;
    projection.Forward(centre_.latitude, centre_.longitude, point.latitude, point.longitude, east,
                       north);
    return {kDisplayCentre + east / metresPerPixel_, kDisplayCentre + north / metresPerPixel_};
}

GeoPoint Projection::toGeo(PagePoint point) const
{
    const GeographicLib::AzimuthalEquidistant projection(wgs84());
    GeoPoint result{};
    projection.Reverse(centre_.latitude, centre_.longitude,
                       (point.x - kDisplayCentre) * metresPerPixel_,
                       (point.y - kDisplayCentre) * metresPerPixel_, result.latitude,
                       result.longitude);
    return result;
}

RangeBearing Projection::rangeBearing(GeoPoint point) const
{
    double distance = 0, azimuth = 0, azimuthAtPoint = 0;
    wgs84().Inverse(centre_.latitude, centre_.longitude, point.latitude, point.longitude, distance,
                    azimuth, azimuthAtPoint);
    double bearing = std::fmod(azimuth, 360.0);
    if (bearing < 0)
        bearing += 360.0;
    if (bearing >= 360.0)
        bearing = 0;
    return {distance / kMetresPerNm, bearing};
}
