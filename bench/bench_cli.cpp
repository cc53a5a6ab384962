// The command line as a user runs it, whole process included:
//   --render 1810 (ten sweeps) against the 18.1 s the window takes for them;
//   --record 181 (one sweep) against its aims of 1 s and 2 MB;
//   --render 0 alone, the start-up that every run pays.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path& scratch()
{
    static const fs::path dir = [] {
        char name[] = "/tmp/bench_cli.XXXXXX";
        return fs::path(mkdtemp(name));
    }();
    return dir;
}

// Runs the program to its end; false when it fails.
bool runTarnscope(const std::vector<std::string>& options)
{
    std::vector<std::string> args = {TARNSCOPE_EXE, "--map", TARNSCOPE_DATA_DIR "/e0.mp1",
                                     "--palette", TARNSCOPE_DATA_DIR "/fade2.pal"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void runCase(benchmark::State& state, const std::string& mode, int ticks, const char* file)
{
    const std::string output = (scratch() / file).string();
    for (auto _ : state)
        if (!runTarnscope({mode, std::to_string(ticks), "--output", output}))
            state.SkipWithError("the program failed");
    state.counters["bytes"] = static_cast<double>(fs::file_size(output));
}

void BM_Startup(benchmark::State& s) { runCase(s, "--render", 0, "start.png"); }
void BM_Render1810(benchmark::State& s) { runCase(s, "--render", 1810, "ten.png"); }
void BM_Record181(benchmark::State& s) { runCase(s, "--record", 181, "one.gif"); }
BENCHMARK(BM_Startup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Render1810)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BM_Record181)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

class Collecting : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / 1e3;
                auto bytes = run.counters.find("bytes");
                if (bytes != run.counters.end())
                    size[run.benchmark_name()] = bytes->second;
            }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds, size;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& t = reporter.seconds;
    if (t.count("BM_Render1810/iterations:10/real_time"))
        std::printf("\n--render 1810: %.1f ms against 18.1 s in the window: %.0fx real time "
                    "(aim 200x); start-up %.1f ms of it\n",
                    t.at("BM_Render1810/iterations:10/real_time") * 1e3,
                    18.1 / t.at("BM_Render1810/iterations:10/real_time"),
                    t.count("BM_Startup/iterations:10/real_time")
                        ? t.at("BM_Startup/iterations:10/real_time") * 1e3
                        : 0.0);
    if (t.count("BM_Record181/iterations:10/real_time"))
        std::printf("--record 181:  %.1f ms (%.2f of the 1 s aim), %.0f kB (%.2f of the 2 MB aim)\n",
                    t.at("BM_Record181/iterations:10/real_time") * 1e3,
                    t.at("BM_Record181/iterations:10/real_time") / 1.0,
                    reporter.size["BM_Record181/iterations:10/real_time"] / 1e3,
                    reporter.size["BM_Record181/iterations:10/real_time"] / 2e6);
    fs::remove_all(scratch());
    benchmark::Shutdown();
    return 0;
}
