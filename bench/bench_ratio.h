// The pairs of the benchmark programs: each kernel is registered together
// with the plain baseline it is held against, once, and a main that runs
// every benchmark and then prints each pair's time ratio from the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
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

// Registers a benchmark under its name unless an earlier pair already did;
// returns it, or null when it was there before.
inline benchmark::internal::Benchmark* registerOnce(const char* name, Function function)
{
    static std::set<std::string> registered;
    if (!registered.insert(name).second)
        return nullptr;
    return benchmark::RegisterBenchmark(name, function);
}

// Registers kernel, once per argument in args (or once without one), and
// baseline, each in the given time unit, and holds every run of the kernel
// against the baseline. Used through BENCH_PAIR and BENCH_PAIR_EACH, so a
// name cannot be mistyped apart from its function.
inline bool registerPairs(const char* kernelName, Function kernel, const char* baselineName,
                          Function baseline, benchmark::TimeUnit unit,
                          std::initializer_list<int64_t> args)
{
    if (auto* b = registerOnce(kernelName, kernel)) {
        for (int64_t a : args)
            b->Arg(a);
        b->Unit(unit);
    }
    if (auto* b = registerOnce(baselineName, baseline))
        b->Unit(unit);
    if (args.size() == 0)
        ratioPairs().push_back({kernelName, baselineName});
    for (int64_t a : args)
        ratioPairs().push_back({std::string(kernelName) + "/" + std::to_string(a), baselineName});
    return true;
}

#define BENCH_PAIR_NAME2(line) benchPair##line
#define BENCH_PAIR_NAME(line) BENCH_PAIR_NAME2(line)
// A kernel and its baseline.
#define BENCH_PAIR(kernel, baseline)                                                     \
    [[maybe_unused]] static const bool BENCH_PAIR_NAME(__LINE__) = ::bench::registerPairs( \
        #kernel, kernel, #baseline, baseline, ::benchmark::kNanosecond, {})
// A kernel run once per argument, every run held against the one baseline.
#define BENCH_PAIR_EACH(kernel, baseline, unit, ...)                                     \
    [[maybe_unused]] static const bool BENCH_PAIR_NAME(__LINE__) = ::bench::registerPairs( \
        #kernel, kernel, #baseline, baseline, unit, {__VA_ARGS__})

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

// Keeps each run's real time in milliseconds, by benchmark name, for figures
// that hold a time against an aim.
class MillisecondsReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                ms[run.benchmark_name()] = run.GetAdjustedRealTime() *
                                           (run.time_unit == benchmark::kMicrosecond ? 1e-3
                                            : run.time_unit == benchmark::kNanosecond ? 1e-6
                                                                                      : 1.0);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ms;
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
