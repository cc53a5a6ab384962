// The pairs of the benchmark programs: each kernel is registered together
// with the plain baseline it is held against, once, and a main that runs
// every benchmark and then prints each pair's time ratio from the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bench {

using Function = void (*)(benchmark::State&);

struct RatioPair {
    std::string kernel;    // benchmark name of the kernel
    std::string baseline;  // benchmark name of the baseline it is held against
};

inline std::vector<RatioPair>& ratioPairs()
{
    static std::vector<RatioPair> pairs;
    return pairs;
}

// Registers a benchmark under its name unless an earlier pair already did.
inline void registerOnce(const char* name, Function function)
{
    static std::set<std::string> registered;
    if (registered.insert(name).second)
        benchmark::RegisterBenchmark(name, function);
}

// Registers kernel and baseline and the pair of them; used through
// BENCH_PAIR, so a name cannot be mistyped apart from its function.
inline bool registerPair(const char* kernelName, Function kernel, const char* baselineName,
                         Function baseline)
{
    registerOnce(kernelName, kernel);
    registerOnce(baselineName, baseline);
    ratioPairs().push_back({kernelName, baselineName});
    return true;
}

#define BENCH_PAIR_NAME2(line) benchPair##line
#define BENCH_PAIR_NAME(line) BENCH_PAIR_NAME2(line)
#define BENCH_PAIR(kernel, baseline)                                       \
    [[maybe_unused]] static const bool BENCH_PAIR_NAME(__LINE__) =        \
        ::bench::registerPair(#kernel, kernel, #baseline, baseline)

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// Runs the benchmarks (a --benchmark_filter applies) and prints every pair;
// a pair of which a side did not run says so.
inline int runWithRatios(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-44s %-44s %10s %10s\n", "kernel", "baseline", "time ratio", "speed-up");
    for (const RatioPair& p : ratioPairs()) {
        const auto k = reporter.times.find(p.kernel);
        const auto b = reporter.times.find(p.baseline);
        if (k == reporter.times.end() || b == reporter.times.end() || k->second <= 0 ||
            b->second <= 0) {
            std::printf("%-44s %-44s %21s\n", p.kernel.c_str(), p.baseline.c_str(), "not run");
            continue;
        }
        std::printf("%-44s %-44s %10.3f %9.2fx\n", p.kernel.c_str(), p.baseline.c_str(),
                    k->second / b->second, b->second / k->second);
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
