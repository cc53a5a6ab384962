#include "clutter.h"

#include "raster.h"
#include "scene.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>

namespace {

// A well-mixed 64-bit hash (splitmix64's finaliser).
uint64_t mix(uint64_t z)
{
    z += 0x9e3779b97f4a7c15ull;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// A number in [0, 1) for one pixel of one source in one turn.
double uniform(uint64_t key, int32_t x, int32_t y, uint64_t source)
{
    const uint64_t h = mix(key ^ mix(source ^ (uint64_t(uint32_t(x)) << 20) ^ uint64_t(uint32_t(y))));
    return (h >> 11) * (1.0 / 9007199254740992.0);
}

}  // namespace

Clutter::Clutter(const Scenario& scenario, const Projection& projection)
    : scenario_(scenario),
      projection_(projection),
      active_(scenario.clutter.sea > 0 || scenario.clutter.noise > 0 || !scenario.rain.empty())
{
}

GeoPoint Clutter::rainCentre(size_t cell, double seconds) const
{
    const RainSpec& rain = scenario_.rain[cell];
    if (rain.speedKn == 0)
        return {rain.latitude, rain.longitude};
    GeoPoint p{};
    GeographicLib::Geodesic::WGS84().Direct(rain.latitude, rain.longitude, rain.course,
                                            rain.speedKn * kMetresPerSecondPerKnot * seconds,
                                            p.latitude, p.longitude);
    return p;
}

void Clutter::put(const RowTable& echo, int32_t x, int32_t y, int32_t brightness)
{
    if (brightness < 1 || GetPixel(echo, x, y) != 0)
        return;
    PutPixel(echo, x, y, kClutterClass * 32 + std::min(brightness, 31));
    drawn_.push_back(uint32_t(x) | uint32_t(y) << 16);
}

void Clutter::forget(const RowTable& echo)
{
    // The specks drawn last go, unless something else has taken the pixel since.
    for (uint32_t at : drawn_) {
        const int32_t x = int32_t(at & 0xffff), y = int32_t(at >> 16);
        if ((GetPixel(echo, x, y) >> 5) == kClutterClass)
            PutPixel(echo, x, y, 0);
    }
    drawn_.clear();
}

void Clutter::renew(const RowTable& echo, uint64_t turn, double seconds)
{
    forget(echo);
    if (!active_ && faintShare_ <= 0)
        return;
    const uint64_t key = mix(uint64_t(scenario_.radar.seed) ^ mix(turn));
    const double pixelsPerNm = kDisplayRadius / projection_.rangeNm();

    // Sea returns: dense and bright at the centre, thinning with range to
    // nothing at the extent; patchy, as waves are.
    const double sea = scenario_.clutter.sea;
    const double extent = std::min(scenario_.clutter.seaExtentNm * pixelsPerNm, double(kDisplayRadius));
    if (sea > 0 && extent > 0) {
        const int32_t reach = static_cast<int32_t>(std::ceil(extent));
        for (int32_t dy = -reach; dy <= reach; ++dy)
            for (int32_t dx = -reach; dx <= reach; ++dx) {
                const double r = std::sqrt(double(dx) * dx + double(dy) * dy);
                if (r >= extent)
                    continue;
                const double f = 1 - r / extent;
                const int32_t x = kDisplayCentre + dx, y = kDisplayCentre + dy;
                const double patch = 0.4 + 0.6 * uniform(key, x >> 2, y >> 2, 1);
                if (uniform(key, x, y, 2) >= sea * f * f * patch * 0.9)
                    continue;
                put(echo, x, y, 8 + int32_t(uniform(key, x, y, 3) * 23 * f * (0.5 + 0.5 * sea)));
            }
    }

    // Rain: a speckle inside each cell, densest at its centre.
    for (size_t i = 0; i < scenario_.rain.size(); ++i) {
        const RainSpec& rain = scenario_.rain[i];
        const PagePoint c = projection_.toPage(rainCentre(i, seconds));
        const double radius = rain.radiusNm * pixelsPerNm;
        // A cell wholly off the display draws nothing.
        const double dc = std::hypot(c.x - kDisplayCentre, c.y - kDisplayCentre);
        if (dc - radius > kDisplayRadius)
            continue;
        const int32_t x0 = std::max<int32_t>(0, int32_t(std::floor(c.x - radius)));
        const int32_t x1 = std::min<int32_t>(2 * kDisplayCentre, int32_t(std::ceil(c.x + radius)));
        const int32_t y0 = std::max<int32_t>(0, int32_t(std::floor(c.y - radius)));
        const int32_t y1 = std::min<int32_t>(2 * kDisplayCentre, int32_t(std::ceil(c.y + radius)));
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                const double d = std::hypot(x - c.x, y - c.y) / radius;
                if (d >= 1 || !InsideDisplay(x, y))
                    continue;
                const double g = 1 - d * d;
                const double patch = 0.5 + 0.5 * uniform(key, x >> 3, y >> 3, 10 + i);
                if (uniform(key, x, y, 4 + 7 * i) >= rain.intensity * g * patch * 0.7)
                    continue;
                put(echo, x, y, 5 + int32_t(uniform(key, x, y, 5 + 7 * i) * 20 * (0.4 + 0.6 * rain.intensity) * g));
            }
    }

    // Receiver noise: a sparse, faint grass over the whole display.
    const double noise = scenario_.clutter.noise;
    if (noise > 0) {
        const double area = M_PI * kDisplayRadius * kDisplayRadius;
        const int64_t count = static_cast<int64_t>(noise * 0.02 * area);
        uint64_t state = mix(key ^ 0x6e6f697365ull);
        for (int64_t k = 0; k < count; ++k) {
            state = mix(state);
            const int32_t x = int32_t(state % (2 * kDisplayRadius + 1));
            const int32_t y = int32_t((state >> 20) % (2 * kDisplayRadius + 1));
            if (!InsideDisplay(x, y))
                continue;
            put(echo, x, y, 4 + int32_t((state >> 40) % 9));
        }
    }

    // The receiver's own noise, which only a gain above the default brings
    // up: specks of the faintest brightness, drawn last, so they never take
    // a pixel from the returns above.
    if (faintShare_ > 0) {
        const int64_t count = static_cast<int64_t>(faintShare_ * M_PI * kDisplayRadius * kDisplayRadius);
        uint64_t state = mix(key ^ 0x6661696e74ull);
        for (int64_t k = 0; k < count; ++k) {
            state = mix(state);
            const int32_t x = int32_t(state % (2 * kDisplayRadius + 1));
            const int32_t y = int32_t((state >> 20) % (2 * kDisplayRadius + 1));
            if (InsideDisplay(x, y))
                put(echo, x, y, 1);
        }
    }
}
