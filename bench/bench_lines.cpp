// DrawLine against a plain Bresenham line with a bounds-checked put-pixel,
// over the same fan of lines on the same page.
#include "bench_ratio.h"
#include "raster.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kSize = 400;
constexpr int32_t kLength = 190;

struct Fan {
    std::vector<int32_t> ends;  // x1, y1 pairs, one per degree
    int32_t cx;
    int32_t cy;
};

Fan makeFan(int32_t cx, int32_t cy)
{
    Fan fan{{}, cx, cy};
    for (int deg = 0; deg < 360; ++deg) {
        const double a = deg * 3.14159265358979323846 / 180.0;
        fan.ends.push_back(cx + static_cast<int32_t>(std::lround(kLength * std::cos(a))));
        fan.ends.push_back(cy + static_cast<int32_t>(std::lround(kLength * std::sin(a))));
    }
    return fan;
}

inline void putPixelChecked(const RowTable& rows, int32_t x, int32_t y, uint8_t code)
{
    if (rows.contains(x, y))
        rows[y][x] = code;
}

// The textbook all-octant Bresenham, end point left out like DrawLine's.
void bresenham(const RowTable& rows, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
               uint8_t code)
{
    const int32_t dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int32_t dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int32_t err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        putPixelChecked(rows, x0, y0, code);
        const int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

template <class Draw>
void runFan(benchmark::State& state, int32_t cx, int32_t cy, Draw draw)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize);
    const RowTable rows(pixels.data(), kSize, kSize);
    const Fan fan = makeFan(cx, cy);
    uint8_t code = 1;
    for (auto _ : state) {
        for (size_t i = 0; i < fan.ends.size(); i += 2)
            draw(rows, fan.cx, fan.cy, fan.ends[i], fan.ends[i + 1], code);
        ++code;
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 360);
}

void drawLine(const RowTable& rows, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
              uint8_t code)
{
    DrawLine(rows, x0, y0, x1, y1, code);
}

// The fan from the page centre lies wholly inside: DrawLine's unchecked loops.
void BM_DrawLineFan(benchmark::State& state) { runFan(state, 200, 200, drawLine); }
void BM_BresenhamFan(benchmark::State& state) { runFan(state, 200, 200, bresenham); }
// The fan from a point near a corner leaves the page on most lines: the
// clipped walk.
void BM_DrawLineFanClipped(benchmark::State& state) { runFan(state, 60, 60, drawLine); }
void BM_BresenhamFanClipped(benchmark::State& state) { runFan(state, 60, 60, bresenham); }

BENCH_PAIR(BM_DrawLineFan, BM_BresenhamFan);
BENCH_PAIR(BM_DrawLineFanClipped, BM_BresenhamFanClipped);

}  // namespace

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv);
}
