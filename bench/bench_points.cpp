// Point kernels on a 400 x 400 page, each beside a plain loop that does the
// same writes through page[y * width + x] with a bounds test per pixel.
#include "bench_ratio.h"
#include "raster.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Kernels write through rows, the plain loops through put and inside. rows is built over the
// storage of pixels, so that storage must not be resized afterwards.
struct Page {
    int32_t width = 400;
    int32_t height = 400;
    std::vector<uint8_t> pixels;
    RowTable rows;

    Page()
    {
        // Keep the extent opaque, so that the baseline cannot fold it into
        // constants the kernels never see.
        benchmark::DoNotOptimize(width);
        benchmark::DoNotOptimize(height);
        pixels.assign(static_cast<size_t>(width) * height, 0);
        rows = RowTable(pixels.data(), width, height);
    }

    bool inside(int32_t x, int32_t y) const
    {
        return x >= 0 && x < width && y >= 0 && y < height;
    }
    void put(int32_t x, int32_t y, uint8_t code)
    {
        // Points off the page are dropped. (399, 2) lands at 2 * 400 + 399 = 1199; without the
        // test, (400, 2) would land on the first pixel of row 3.
        if (inside(x, y))
            pixels[static_cast<size_t>(y * width + x)] = code;
    }
};

// Scattered points, one pixel clear of the edges so that a 3 x 3 block
// centred on any of them is inside the page.
const std::vector<PointRec>& scattered()
{
    static const std::vector<PointRec> points = [] {
        // The fixed seed repeats the same points in each run, and kernel and baseline share the
        // list, so a ratio compares equal work.
        std::mt19937 rng(1);
        std::vector<PointRec> p(4096);
        // The remainder is 0 to 397, so coordinates run from 1 to 398 and a block's pixels from 0
        // to 399.
        for (PointRec& r : p)
            r = {1 + static_cast<int32_t>(rng() % 398), 1 + static_cast<int32_t>(rng() % 398)};
        return p;
    }();
    return points;
}

// A connected chain of 4096 points wandering through the page, with straight
// and diagonal steps mixed as in a traced outline.
struct Chain {
    std::vector<PointRec> recs;
    // Points into recs, in the same order. Moving a Chain keeps these pointers good, because the
    // storage moves with it; a copy would still point at the source's records.
    std::vector<const PointRec*> list;
};
const Chain& chain()
{
    static const Chain c = [] {
        Chain out;
        std::mt19937 rng(2);
        int32_t x = 200, y = 200;
        out.recs.reserve(4096);
        for (int i = 0; i < 4096; ++i) {
            out.recs.push_back({x, y});
            const int32_t dx = static_cast<int32_t>(rng() % 3) - 1;
            const int32_t dy = static_cast<int32_t>(rng() % 3) - 1;
            // A step over the edge is turned back: at x = 0 with dx = -1 the next x is 1, at 399
            // with dx = 1 it is 398.
            x = (x + dx < 0 || x + dx >= 400) ? x - dx : x + dx;
            y = (y + dy < 0 || y + dy >= 400) ? y - dy : y + dy;
        }
        // Addresses are taken once recs is complete, so that no growth can move the records
        // afterwards.
        for (const PointRec& r : out.recs)
            out.list.push_back(&r);
        return out;
    }();
    return c;
}

void BM_PutPixel(benchmark::State& state)
{
    Page page;
    const auto& pts = scattered();
    for (auto _ : state) {
        for (const PointRec& p : pts)
            PutPixel(page.rows, p.x, p.y, 76);
        // Makes the compiler treat the page as read here, so that repeated stores of one code are
        // not removed.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}

void BM_PutPixelBaseline(benchmark::State& state)
{
    Page page;
    const auto& pts = scattered();
    for (auto _ : state) {
        for (const PointRec& p : pts)
            page.put(p.x, p.y, 76);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}

void BM_GetPixel(benchmark::State& state)
{
    Page page;
    const auto& pts = scattered();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const PointRec& p : pts)
            sum += GetPixel(page.rows, p.x, p.y);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}

void BM_GetPixelBaseline(benchmark::State& state)
{
    Page page;
    const auto& pts = scattered();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const PointRec& p : pts)
            sum += page.inside(p.x, p.y) ? page.pixels[static_cast<size_t>(p.y * page.width + p.x)]
                                         : 0u;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}

void BM_PutBlock3x3(benchmark::State& state)
{
    Page page;
    const auto& pts = scattered();
    for (auto _ : state) {
        for (const PointRec& p : pts)
            PutBlock3x3(page.rows, p.x, p.y, 223);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}

void BM_PutBlock3x3Baseline(benchmark::State& state)
{
    Page page;
    const auto& pts = scattered();
    for (auto _ : state) {
        for (const PointRec& p : pts)
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    page.put(p.x + dx, p.y + dy, 223);
        benchmark::ClobberMemory();
    }
    // Counts centres, not the nine pixels written for each, to match the kernel's count.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size()));
}

void BM_PutPointsPattern(benchmark::State& state)
{
    Page page;
    const Chain& c = chain();
    uint16_t pattern = 0xF0F3;
    uint16_t phase = 0;
    for (auto _ : state) {
        PutPointsPattern(page.rows, c.list.data(), static_cast<int32_t>(c.list.size()), 248,
                         &pattern, &phase);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(pattern);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(c.list.size()));
}

// The same dash walk written the plain way.
void BM_PutPointsPatternBaseline(benchmark::State& state)
{
    Page page;
    const Chain& c = chain();
    uint16_t patternWord = 0xF0F3;
    uint16_t phaseWord = 0;
    const size_t n = c.list.size();
    for (auto _ : state) {
        uint32_t pattern = patternWord;
        uint32_t phase = phaseWord;
        for (size_t i = 0; i < n; ++i) {
            const PointRec& p = *c.list[i];
            // The lowest bit decides this point, then the word rotates right by one: 0xF0F3
            // becomes 0xF879. From the low end it reads two on, two off, four on, four off, four
            // on.
            const bool on = pattern & 1u;
            pattern = ((pattern >> 1) | (pattern << 15)) & 0xFFFFu;
            if (on)
                page.put(p.x, p.y, 248);
            // Only a diagonal step to the next point advances the phase; the last point has no
            // next one.
            if (i + 1 < n && c.list[i + 1]->x != p.x && c.list[i + 1]->y != p.y) {
                // From 0, three diagonal steps give 27146, 54292 and 81438; the third passes
                // 65535, leaves 15902 and rotates the word once more, so diagonals use up the
                // pattern about 1.41 times as fast. The sum cannot pass 65535 + 27146, so one wrap
                // is enough.
                phase += 27146;
                if (phase > 0xFFFF) {
                    phase &= 0xFFFF;
                    pattern = ((pattern >> 1) | (pattern << 15)) & 0xFFFFu;
                }
            }
        }
        // The next iteration takes up the dash where this one ended.
        patternWord = static_cast<uint16_t>(pattern);
        phaseWord = static_cast<uint16_t>(phase);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(patternWord);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}

// These register during static initialisation, before main, under the functions' own names. The
// macro names its variable by line number, so each pair needs a line to itself.
BENCH_PAIR(BM_PutPixel, BM_PutPixelBaseline);
BENCH_PAIR(BM_GetPixel, BM_GetPixelBaseline);
BENCH_PAIR(BM_PutBlock3x3, BM_PutBlock3x3Baseline);
BENCH_PAIR(BM_PutPointsPattern, BM_PutPointsPatternBaseline);

}  // namespace

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv);
}
