// The circle kernels over the radii of one sweep (13 to 193, centre (200, 200)
// on 400 x 400 pages), each beside a plain midpoint circle that writes through
// a bounds-checked put-pixel: a thin outline, a full 3 x 3 block per point, and
// a 3 x 3 block copied between pages.
#include "raster.h"

#include "bench_pages.h"
#include "bench_ratio.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kSize = 400, kCentre = 200, kFirstRadius = 13, kLastRadius = 193;

using bench::pages;

void putChecked(const RowTable& rows, int32_t x, int32_t y, uint8_t code)
{
    if (rows.contains(x, y))
        rows[y][x] = code;
}

uint8_t getChecked(const RowTable& rows, int32_t x, int32_t y)
{
    return rows.contains(x, y) ? rows[y][x] : 0;
}

// The textbook midpoint circle: four axis points, then eight points per step.
template <class Plot>
void plainMidpoint(int32_t cx, int32_t cy, int32_t r, Plot plot)
{
    plot(cx, cy + r);
    plot(cx, cy - r);
    plot(cx - r, cy);
    plot(cx + r, cy);
    int32_t x = 0, y = r, d = 1 - r;
    while (x < y) {
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            --y;
        }
        ++x;
        plot(cx + x, cy + y);
        plot(cx + x, cy - y);
        plot(cx - x, cy + y);
        plot(cx - x, cy - y);
        plot(cx - y, cy - x);
        plot(cx - y, cy + x);
        plot(cx + y, cy - x);
        plot(cx + y, cy + x);
    }
}

void BM_DrawCircle(benchmark::State& state)
{
    const RowTable& rows = pages().displayRows;
    for (auto _ : state) {
        for (int32_t r = kFirstRadius; r <= kLastRadius; ++r)
            DrawCircle(rows, kCentre, kCentre, r, 76);
        benchmark::ClobberMemory();
    }
}

void BM_PlainCircle(benchmark::State& state)
{
    const RowTable& rows = pages().displayRows;
    for (auto _ : state) {
        for (int32_t r = kFirstRadius; r <= kLastRadius; ++r)
            plainMidpoint(kCentre, kCentre, r, [&](int32_t x, int32_t y) { putChecked(rows, x, y, 76); });
        benchmark::ClobberMemory();
    }
}

void BM_DrawThickCircle(benchmark::State& state)
{
    const RowTable& rows = pages().displayRows;
    for (auto _ : state) {
        for (int32_t r = kFirstRadius; r <= kLastRadius; ++r)
            DrawThickCircle(rows, kCentre, kCentre, r, 112, 112);
        benchmark::ClobberMemory();
    }
}

void BM_PlainBand(benchmark::State& state)
{
    const RowTable& rows = pages().displayRows;
    for (auto _ : state) {
        for (int32_t r = kFirstRadius; r <= kLastRadius; ++r)
            plainMidpoint(kCentre, kCentre, r, [&](int32_t x, int32_t y) {
                for (int32_t j = -1; j <= 1; ++j)
                    for (int32_t i = -1; i <= 1; ++i)
                        putChecked(rows, x + i, y + j, 112);
            });
        benchmark::ClobberMemory();
    }
}

void BM_CopyThickCircle(benchmark::State& state)
{
    const RowTable& src = pages().echoRows;
    const RowTable& dst = pages().displayRows;
    for (auto _ : state) {
        for (int32_t r = kFirstRadius; r <= kLastRadius; ++r)
            CopyThickCircle(src, dst, kCentre, kCentre, r);
        benchmark::ClobberMemory();
    }
}

void BM_PlainBandCopy(benchmark::State& state)
{
    const RowTable& src = pages().echoRows;
    const RowTable& dst = pages().displayRows;
    for (auto _ : state) {
        for (int32_t r = kFirstRadius; r <= kLastRadius; ++r)
            plainMidpoint(kCentre, kCentre, r, [&](int32_t x, int32_t y) {
                for (int32_t j = -1; j <= 1; ++j)
                    for (int32_t i = -1; i <= 1; ++i)
                        putChecked(dst, x + i, y + j, getChecked(src, x + i, y + j));
            });
        benchmark::ClobberMemory();
    }
}

BENCH_PAIR(BM_DrawCircle, BM_PlainCircle);
BENCH_PAIR(BM_DrawThickCircle, BM_PlainBand);
BENCH_PAIR(BM_CopyThickCircle, BM_PlainBandCopy);

}  // namespace

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv);
}
