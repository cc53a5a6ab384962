// The radar video of one beam tick against its time: the spokes a tick sweeps
// (8 of 2048 at 2.56 s a turn), computed and scan-converted into the echo
// page, with a coast (a land grid rising inland north of the radar), 100
// ships, three rain cells and a sea of state 4, on the 12 nm scale. The tick
// walks round the turn, so the figure is the mean over every bearing. Held
// against a memcpy of the page's bytes in the same run, and printed as a
// share of the 10 ms a tick has (aim under 3 %).
#include "raster.h"
#include "receiver.h"
#include "video.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSpokesPerTick = 8;

struct World {
    LandGrid land;
    radar::VideoModel video;
    radar::Receiver receiver;
    radar::ScanConverter converter;
    std::vector<uint8_t> page = std::vector<uint8_t>(400 * 400, 0);
    RowTable rows{page.data(), 400, 400};

    explicit World(bool withLand)
    {
        // A coast across the north half, 3 to 7 nm out, rising 1 m in 30 m
        // inland, with a bay.
        const int32_t cpp = 2, side = 401 * cpp;
        std::vector<float> heights(static_cast<size_t>(side) * side, 0);
        for (int32_t j = 0; j < side; ++j)
            for (int32_t i = 0; i < side; ++i) {
                const double x = (i + 0.5) / cpp - 0.5, y = (j + 0.5) / cpp - 0.5;
                const double shore = 250 + 60 * std::sin((x - 200) / 40.0);
                if (y > shore)
                    heights[static_cast<size_t>(j) * side + i] = static_cast<float>(1 + (y - shore) * 111.0 / 30);
            }
        if (withLand)
            land = LandGrid(cpp, std::move(heights));
        const radar::RadarSettings settings = radar::defaultSettings(radar::Band::X, 12);
        video.setSea(4, 200);
        video.setView(settings, 12, &land);
        receiver.configure({}, video.cellM(), radar::stcReachM(settings, 4));
        std::mt19937_64 random(7);
        std::uniform_real_distribution<double> unit(0, 1);
        for (int k = 0; k < 100; ++k) {
            radar::VideoTarget t;
            const double r = 10 + 185 * std::sqrt(unit(random)), a = 2 * std::numbers::pi * unit(random);
            t.x = 200 + r * std::sin(a);
            t.y = 200 + r * std::cos(a);
            t.headingDeg = 360 * unit(random);
            t.lengthM = 20 + 280 * unit(random);
            t.rcsM2 = radar::vesselRcsFromLengthM2(radar::Band::X, t.lengthM);
            t.heightM = radar::vesselHeightFromLengthM(t.lengthM);
            t.id = static_cast<uint64_t>(k);
            video.targets().push_back(t);
        }
        video.targetsMoved();
        video.rain() = {{120, 150, 25, 8}, {300, 240, 30, 20}, {230, 90, 15, 40}};
    }
};

// One tick: its targets looked at again, then its spokes. Land's faces are
// kept per spoke from the first turn on (cold: worked out again every tick,
// as in the first turn after the view changes).
void tick(World& world, int64_t& spoke)
{
    uint8_t cells[radar::kCellsPerSpoke];
    world.video.targetsMoved();
    for (int k = 0; k < kSpokesPerTick; ++k, ++spoke) {
        const int index = static_cast<int>(spoke % radar::kSpokesPerTurn);
        world.video.spoke(index, static_cast<uint64_t>(spoke / radar::kSpokesPerTurn), world.receiver, cells);
        world.converter.write(world.rows, index, cells);
    }
    benchmark::DoNotOptimize(world.page.data());
}

void BM_VideoTickColdLand(benchmark::State& state)
{
    World world(true);
    int64_t spoke = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world.video.forgetLand();
        state.ResumeTiming();
        tick(world, spoke);
    }
}

void BM_VideoTick(benchmark::State& state)
{
    World world(true);
    int64_t spoke = 0;
    // A turn first: the land's faces of every spoke are kept.
    for (int n = 0; n < radar::kSpokesPerTurn / kSpokesPerTick; ++n)
        tick(world, spoke);
    uint8_t cells[radar::kCellsPerSpoke];
    for (auto _ : state) {
        // A tick: its targets looked at again, then its spokes.
        world.video.targetsMoved();
        for (int k = 0; k < kSpokesPerTick; ++k, ++spoke) {
            const int index = static_cast<int>(spoke % radar::kSpokesPerTurn);
            world.video.spoke(index, static_cast<uint64_t>(spoke / radar::kSpokesPerTurn), world.receiver, cells);
            world.converter.write(world.rows, index, cells);
        }
        benchmark::DoNotOptimize(world.page.data());
    }
}

void BM_VideoTickOpenSea(benchmark::State& state)
{
    World world(false);
    uint8_t cells[radar::kCellsPerSpoke];
    int64_t spoke = 0;
    for (auto _ : state) {
        world.video.targetsMoved();
        for (int k = 0; k < kSpokesPerTick; ++k, ++spoke) {
            const int index = static_cast<int>(spoke % radar::kSpokesPerTurn);
            world.video.spoke(index, static_cast<uint64_t>(spoke / radar::kSpokesPerTurn), world.receiver, cells);
            world.converter.write(world.rows, index, cells);
        }
        benchmark::DoNotOptimize(world.page.data());
    }
}

void BM_CopyPage(benchmark::State& state)
{
    std::vector<uint8_t> from(400 * 400, 7), to(400 * 400);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_VideoTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VideoTickColdLand)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VideoTickOpenSea)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyPage)->Unit(benchmark::kMicrosecond);

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                us[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> us;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const char* name : {"BM_VideoTick", "BM_VideoTickColdLand", "BM_VideoTickOpenSea"})
        if (reporter.us.count(name) && reporter.us.count("BM_CopyPage"))
            std::printf("%-22s %.1f us a tick: %.2f %% of its 10 ms (aim under 3 %%); %.1fx a page's memcpy\n", name,
                        reporter.us[name], reporter.us[name] / 10000 * 100,
                        reporter.us[name] / reporter.us["BM_CopyPage"]);
    benchmark::Shutdown();
    return 0;
}
