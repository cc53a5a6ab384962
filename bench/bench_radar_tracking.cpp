// Target tracking inside the running sweep: one full turn of the beam (256
// ticks of a 2.56 s turn, the video of 2048 spokes computed and revealed)
// over 100 ships, with the tracker taking every spoke (plot extraction, the
// scan's update of 100 tracks), against the same turn without it. The ratio
// less 1 is the share of a scan's time the tracking costs.
#include "bench_ratio.h"

#include "radar_tracking.h"
#include "raster.h"
#include "scene.h"
#include "sweep.h"
#include "world.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

Scenario hundredShips()
{
    std::string text = "[radar]\nlatitude = 50\nlongitude = -20\nrange_nm = 12\n[coast]\nmap = \"none\"\n";
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 10; ++col) {
            const double e = (col - 4.5) * 1.1, n = (row - 4.5) * 1.1;
            double lat = 0, lon = 0;
            GeographicLib::Geodesic::WGS84().Direct(50, -20, std::atan2(e, n) * 180 / M_PI, std::hypot(e, n) * 1852,
                                                    lat, lon);
            char t[256];
            std::snprintf(t, sizeof t,
                          "[[target]]\nlatitude = %.9f\nlongitude = %.9f\ncourse = %d\nspeed_kn = %d\n"
                          "type = \"ship_5000gt\"\nacquire = true\n",
                          lat, lon, (row * 37 + col * 53) % 360, 5 + (row + col) % 10);
            text += t;
        }
    return ParseScenario(text, "hundred.toml");
}

struct Pages {
    std::vector<uint8_t> echo = std::vector<uint8_t>(400 * 400, 0), display = std::vector<uint8_t>(400 * 400, 0);
    RowTable echoRows{echo.data(), 400, 400}, displayRows{display.data(), 400, 400};
};

// The sweep run for a minute first, so that every ship is tracked, then a
// turn at a time.
void runTurns(benchmark::State& state, bool tracking)
{
    Pages pages;
    ScenarioSweep sweep(std::make_unique<Scene>(hundredShips()));
    std::unique_ptr<ScenarioTracking> tracker;
    if (tracking) {
        tracker = std::make_unique<ScenarioTracking>(sweep.scene().world());
        ScenarioTracking* t = tracker.get();
        sweep.setSpokeSink([t](const SpokeVideo& s) {
            t->addSpoke(s.index, s.spokesPerTurn, s.cells, s.cellMetres, s.seconds, s.radar);
        });
    }
    sweep.start(pages.echoRows);
    for (int i = 0; i < 6000; ++i)
        sweep.tick(pages.echoRows, pages.displayRows);
    for (auto _ : state)
        for (int i = 0; i < 256; ++i)
            sweep.tick(pages.echoRows, pages.displayRows);
    if (tracker)
        state.counters["tracks"] = static_cast<double>(tracker->tracker().tracks().size());
}

void BM_TurnWithTracking(benchmark::State& state) { runTurns(state, true); }
void BM_TurnWithoutTracking(benchmark::State& state) { runTurns(state, false); }

}  // namespace

BENCH_PAIR_EACH(BM_TurnWithTracking, BM_TurnWithoutTracking, benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::runWithRatios(argc, argv);
}
