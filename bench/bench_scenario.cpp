// Scenarios against their aims, each figure from this run:
//   start-up with the Dover Strait scenario (shorelines read from GSHHG and
//   projected) against the designed start-up, whole process, --render 0;
//   one beam tick with 1000 moving ships, and one with clutter, rain and
//   noise, as shares of the 10 ms a tick has;
//   peak resident memory of the two start-ups.
#include "raster.h"
#include "scene.h"
#include "sweep.h"

#include "bench_ratio.h"

#include <benchmark/benchmark.h>

#include <GeographicLib/Geodesic.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const std::string kDover = TARNSCOPE_DATA_DIR "/scenarios/dover-strait.toml";

// Made at the first call and the same directory from then on; main removes it at the end. mkdtemp
// writes the chosen name over the X's, hence the writable array.
const fs::path& scratch()
{
    static const fs::path dir = [] {
        char name[] = "/tmp/bench_scenario.XXXXXX";
        return fs::path(mkdtemp(name));
    }();
    return dir;
}

// Runs the program to its end; the peak resident memory of the run in kB,
// or -1 when it failed.
long runTarnscope(std::vector<std::string> args)
{
    // args is a copy, so the caller's list does not grow from run to run. The program's path goes
    // first and serves both as argv[0] and as the file to spawn.
    args.insert(args.begin(), {TARNSCOPE_EXE, "--palette", TARNSCOPE_DATA_DIR "/fade2.pal"});
    // These point into the strings of args, which must stay unchanged until the spawn; the list
    // has to end in a null.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    struct rusage usage {};
    // Waits for this child and takes its usage alone; RUSAGE_CHILDREN would give the largest of
    // the children so far. An end by signal or with a non-zero status counts as failure.
    wait4(pid, &status, 0, &usage);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? usage.ru_maxrss : -1;
}

std::map<std::string, long> peakKb;

void startup(benchmark::State& state, std::vector<std::string> args, const char* name)
{
    args.insert(args.end(), {"--render", "0", "--output", (scratch() / "start.png").string()});
    long peak = 0;
    for (auto _ : state) {
        // Each pass replaces the figure, so the one kept is the last pass's.
        peak = runTarnscope(args);
        if (peak < 0)
            state.SkipWithError("the program failed");
    }
    peakKb[name] = peak;
}

void BM_StartupDesigned(benchmark::State& s)
{
    startup(s, {"--map", TARNSCOPE_DATA_DIR "/e0.mp1"}, "designed");
}
void BM_StartupDover(benchmark::State& s) { startup(s, {"--scenario", kDover}, "dover"); }
// The work is in a child process, so real time is measured; this process's CPU time would miss it.
// The fixed count and the real time both become part of the reported name, which main looks up.
BENCHMARK(BM_StartupDesigned)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_StartupDover)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The vectors stand before the tables because members are initialised in the order declared, and
// the tables take the vectors' addresses.
struct Pages {
    std::vector<uint8_t> echoBytes = std::vector<uint8_t>(400 * 400, 0);
    std::vector<uint8_t> displayBytes = std::vector<uint8_t>(400 * 400, 0);
    RowTable echo{echoBytes.data(), 400, 400};
    RowTable display{displayBytes.data(), 400, 400};
};

// Ticks of a sweep, the first turn run before timing so the display is full.
void runTicks(benchmark::State& state, std::unique_ptr<Scene> scene)
{
    Pages pages;
    ScenarioSweep sweep(std::move(scene));
    sweep.start(pages.echo);
    for (int n = 0; n < 256; ++n)
        sweep.tick(pages.echo, pages.display);
    for (auto _ : state)
        benchmark::DoNotOptimize(sweep.tick(pages.echo, pages.display));
}

void BM_TickThousandShips(benchmark::State& state)
{
    Scenario s;
    s.radar.latitude = 51.03;
    s.radar.longitude = 1.45;
    s.coast.kind = CoastKind::None;
    std::mt19937 random(1);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int i = 0; i < 1000; ++i) {
        TargetSettings t;
        // Bearing in degrees and distance in metres from the radar. Distance is drawn evenly, not
        // area, so the ships crowd inwards: about half lie within 6 nm, a quarter of the 12 nm
        // disc.
        GeographicLib::Geodesic::WGS84().Direct(51.03, 1.45, 360 * unit(random),
                                                12 * kMetresPerNm * unit(random), t.latitude,
                                                t.longitude);
        t.course = 360 * unit(random);
        t.speedKn = 5 + 25 * unit(random);
        t.lengthM = 20 + 300 * unit(random);
        s.targets.push_back(t);
    }
    runTicks(state, std::make_unique<Scene>(s));
}

void BM_TickDoverWithClutter(benchmark::State& state)
{
    const Scenario s = ReadScenarioFile(kDover);
    // The file is read and the scene built before the timed loop, so neither counts towards a
    // tick.
    runTicks(state, std::make_unique<Scene>(s));
}

// The plain baseline the ticks stand beside: copying the display page once.
void BM_CopyPage(benchmark::State& state)
{
    Pages pages;
    for (auto _ : state) {
        std::copy(pages.echoBytes.begin(), pages.echoBytes.end(), pages.displayBytes.begin());
        benchmark::DoNotOptimize(pages.displayBytes.data());
    }
}
BENCHMARK(BM_TickThousandShips)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TickDoverWithClutter)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyPage)->Unit(benchmark::kMicrosecond);


}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::MillisecondsReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.ms;
    // Must match the settings at registration: with another iteration count the lookup would find
    // nothing and the start-up line would be left out without notice.
    const std::string designed = "BM_StartupDesigned/iterations:10/real_time";
    const std::string dover = "BM_StartupDover/iterations:10/real_time";
    std::printf("\n");
    if (t.count(designed) && t.count(dover))
        std::printf("start-up, Dover Strait against designed: %.1f ms against %.1f ms: "
                    "ratio %.2f, %.1f ms more (aim at most 50 ms more)\n",
                    t.at(dover), t.at(designed), t.at(dover) / t.at(designed),
                    t.at(dover) - t.at(designed));
    if (peakKb.count("designed") && peakKb.count("dover"))
        std::printf("peak memory, Dover Strait against designed: %.1f MB against %.1f MB: "
                    "ratio %.2f (aim under 60 MB)\n",
                    peakKb["dover"] / 1024.0, peakKb["designed"] / 1024.0,
                    double(peakKb["dover"]) / peakKb["designed"]);
    // The reporter has turned the times into ms: 0.25 ms would print as 2.5 % of a tick. When a
    // filter leaves out the page copy, the last factor prints as 0.0.
    for (const char* name : {"BM_TickThousandShips", "BM_TickDoverWithClutter"})
        if (t.count(name))
            std::printf("%-26s %.4f ms a tick: %.3f %% of its 10 ms; %.1fx a page copy "
                        "(aims: 1000 ships under 5 %%, clutter under 1 %%)\n",
                        name, t.at(name), t.at(name) / 10 * 100,
                        t.count("BM_CopyPage") ? t.at(name) / t.at("BM_CopyPage") : 0.0);
    // Comes after the last run that writes there. If no start-up ran, this call makes the
    // directory and then deletes it.
    fs::remove_all(scratch());
    benchmark::Shutdown();
    return 0;
}
