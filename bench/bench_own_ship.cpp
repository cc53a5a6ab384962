// Own ship under way, against its aims, each figure from this run:
//   projecting the echo page again from a new position (the Dover Strait's
//   shorelines at 12 nm, 100 targets, its clutter): aim under 2 ms, printed
//   as a ratio to the aim and to clearing the page alone;
//   a minute of sailing at 20 knots (6000 ticks at time factor 1, 12 nm)
//   against the same minute at anchor, both with the heading line: the
//   extra work as a share of the minute, aim under 2 %, and the
//   reprojections' share of the ticks' own work;
//   the rare reprojection that must read the world's shorelines again.
#include "raster.h"
#include "scene.h"
#include "sweep.h"

#include <benchmark/benchmark.h>

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const std::string kDover = TARNSCOPE_DATA_DIR "/scenarios/dover-strait.toml";
constexpr double kKnot = kMetresPerNm / 3600;

struct Pages {
    std::vector<uint8_t> echoBytes = std::vector<uint8_t>(400 * 400, 0);
    std::vector<uint8_t> displayBytes = std::vector<uint8_t>(400 * 400, 0);
    RowTable echo{echoBytes.data(), 400, 400};
    RowTable display{displayBytes.data(), 400, 400};
};

// The Dover Strait scenario with 100 ships about the radar, own ship at
// speedKn on course 45.
Scenario dover(double speedKn)
{
    Scenario s = ReadScenarioFile(kDover);
    s.radar.speedKn = speedKn;
    s.radar.course = 45;
    s.radar.courseGiven = true;
    s.targets.clear();
    std::mt19937 random(1);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 100; ++i) {
        TargetSettings t;
        GeographicLib::Geodesic::WGS84().Direct(s.radar.latitude, s.radar.longitude, 360 * unit(random),
                                                12 * kMetresPerNm * unit(random), t.latitude, t.longitude);
        t.course = 360 * unit(random);
        t.speedKn = 5 + 20 * unit(random);
        t.lengthM = 20 + 300 * unit(random);
        s.targets.push_back(t);
    }
    return s;
}

std::unique_ptr<ScenarioSweep> startedSweep(const Scenario& s, Pages& pages)
{
    auto sweep = std::make_unique<ScenarioSweep>(std::make_unique<Scene>(s));
    sweep->start(pages.echo);
    return sweep;
}

// The page projected again from a position a pixel on, and back.
void BM_Reproject(benchmark::State& state)
{
    const Scenario s = dover(20);
    Pages pages;
    auto sweep = startedSweep(s, pages);
    const GeoPoint a{s.radar.latitude, s.radar.longitude};
    const GeoPoint b = sweep->scene().world().ownShipPosition(112 / (20 * kKnot));
    bool there = false;
    for (auto _ : state) {
        sweep->setView(pages.echo, there ? a : b, s.radar.rangeNm);
        there = !there;
        benchmark::DoNotOptimize(pages.echoBytes.data());
    }
}

// What every reprojection does first, as the plain baseline.
void BM_ClearPage(benchmark::State& state)
{
    Pages pages;
    for (auto _ : state) {
        for (int32_t y = 0; y < 400; ++y)
            HLine(pages.echo, 0, y, 399, 0);
        benchmark::DoNotOptimize(pages.echoBytes.data());
    }
}

// A minute of the display, 6000 ticks at time factor 1, under way at 20
// knots and at anchor, in turns; the least thread time of each, as the
// machine's other work only ever adds to it.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}
int64_t reprojectionsInAMinute = 0;
double minuteUnderWayMs = 1e300, minuteAtAnchorMs = 1e300;
void BM_MinuteOfSailing(benchmark::State& state)
{
    const Scenario underWay = dover(20), atAnchor = dover(0);
    for (auto _ : state)
        for (const Scenario* s : {&atAnchor, &underWay}) {
            Pages pages;
            auto sweep = startedSweep(*s, pages);
            const double start = cpuMs();
            for (int n = 0; n < 6000; ++n)
                benchmark::DoNotOptimize(sweep->tick(pages.echo, pages.display));
            const double ms = cpuMs() - start;
            if (s == &underWay) {
                minuteUnderWayMs = std::min(minuteUnderWayMs, ms);
                reprojectionsInAMinute = sweep->reprojections();
            } else {
                minuteAtAnchorMs = std::min(minuteAtAnchorMs, ms);
            }
        }
}

// A move far enough that the world's shorelines must be read again.
void BM_ReprojectReadingShorelines(benchmark::State& state)
{
    const Scenario s = dover(20);
    Pages pages;
    auto sweep = startedSweep(s, pages);
    const GeoPoint a{s.radar.latitude, s.radar.longitude};
    const GeoPoint b = sweep->scene().world().ownShipPosition(8 * kMetresPerNm / (20 * kKnot));
    bool there = false;
    for (auto _ : state) {
        sweep->setView(pages.echo, there ? a : b, s.radar.rangeNm);
        there = !there;
    }
}

BENCHMARK(BM_Reproject)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClearPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MinuteOfSailing)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_ReprojectReadingShorelines)->Unit(benchmark::kMillisecond)->Iterations(10);

class Collecting : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                const double perSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
                // Processor time: this machine's other work stretches the
                // real time, never the work done.
                ms[run.run_name.function_name] = run.GetAdjustedCPUTime() / perSecond * 1e3;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ms;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.ms;
    std::printf("\n");
    if (t.count("BM_Reproject") && t.count("BM_ClearPage"))
        std::printf("projecting the page again: %.3f ms of processor time: %.2f of the 2 ms aim; %.1fx clearing the page alone\n",
                    t.at("BM_Reproject"), t.at("BM_Reproject") / 2, t.at("BM_Reproject") / t.at("BM_ClearPage"));
    if (minuteUnderWayMs < 1e300) {
        const double extra = minuteUnderWayMs - minuteAtAnchorMs;
        std::printf("a minute at 20 kn against one at anchor (least thread time of 8): %.1f ms against "
                    "%.1f ms of tick work: ratio %.3f; %lld reprojections\n",
                    minuteUnderWayMs, minuteAtAnchorMs, minuteUnderWayMs / minuteAtAnchorMs,
                    static_cast<long long>(reprojectionsInAMinute));
        std::printf("following own ship: %.2f ms, %.4f %% of the minute (aim under 2 %%)\n", extra,
                    extra / 60000 * 100);
        if (t.count("BM_Reproject"))
            std::printf("reprojections alone: %.2f ms, %.4f %% of the minute, %.2f %% of the ticks' work\n",
                        reprojectionsInAMinute * t.at("BM_Reproject"),
                        reprojectionsInAMinute * t.at("BM_Reproject") / 60000 * 100,
                        reprojectionsInAMinute * t.at("BM_Reproject") / minuteUnderWayMs * 100);
    }
    if (t.count("BM_ReprojectReadingShorelines"))
        std::printf("a reprojection that reads the shorelines again (every 7 nm at 12 nm range): %.1f ms\n",
                    t.at("BM_ReprojectReadingShorelines"));
    benchmark::Shutdown();
    return 0;
}
