#include "track_symbols.h"

#include "raster.h"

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
