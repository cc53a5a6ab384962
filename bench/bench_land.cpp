// Land for a new view: the Dover Strait at 12 nm from GSHHG's full
// resolution, two cells a pixel (802 x 802 cells). Timed are the fill from
// bins already read (projecting the shorelines, scan conversion, the
// distance transform and the heights), the read of the netCDF file with the
// fill (a new range), and the build of a view own ship's way has moved (the
// bins of the last read serve it); each is held against clearing a grid of
// the same bytes. The aim is a new view's land under 20 ms.
#include "bench_ratio.h"
#include "land.h"
#include "scenario.h"
#include "shorelines.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

const GeoPoint kDover{51.12, 1.33};
constexpr double kRangeNm = 12;
constexpr int32_t kCellsPerPixel = 2;

Scenario doverScenario()
{
    Scenario s;
    s.radar.latitude = kDover.latitude;
    s.radar.longitude = kDover.longitude;
    s.radar.rangeNm = kRangeNm;
    return s;
}

const GshhgBins& doverBins()
{
    static const GshhgBins bins = [] {
        const Projection projection(kDover, kRangeNm);
        return ReadGshhgBins(kGshhgFolder, ResolutionForRange(kRangeNm), kDover,
                             LandReachM(projection, kCellsPerPixel, doverScenario().coast.landRampNm));
    }();
    return bins;
}

void BM_FillDoverLand(benchmark::State& state)
{
    const Scenario s = doverScenario();
    const Projection projection(kDover, kRangeNm);
    const GshhgBins& bins = doverBins();
    for (auto _ : state) {
        const LandGrid grid = FillGshhgLand(bins, projection, kCellsPerPixel, s.coast.landHeightM, s.coast.landRampNm);
        benchmark::DoNotOptimize(grid.heights().data());
    }
}

// A new range: the bins read from the netCDF file, then the fill.
void BM_ReadAndFillDoverLand(benchmark::State& state)
{
    const Scenario s = doverScenario();
    const Projection projection(kDover, kRangeNm);
    const double reachM = LandReachM(projection, kCellsPerPixel, s.coast.landRampNm);
    for (auto _ : state) {
        const GshhgBins bins = ReadGshhgBins(kGshhgFolder, ResolutionForRange(kRangeNm), kDover, reachM);
        const LandGrid grid = FillGshhgLand(bins, projection, kCellsPerPixel, s.coast.landHeightM, s.coast.landRampNm);
        benchmark::DoNotOptimize(grid.heights().data());
    }
}

// Own ship's way: the view a pixel on, the bins of the last read kept.
void BM_BuildMovedDoverLand(benchmark::State& state)
{
    const Scenario s = doverScenario();
    int64_t step = 0;
    for (auto _ : state) {
        const double metres = 111.0 * static_cast<double>(++step % 16);
        const Projection projection({kDover.latitude + metres / 111000.0, kDover.longitude}, kRangeNm);
        const LandGrid grid = BuildLandGrid(s, projection, kCellsPerPixel);
        benchmark::DoNotOptimize(grid.heights().data());
    }
}

void BM_ClearSameGrid(benchmark::State& state)
{
    const size_t side = (2 * kDisplayCentre + 1) * kCellsPerPixel;
    std::vector<float> heights(side * side);
    for (auto _ : state) {
        std::memset(heights.data(), 0, heights.size() * sizeof(float));
        benchmark::DoNotOptimize(heights.data());
        benchmark::ClobberMemory();
    }
}
BENCH_PAIR_EACH(BM_FillDoverLand, BM_ClearSameGrid, benchmark::kMicrosecond);
BENCH_PAIR_EACH(BM_ReadAndFillDoverLand, BM_ClearSameGrid, benchmark::kMicrosecond);
BENCH_PAIR_EACH(BM_BuildMovedDoverLand, BM_ClearSameGrid, benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    try {
        const GshhgBins& bins = doverBins();
        size_t points = 0, land = 0;
        for (const GshhgBin& bin : bins.bins)
            points += bin.u.size();
        const LandGrid grid = BuildLandGrid(doverScenario(), Projection(kDover, kRangeNm), kCellsPerPixel);
        for (float h : grid.heights())
            land += h > 0;
        std::printf("Dover Strait, 12 nm, full resolution: %zu bins, %zu points; %d x %d cells, %zu land\n\n",
                    bins.bins.size(), points, grid.side(), grid.side(), land);
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
    return bench::runWithRatios(argc, argv);
}
