// Helpers of the scenario tests: geodesic problems to place things with, a
// page of the display's size, and where an echo block is centred.
#pragma once

#include "projection.h"
#include "raster.h"
#include "scene.h"

#include <GeographicLib/Geodesic.hpp>

#include <cstdint>
#include <vector>

inline const GeographicLib::Geodesic& wgs84() { return GeographicLib::Geodesic::WGS84(); }

// The point this far from `from` along the geodesic that leaves it at bearing.
inline GeoPoint direct(GeoPoint from, double bearing, double metres)
{
    GeoPoint p{};
    wgs84().Direct(from.latitude, from.longitude, bearing, metres, p.latitude, p.longitude);
    return p;
}

// An order to come round onto course at timeS.
inline HelmOrder courseOrder(double timeS, double course)
{
    HelmOrder order;
    order.timeS = timeS;
    order.courseGiven = true;
    order.course = course;
    return order;
}

// A 400 x 400 page of its own, all 0.
struct Page {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(400 * 400, 0);
    RowTable rows{bytes.data(), 400, 400};
    uint8_t at(int x, int y) const { return bytes[size_t(y) * 400 + x]; }
};

// The page point an echo block is centred on.
inline PagePoint echoCentre(const Scene::Echo& e)
{
    return {e.x0 + (e.size - 1) / 2.0, e.y0 + (e.size - 1) / 2.0};
}
