// Feeds arbitrary text to the scenario file's parser and to the GeoJSON
// map parser: the first byte chooses which (even: scenario, odd: map). Either
// gives a model or a ScenarioError of one line; anything else escaping, a
// crash, a hang or a sanitizer report is a fault.
#include "fuzz_count.h"
#include "scenario.h"
#include "shorelines.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool map = data[0] & 1;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    ++fuzzCalls.calls;
    try {
        if (map) {
            for (const GeoLine& line : ParseGeoJsonLines(text, "fuzz.geojson"))
                if (line.size() < 2)
                    std::abort();
        } else {
            const Scenario s = ParseScenario(text, "fuzz.toml");
            if (s.targets.size() > kMaxTargets || s.rain.size() > kMaxRainCells)
                std::abort();
        }
    } catch (const ScenarioError& e) {
        for (const char* c = e.what(); *c; ++c)
            if (*c == '\n') {
                std::fprintf(stderr, "a message of more than one line: %s\n", e.what());
                std::abort();
            }
    }
    return 0;
}
