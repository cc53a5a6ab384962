// The beam kernels on the display's geometry (400 x 400 pages, centre
// (200, 200), radius 200, a 2.56 s turn of 256 ticks): one tick's sector and
// a whole turn of them, each beside a plain loop that tests every pixel of the
// disc's bounding box with the membership rule and copies the members; the
// turn also beside one row-by-row copy of the whole disc, which is what the
// turn amounts to; and a turn of traces beside DrawLine over the same ends.
#include "raster.h"

#include "bench_pages.h"
#include "bench_ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kSize = 400, kCentre = 200, kRadius = 200, kTicks = 256;
constexpr int32_t kTick = 37;  // a bearing of 52 degrees, away from the axes

using bench::pages;

struct Ray {
    int32_t x, y;
};

Ray rayOfTick(int32_t n)
{
    Ray d;
    SectorRay(static_cast<uint32_t>(n) << 24, &d.x, &d.y);  // 2^32 / 256 per tick
    return d;
}

void copyTick(int32_t n)
{
    const Ray u = rayOfTick(n - 1), v = rayOfTick(n);
    CopySector(pages().echoRows, pages().displayRows, kCentre, kCentre, kRadius, u.x, u.y, v.x, v.y);
}

// The membership rule tested on every pixel of the disc's box, through
// bounds-checked reads and writes.
void plainTick(int32_t n)
{
    const RowTable& src = pages().echoRows;
    const RowTable& dst = pages().displayRows;
    const Ray u = rayOfTick(n - 1), v = rayOfTick(n);
    const int64_t ux = u.x, uy = u.y, vx = v.x, vy = v.y;
    if (ux * vy - uy * vx >= 0)
        return;
    for (int32_t y = kCentre - kRadius; y <= kCentre + kRadius; ++y)
        for (int32_t x = kCentre - kRadius; x <= kCentre + kRadius; ++x) {
            int64_t dx = x - kCentre, dy = y - kCentre;
            if (dx * dx + dy * dy > int64_t{kRadius} * kRadius)
                continue;
            if (dx == 0 && dy == 0)
                dy = 1;  // the centre goes with north
            const int64_t cu = ux * dy - uy * dx;
            if (!(cu < 0 || (cu == 0 && ux * dx + uy * dy > 0)) || vx * dy - vy * dx <= 0)
                continue;
            if (src.contains(x, y) && dst.contains(x, y))
                dst[y][x] = src[y][x];
        }
}

void BM_CopySectorTick(benchmark::State& state)
{
    for (auto _ : state) {
        copyTick(kTick);
        benchmark::ClobberMemory();
    }
}

void BM_PlainSectorTick(benchmark::State& state)
{
    for (auto _ : state) {
        plainTick(kTick);
        benchmark::ClobberMemory();
    }
}

void BM_CopySectorTurn(benchmark::State& state)
{
    for (auto _ : state) {
        for (int32_t n = 1; n <= kTicks; ++n)
            copyTick(n);
        benchmark::ClobberMemory();
    }
}

void BM_PlainSectorTurn(benchmark::State& state)
{
    for (auto _ : state) {
        for (int32_t n = 1; n <= kTicks; ++n)
            plainTick(n);
        benchmark::ClobberMemory();
    }
}

// The whole disc at once, one memcpy per row (cut to the page).
void BM_MemcpyDiscRows(benchmark::State& state)
{
    const RowTable& src = pages().echoRows;
    const RowTable& dst = pages().displayRows;
    std::vector<int32_t> half(2 * kRadius + 1);
    for (int32_t dy = -kRadius; dy <= kRadius; ++dy) {
        int32_t s = 0;
        while ((s + 1) * (s + 1) + dy * dy <= kRadius * kRadius)
            ++s;
        half[dy + kRadius] = s;
    }
    for (auto _ : state) {
        for (int32_t y = std::max(0, kCentre - kRadius); y <= std::min(kSize - 1, kCentre + kRadius); ++y) {
            const int32_t s = half[y - kCentre + kRadius];
            const int32_t x0 = std::max(0, kCentre - s), x1 = std::min(kSize - 1, kCentre + s);
            std::memcpy(dst[y] + x0, src[y] + x0, static_cast<size_t>(x1 - x0 + 1));
        }
        benchmark::ClobberMemory();
    }
}

void BM_DrawTraceTurn(benchmark::State& state)
{
    const RowTable& rows = pages().displayRows;
    for (auto _ : state) {
        for (int32_t n = 1; n <= kTicks; ++n) {
            const Ray v = rayOfTick(n);
            DrawTrace(rows, kCentre, kCentre, kRadius, v.x, v.y, 112);
        }
        benchmark::ClobberMemory();
    }
}

// DrawLine from the centre to the same edge point, as far as the trace goes.
void BM_DrawLineTurn(benchmark::State& state)
{
    const RowTable& rows = pages().displayRows;
    std::vector<Ray> ends;
    for (int32_t n = 1; n <= kTicks; ++n) {
        const Ray v = rayOfTick(n);
        ends.push_back({kCentre + static_cast<int32_t>(int64_t{v.x} * kRadius >> 20),
                        kCentre + static_cast<int32_t>(int64_t{v.y} * kRadius >> 20)});
    }
    for (auto _ : state) {
        for (const Ray& e : ends)
            DrawLine(rows, kCentre, kCentre, e.x, e.y, 112);
        benchmark::ClobberMemory();
    }
}

BENCH_PAIR(BM_CopySectorTick, BM_PlainSectorTick);
BENCH_PAIR(BM_CopySectorTurn, BM_PlainSectorTurn);
BENCH_PAIR(BM_CopySectorTurn, BM_MemcpyDiscRows);
BENCH_PAIR(BM_DrawTraceTurn, BM_DrawLineTurn);

}  // namespace

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv);
}
