// Gain, sea and rain as the operator meets them: a whole turn of the beam's
// video through the receiver (receiver.h) with the controls set on the
// sweep. Lowering the gain takes the noise away before a ship; the sea
// control clears the sea returns and keeps a ship among them; the rain
// control thins a rain cell and keeps a strong echo inside it.
#include "controls.h"
#include "raster.h"
#include "scene.h"
#include "sweep.h"

#include "scenario_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

const GeoPoint kRadar{50.95, 1.45};

Scenario scenario(double rangeNm, int seaState)
{
    Scenario s;
    s.radar.latitude = kRadar.latitude;
    s.radar.longitude = kRadar.longitude;
    s.radar.rangeNm = rangeNm;
    s.radar.ringsNm = rangeNm / 4;
    s.coast.kind = CoastKind::None;
    s.clutter.seaState = seaState;
    return s;
}

void addShip(Scenario& s, double bearing, double nm, double lengthM = 150)
{
    TargetSettings t;
    const GeoPoint at = direct(kRadar, bearing, nm * kMetresPerNm);
    t.latitude = at.latitude;
    t.longitude = at.longitude;
    t.lengthM = lengthM;
    s.targets.push_back(t);
}

// The echo page after one whole turn of the beam with these controls: the
// video of every spoke.
struct Turn {
    Page echo, display;
    std::unique_ptr<ScenarioSweep> sweep;
    Turn(const Scenario& s, const OperatorControls& controls)
        : sweep(std::make_unique<ScenarioSweep>(std::make_unique<Scene>(s)))
    {
        sweep->setControls(echo.rows, controls);
        sweep->start(echo.rows);
        for (int n = 0; n < 260; ++n)
            sweep->tick(echo.rows, display.rows);
    }
};

struct Counts {
    int other = 0, ship = 0;
};
// Lit pixels on the ships (within 4 pixels of a ship's block) and elsewhere.
Counts count(const Turn& turn)
{
    Counts c;
    const Scene& scene = turn.sweep->scene();
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            if (turn.echo.at(x, y) == 0)
                continue;
            bool onShip = false;
            for (size_t i = 0; i < scene.scenario().targets.size(); ++i) {
                const Scene::Echo& e = scene.echo(i);
                onShip = onShip || (e.shown && x >= e.x0 - 4 && x < e.x0 + e.size + 4 && y >= e.y0 - 4 &&
                                    y < e.y0 + e.size + 4);
            }
            ++(onShip ? c.ship : c.other);
        }
    return c;
}

}  // namespace

TEST(Controls, LoweringTheGainTakesTheNoiseBeforeTheShips)
{
    Scenario s = scenario(12, 0);
    addShip(s, 45, 8);
    addShip(s, 200, 10);
    const Counts full = count(Turn(s, {50, 0, 0}));
    ASSERT_GT(full.ship, 4);
    int before = 1 << 30;
    for (int gain = 100; gain >= 0; gain -= 10) {
        SCOPED_TRACE(gain);
        const Counts c = count(Turn(s, {gain, 0, 0}));
        // Noise goes with every step down, and all of it before a ship.
        EXPECT_LE(c.other, before);
        if (c.ship < full.ship / 2) {
            EXPECT_EQ(c.other, 0) << "a ship lost before the noise";
        }
        before = c.other;
        if (gain == 100) {
            EXPECT_GT(c.other, 50000) << "the receiver's noise speckles the display";
        }
        if (gain == 50) {
            EXPECT_LT(c.other, 60) << "false alarms, 1 in 10,000 cells";
        }
    }
}

TEST(Controls, SeaClearsTheSeaReturnsAndKeepsAShipAmongThem)
{
    Scenario s = scenario(3, 4);
    addShip(s, 120, 0.6);  // well inside the sea returns
    addShip(s, 300, 2.5);
    const Counts off = count(Turn(s, {50, 0, 0}));
    const Counts half = count(Turn(s, {50, 50, 0}));
    const Counts full = count(Turn(s, {50, 100, 0}));
    EXPECT_GT(off.other, 5000);
    EXPECT_LT(half.other, off.other);
    EXPECT_LT(full.other, off.other / 10);
    EXPECT_GT(full.ship, 3);
}

TEST(Controls, RainThinsARainCellAndKeepsAStrongEchoInIt)
{
    Scenario s = scenario(12, 0);
    RainSettings rain;
    const GeoPoint cell = direct(kRadar, 90, 6 * kMetresPerNm);
    rain.latitude = cell.latitude;
    rain.longitude = cell.longitude;
    rain.radiusNm = 2.5;
    rain.rateMmH = 25;
    s.rain.push_back(rain);
    addShip(s, 90, 6, 200);
    const Counts off = count(Turn(s, {50, 0, 0}));
    const Counts full = count(Turn(s, {50, 0, 100}));
    ASSERT_GT(off.other, 300);
    EXPECT_LT(full.other, off.other / 4);
    EXPECT_GT(full.ship, 0);
}

TEST(Controls, ValuesStayWithinTheirRange)
{
    EXPECT_EQ(StepControl(98, 5), 100);
    EXPECT_EQ(StepControl(3, -5), 0);
    EXPECT_EQ(StepControl(50, 5), 55);
}
