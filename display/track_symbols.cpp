#include "track_symbols.h"

#include "raster.h"

#include <algorithm>
#include <cmath>

namespace {

// A symbol further off the page than this is not drawn at all: the kernels
// clip, but a coordinate must stay well inside 32 bits.
constexpr double kReach = 1e6;

bool nearPage(PagePoint p) { return std::abs(p.x) < kReach && std::abs(p.y) < kReach; }

}  // namespace

void DrawTrackSymbol(const RowTable& page, const TrackSymbol& symbol)
{
    for (const PagePoint& p : symbol.past)
        if (nearPage(p))
            PutPixel(page, NearestPixel(p.x), NearestPixel(p.y), kSymbolCode);
    if (!nearPage(symbol.at))
        return;
    const int32_t cx = NearestPixel(symbol.at.x), cy = NearestPixel(symbol.at.y);
    const int32_t r = kTrackSymbolRadius;
    if (symbol.kind == TrackSymbolKind::Acquiring) {
        // Every point of the circle but those within 22.5 degrees of the
        // four diagonals.
        for (int step = 0; step < 64; ++step) {
            const double a = (step + 0.5) * M_PI / 32;
            if (std::abs(std::remainder(a - M_PI / 4, M_PI / 2)) < M_PI / 8)
                continue;
            PutPixel(page, NearestPixel(cx + r * std::sin(a)), NearestPixel(cy + r * std::cos(a)), kSymbolCode);
        }
    } else {
        DrawCircle(page, cx, cy, r, kSymbolCode);
    }
    if (symbol.kind == TrackSymbolKind::Lost) {
        DrawLine(page, cx - r, cy - r, cx + r + 1, cy + r + 1, kSymbolCode);
        DrawLine(page, cx - r, cy + r, cx + r + 1, cy - r - 1, kSymbolCode);
    }
    if (symbol.kind == TrackSymbolKind::Tracking && nearPage(symbol.vectorEnd))
        DrawLine(page, cx, cy, NearestPixel(symbol.vectorEnd.x), NearestPixel(symbol.vectorEnd.y), kSymbolCode);
    if (symbol.selected) {
        const int32_t s = r + 3;
        HLine(page, cx - s, cy - s, cx + s, kSymbolCode);
        HLine(page, cx - s, cy + s, cx + s, kSymbolCode);
        VLine(page, cx - s, cy - s, cy + s, kSymbolCode);
        VLine(page, cx + s, cy - s, cy + s, kSymbolCode);
    }
}

void DrawDashedRing(const RowTable& page, std::span<const PagePoint> ring)
{
    if (ring.size() < 2)
        return;
    // The page with a pixel's margin, in pixel centres.
    const double x0 = -1, y0 = -1, x1 = page.width(), y1 = page.height();
    double along = 0;  // pixels walked along the ring: the dashes' phase
    for (size_t i = 0; i < ring.size(); ++i) {
        const PagePoint a = ring[i], b = ring[(i + 1) % ring.size()];
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
            continue;
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double length = std::max(std::abs(dx), std::abs(dy));
        // Liang-Barsky: the part of the edge on the page, t0 .. t1.
        double t0 = 0, t1 = 1;
        const double p[4] = {-dx, dx, -dy, dy}, q[4] = {a.x - x0, x1 - a.x, a.y - y0, y1 - a.y};
        bool visible = true;
        for (int k = 0; k < 4 && visible; ++k) {
            if (p[k] == 0) {
                visible = q[k] >= 0;
                continue;
            }
            const double t = q[k] / p[k];
            if (p[k] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            visible = t0 <= t1;
        }
        if (visible && length > 0) {
            const int32_t first = static_cast<int32_t>(std::ceil(t0 * length));
            const int32_t last = static_cast<int32_t>(std::floor(t1 * length));
            for (int32_t step = first; step <= last; ++step) {
                const long long phase = static_cast<long long>(along) + step;
                if (phase % (2 * kDashPixels) >= kDashPixels)
                    continue;
                const double t = step / length;
                PutPixel(page, NearestPixel(a.x + t * dx), NearestPixel(a.y + t * dy), kSymbolCode);
            }
        }
        along += std::round(length);
    }
}
