// A main for the benchmark programs: runs every registered benchmark, then
// prints each kernel's time against the plain baseline measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct RatioPair {
    const char* kernel;    // benchmark name of the kernel
    const char* baseline;  // benchmark name of the baseline it is held against
};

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

inline int runWithRatios(int argc, char** argv, std::initializer_list<RatioPair> pairs)
{
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-44s %-44s %10s %10s\n", "kernel", "baseline", "time ratio", "speed-up");
    for (const RatioPair& p : pairs) {
        auto k = reporter.times.find(p.kernel);
        auto b = reporter.times.find(p.baseline);
        if (k == reporter.times.end() || b == reporter.times.end() || k->second <= 0)
            continue;
        std::printf("%-44s %-44s %10.3f %9.2fx\n", p.kernel, p.baseline, k->second / b->second,
                    b->second / k->second);
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
