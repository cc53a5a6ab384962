// How far a fuzz run got, for the long campaign: each target counts the calls
// it makes into the code under test (kernel calls, map files, palette files,
// command lines), and the process prints the count at exit when
// TARNSCOPE_FUZZ_COUNT is set:  "tarnscope-fuzz calls: N".
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>

struct FuzzCallCount {
    uint64_t calls = 0;
    ~FuzzCallCount()
    {
        if (std::getenv("TARNSCOPE_FUZZ_COUNT"))
            std::fprintf(stderr, "tarnscope-fuzz calls: %llu\n", static_cast<unsigned long long>(calls));
    }
};

// One per process; libFuzzer ends a bounded run with exit(), which runs this
// destructor.
inline FuzzCallCount fuzzCalls;
