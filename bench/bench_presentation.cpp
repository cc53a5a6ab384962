// Head up while own ship turns: the picture is turned again (a new scan
// conversion) each time the turn moves the rim a pixel, at 30 degrees a
// minute about 1.7 times a second. A second of the Dover Strait's display
// (100 ticks at time factor 1, its shorelines, clutter and ships) turning
// head up, against the same second north up, in the same run; the ratio is
// the cost of following the heading.
#include "bench_ratio.h"
#include "presentation.h"
#include "raster.h"
#include "scene.h"
#include "sweep.h"

#include <memory>
#include <string>
#include <vector>

namespace {

const std::string kDover = TARNSCOPE_DATA_DIR "/scenarios/dover-strait.toml";

struct Display {
    std::vector<uint8_t> echoBytes = std::vector<uint8_t>(400 * 400, 0);
    std::vector<uint8_t> displayBytes = std::vector<uint8_t>(400 * 400, 0);
    RowTable echo{echoBytes.data(), 400, 400};
    RowTable display{displayBytes.data(), 400, 400};
    std::unique_ptr<ScenarioSweep> sweep;
    Presentation presentation;

    explicit Display(Orientation orientation)
    {
        Scenario s = ReadScenarioFile(kDover);
        s.radar.speedKn = 12;
        s.radar.course = 0;
        s.radar.courseGiven = true;
        s.radar.rateOfTurnDegMin = 30;
        s.radar.timeFactor = 1;
        // A long turn to starboard: 30 degrees a minute for six minutes.
        HelmOrder order;
        order.courseGiven = true;
        order.course = 180;
        s.orders = {order};
        sweep = std::make_unique<ScenarioSweep>(std::make_unique<Scene>(s));
        DisplaySettings settings;
        settings.orientation = orientation;
        presentation = Presentation(settings, sweep->scene().world().ownShipHelm());
        sweep->setFrameSource(
            [this](const World& w, const Projection& v, double) { return presentation.update(w, v); });
        sweep->start(echo);
        sweep->refreshFrame(echo);
    }
};

void turnSecond(benchmark::State& state, Orientation orientation)
{
    Display d(orientation);
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            d.sweep->tick(d.echo, d.display);
        benchmark::DoNotOptimize(d.displayBytes.data());
    }
    state.counters["frames"] = double(d.sweep->frameChanges());
}

void BM_HeadUpTurningSecond(benchmark::State& state) { turnSecond(state, Orientation::HeadUp); }
void BM_NorthUpTurningSecond(benchmark::State& state) { turnSecond(state, Orientation::NorthUp); }

}  // namespace

BENCH_PAIR_EACH(BM_HeadUpTurningSecond, BM_NorthUpTurningSecond, benchmark::kMillisecond);

int main(int argc, char** argv) { return bench::runWithRatios(argc, argv); }
