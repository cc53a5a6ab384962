// Target tracking, one scan of 100 targets: association, the Kalman updates,
// the alarms and the reports, against a plain loop over the same plots that
// only turns each into east/north (the least any tracker must do with them).
// The scan's share of the 2.5 s antenna turn is printed as "turn_pct", in per cent with the SI prefix Google Benchmark
// gives inverted counters ("9.8ms" there reads 0.0098 %); the aim
// is under 1 %.
#include "bench_ratio.h"

#include "cpa.h"
#include "tracker.h"

#include <cmath>
#include <vector>

namespace {

constexpr int kTargets = 100;
constexpr int kScans = 400;  // scenes repeat after this many scans
constexpr double kPeriod = 2.5;

struct Scene {
    std::vector<std::vector<Plot>> scans;
    std::vector<OwnShipState> own;
};

const Scene& scene()
{
    static const Scene s = [] {
        Scene s;
        const EastNorth ownV = VelocityOf(30, 12);
        for (int k = 0; k < kScans; ++k) {
            const double t = k * kPeriod;
            const OwnShipState own{t, {ownV.east * t, ownV.north * t}, 30, 12};
            std::vector<Plot> plots;
            for (int i = 0; i < kTargets; ++i) {
                const EastNorth start{((i % 10) - 5) * 0.8 * kMetresPerNm + 400, ((i / 10) - 5) * 0.8 * kMetresPerNm + 400};
                const EastNorth v = VelocityOf(i * 37 % 360, 4 + i % 15);
                Plot p;
                RangeBearingOf({start.east + v.east * t - own.positionM.east, start.north + v.north * t - own.positionM.north},
                               p.rangeMetres, p.bearingDeg);
                p.seconds = t + p.bearingDeg / 360 * kPeriod;
                p.cells = 20;
                p.strength = 200;
                plots.push_back(p);
            }
            s.scans.push_back(std::move(plots));
            s.own.push_back(own);
        }
        return s;
    }();
    return s;
}

Tracker freshTracker()
{
    const Scene& s = scene();
    Tracker tracker;
    tracker.update(s.own[0], s.scans[0]);
    for (const Plot& p : s.scans[0])
        tracker.acquire(p.rangeMetres, p.bearingDeg);
    return tracker;
}

void BM_TrackOneScan(benchmark::State& state)
{
    const Scene& s = scene();
    Tracker tracker = freshTracker();
    int k = 1;
    size_t reported = 0;
    for (auto _ : state) {
        if (k == kScans) {
            state.PauseTiming();
            tracker = freshTracker();
            k = 1;
            state.ResumeTiming();
        }
        tracker.update(s.own[k], s.scans[k]);
        const auto reports = tracker.tracks();
        reported += reports.size();
        benchmark::DoNotOptimize(reports.data());
        ++k;
    }
    if (reported < static_cast<size_t>(state.iterations()) * kTargets)
        state.SkipWithError("targets were lost");
    state.counters["turn_pct"] = benchmark::Counter(kPeriod / 100,
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlotsToEastNorth(benchmark::State& state)
{
    const Scene& s = scene();
    int k = 1;
    for (auto _ : state) {
        if (k == kScans)
            k = 1;
        double e = 0, n = 0;
        for (const Plot& p : s.scans[k]) {
            const EastNorth d = OffsetOf(p.rangeMetres, p.bearingDeg);
            e += d.east + s.own[k].positionM.east;
            n += d.north + s.own[k].positionM.north;
        }
        benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(n);
        ++k;
    }
}

}  // namespace

BENCH_PAIR_EACH(BM_TrackOneScan, BM_PlotsToEastNorth, benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv);
}
