// The map reader on the shipped map beside reading the same file's lines
// alone: the ratio is what converting the numbers and drawing the lines add.
#include "bench_ratio.h"
#include "coastline_reader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdint>
#include <vector>

namespace {

const char* const kMap = TARNSCOPE_DATA_DIR "/e0.mp1";

// What start-up does with the map, on a page of the echo page's size.
void BM_DrawCoastlineFile(benchmark::State& state)
{
    std::vector<uint8_t> pixels(400 * 400, 0);
    const RowTable page(pixels.data(), 400, 400);
    for (auto _ : state) {
        DrawCoastlineFile(kMap, page);
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
}

// The baseline: the same 7000 lines read into a 100-character buffer, nothing more.
void BM_ReadLinesOnly(benchmark::State& state)
{
    for (auto _ : state) {
        std::FILE* file = std::fopen(kMap, "rb");
        if (!file) {
            state.SkipWithError("data/e0.mp1 is missing");
            return;
        }
        char buf[100];
        size_t chars = 0;
        for (int n = 0; n < kMapHeaderLines + kMapDataLines && std::fgets(buf, sizeof buf, file); ++n)
            chars += buf[0];
        std::fclose(file);
        benchmark::DoNotOptimize(chars);
    }
}
BENCH_PAIR_EACH(BM_DrawCoastlineFile, BM_ReadLinesOnly, benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv);
}
