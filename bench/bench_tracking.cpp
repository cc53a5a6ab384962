// Target tracking, one scan of 99 targets (the most it holds): association,
// the Kalman updates, the alarms and the reports, against a plain loop over
// the same plots that only turns each into east/north (the least any
// tracker must do with them). The same again in clutter: a guard zone all
// round, land to be asked about, twenty echoes too large for plots, and
// 1300 plots of sea clutter a scan (what sea state 4 gives between 1.5 and
// 2.6 nm) through the automatic acquisition's gates: the clutter map, the
// tentative histories and their fit.
// The scan's share of the 2.5 s antenna turn is printed as "turn_pct", in per cent with the SI prefix Google Benchmark
// gives inverted counters ("9.8ms" there reads 0.0098 %); the aim
// is under 1 %.
#include "bench_ratio.h"

#include "cpa.h"
#include "tracker.h"

#include <cmath>
#include <random>
#include <span>
#include <vector>

namespace {

constexpr int kTargets = kMaxTrackNumber;
constexpr int kClutter = 1300;
constexpr int kScans = 400;  // scenes repeat after this many scans
constexpr double kPeriod = 2.5;

struct Scene {
    std::vector<std::vector<Plot>> scans;
    std::vector<OwnShipState> own;
    std::vector<Plot> large;  // each scan's echoes too large for plots
};

// Clutter plots in the ring 1.5 .. 2.6 nm round own ship, new each scan.
std::vector<Plot> clutter(int scan)
{
    std::mt19937 rng(static_cast<unsigned>(scan));
    std::uniform_real_distribution<double> range(1.5 * kMetresPerNm, 2.6 * kMetresPerNm), bearing(0, 360),
        strength(3, 40);
    std::vector<Plot> plots;
    for (int i = 0; i < kClutter; ++i) {
        Plot p;
        p.rangeMetres = range(rng);
        p.bearingDeg = bearing(rng);
        p.seconds = scan * 2.5 + p.bearingDeg / 360 * 2.5;
        p.depthMetres = 60;
        p.widthDeg = 0.6;
        p.cells = 5;
        p.strength = strength(rng);
        plots.push_back(p);
    }
    return plots;
}

const Scene& scene(bool cluttered = false)
{
    static const Scene clear = [] {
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
    static const Scene noisy = [] {
        Scene s = clear;
        // Twenty stretches of coast, 2 km deep and 15 degrees wide, 8 nm out.
        for (int i = 0; i < 20; ++i)
            s.large.push_back({8 * kMetresPerNm, i * 18.0, 0, 2000, 15, 5000, 50000});
        for (int k = 0; k < kScans; ++k) {
            const std::vector<Plot> more = clutter(k);
            s.scans[k].insert(s.scans[k].end(), more.begin(), more.end());
        }
        return s;
    }();
    return cluttered ? noisy : clear;
}

Tracker freshTracker(bool cluttered = false)
{
    const Scene& s = scene(cluttered);
    Tracker tracker;
    if (cluttered) {
        const GuardZone all{0.5, 12, 0, 0};
        tracker.setGuardZones(std::span(&all, 1));
        // Land north of 10 km north of the start: asked of every plot that
        // passes the other gates.
        tracker.setBarred([](EastNorth p) { return p.north > 10000; });
    }
    tracker.update(s.own[0], s.scans[0]);
    for (const Plot& p : s.scans[0])
        tracker.acquire(p.rangeMetres, p.bearingDeg);
    return tracker;
}

void trackOneScan(benchmark::State& state, bool cluttered)
{
    const Scene& s = scene(cluttered);
    Tracker tracker = freshTracker(cluttered);
    int k = 1;
    size_t reported = 0;
    for (auto _ : state) {
        if (k == kScans) {
            state.PauseTiming();
            tracker = freshTracker(cluttered);
            k = 1;
            state.ResumeTiming();
        }
        tracker.update(s.own[k], s.scans[k], s.large);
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

void BM_TrackOneScan(benchmark::State& state) { trackOneScan(state, false); }
void BM_TrackOneScanInClutter(benchmark::State& state) { trackOneScan(state, true); }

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
BENCH_PAIR_EACH(BM_TrackOneScanInClutter, BM_PlotsToEastNorth, benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv);
}
