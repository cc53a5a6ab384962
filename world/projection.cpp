#include "projection.h"

#include <GeographicLib/AzimuthalEquidistant.hpp>
#include <GeographicLib/Geodesic.hpp>

#include <cmath>

namespace {

const GeographicLib::Geodesic& wgs84() { return GeographicLib::Geodesic::WGS84(); }

}  // namespace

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
