// Spans and the page fade against plain loops doing the same work.
#include "bench_ratio.h"
#include "fade_impl.h"
#include "raster.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSide = 400;
constexpr int32_t kCode = 76;

struct Page {
    Page() : pixels(static_cast<size_t>(kSide) * kSide), rows(pixels.data(), kSide, kSide)
    {
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 37 + i / 16);
    }
    std::vector<uint8_t> pixels;
    RowTable rows;
};

// ---------------------------------------------------------------------------
// Fade of the whole 400 x 400 display page.

// The same fade one byte at a time, kept scalar so the comparison shows what
// the 16-byte chunks buy.
__attribute__((noipa, optimize("no-tree-vectorize"))) void scalarFade32(uint8_t* p, size_t n)
{
    for (size_t i = n; i-- > 0;) {
        const uint8_t low = p[i] & 0x1F;
        p[i] = static_cast<uint8_t>((p[i] & 0xE0) | (low ? low - 1 : 0));
    }
}

void BM_FadePage32(benchmark::State& state)
{
    state.SetLabel(std::string(fade_detail::chunkFadeInUse()) + " loop");
    Page page;
    for (auto _ : state) {
        FadePage32(page.rows, kSide);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSide * kSide);
}

void BM_Memcpy160000(benchmark::State& state)
{
    Page from, to;
    for (auto _ : state) {
        std::memcpy(to.pixels.data(), from.pixels.data(), from.pixels.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSide * kSide);
}

// Each loop the processor offers (0: 16-byte, 1: 32-byte, 2: 64-byte, as
// far as offered) on the same page, so that a processor with AVX-512 shows
// the figures of one with AVX2 only as well.
void BM_FadeLoop(benchmark::State& state)
{
    const auto loops = fade_detail::chunkFades(0x1F);
    const size_t which = static_cast<size_t>(state.range(0));
    if (which >= loops.size()) {
        state.SkipWithError("not offered by this processor");
        return;
    }
    state.SetLabel(std::string(loops[which].first) + " loop");
    Page page;
    for (auto _ : state) {
        loops[which].second(page.pixels.data(), page.pixels.size() / 16);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSide * kSide);
}

void BM_FadeScalarNoVec(benchmark::State& state)
{
    Page page;
    for (auto _ : state) {
        scalarFade32(page.pixels.data(), page.pixels.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSide * kSide);
}

// ---------------------------------------------------------------------------
// Spans: every row (column) of the page crossed once, by spans as long as the
// axes (391 pixels) and as short as a tick mark (9 pixels).

__attribute__((noipa)) void plainHLine(const RowTable& rows, int32_t x0, int32_t y, int32_t x1,
                                          int32_t code)
{
    uint8_t* row = rows[y];
    for (int32_t x = x0 < x1 ? x0 : x1; x <= (x0 < x1 ? x1 : x0); ++x)
        row[x] = static_cast<uint8_t>(code);
}

__attribute__((noipa)) void plainVLine(const RowTable& rows, int32_t x, int32_t y0, int32_t y1,
                                          int32_t code)
{
    for (int32_t y = y0 < y1 ? y0 : y1; y <= (y0 < y1 ? y1 : y0); ++y)
        rows[y][x] = static_cast<uint8_t>(code);
}

template <void (*Span)(const RowTable&, int32_t, int32_t, int32_t, int32_t)>
void crossEveryLine(benchmark::State& state, int32_t from, int32_t to)
{
    Page page;
    for (auto _ : state) {
        for (int32_t line = 0; line < kSide; ++line)
            Span(page.rows, from, line, to, kCode);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSide);
}

// VLine takes (x, y0, y1): the line comes first.
void vLine(const RowTable& rows, int32_t y0, int32_t x, int32_t y1, int32_t code)
{
    VLine(rows, x, y0, y1, code);
}
void plainV(const RowTable& rows, int32_t y0, int32_t x, int32_t y1, int32_t code)
{
    plainVLine(rows, x, y0, y1, code);
}

void BM_HLine(benchmark::State& s) { crossEveryLine<HLine>(s, 5, 395); }
void BM_HLinePlainLoop(benchmark::State& s) { crossEveryLine<plainHLine>(s, 5, 395); }
void BM_VLine(benchmark::State& s) { crossEveryLine<vLine>(s, 5, 395); }
void BM_VLinePlainLoop(benchmark::State& s) { crossEveryLine<plainV>(s, 5, 395); }
void BM_HLineTick(benchmark::State& s) { crossEveryLine<HLine>(s, 196, 204); }
void BM_HLineTickPlainLoop(benchmark::State& s) { crossEveryLine<plainHLine>(s, 196, 204); }
void BM_VLineTick(benchmark::State& s) { crossEveryLine<vLine>(s, 196, 204); }
void BM_VLineTickPlainLoop(benchmark::State& s) { crossEveryLine<plainV>(s, 196, 204); }

BENCH_PAIR(BM_FadePage32, BM_Memcpy160000);
BENCH_PAIR(BM_FadePage32, BM_FadeScalarNoVec);
BENCH_PAIR_EACH(BM_FadeLoop, BM_Memcpy160000, benchmark::kNanosecond, 0, 1, 2);
BENCH_PAIR(BM_HLine, BM_HLinePlainLoop);
BENCH_PAIR(BM_VLine, BM_VLinePlainLoop);
BENCH_PAIR(BM_HLineTick, BM_HLineTickPlainLoop);
BENCH_PAIR(BM_VLineTick, BM_VLineTickPlainLoop);

}  // namespace

int main(int argc, char** argv)
{
    std::printf("FadePage32 runs the %s loop on this processor.\n", fade_detail::chunkFadeInUse());
    return bench::runWithRatios(argc, argv);
}
