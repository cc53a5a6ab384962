// Land for a new view: the Dover Strait at 12 nm from GSHHG's full
// resolution, two cells a pixel (802 x 802 cells). Timed are the fill from
// bins already read (projecting the shorelines, scan conversion, the
// distance transform and the heights) and the whole build with the read of
// the netCDF file, as a change of view does it; both are held against
// clearing a grid of the same bytes. The aim is a new view's land under
// 20 ms.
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

void BM_BuildDoverLand(benchmark::State& state)
{
    const Scenario s = doverScenario();
    const Projection projection(kDover, kRangeNm);
    for (auto _ : state) {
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
BENCH_PAIR_EACH(BM_BuildDoverLand, BM_ClearSameGrid, benchmark::kMicrosecond);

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
