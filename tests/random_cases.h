// Random test cases, each drawn from a seed of its own, so that a failing
// case can be replayed alone: its failure names the seed, and
//   TARNSCOPE_SEED=<seed> build/tests/test_x --gtest_filter=<test>
// runs that one case and no other.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <type_traits>

// Runs runCase(rng) for the seeds 0 .. count - 1 (or only TARNSCOPE_SEED),
// stopping at the first case that fails. A case that also takes the seed,
// runCase(rng, seed), can use it as its case number.
template <class RunCase>
void forEachSeed(uint32_t count, RunCase runCase)
{
    const char* only = std::getenv("TARNSCOPE_SEED");
    for (uint32_t seed = 0; seed < count; ++seed) {
        if (only != nullptr && *only != '\0' && std::stoul(only) != seed)
            continue;
        SCOPED_TRACE(testing::Message() << "seed " << seed << " (TARNSCOPE_SEED=" << seed
                                        << " replays this case alone)");
        std::mt19937 rng(seed);
        if constexpr (std::is_invocable_v<RunCase&, std::mt19937&, uint32_t>)
            runCase(rng, seed);
        else
            runCase(rng);
        if (testing::Test::HasFailure())
            return;
    }
}
