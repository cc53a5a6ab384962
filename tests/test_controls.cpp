// Gain, sea and rain: with the defaults the beam reveals exactly what the
// plain sector copy did; lowering the gain takes noise away before a ship;
// the sea control clears the sea returns and keeps a ship among them; the
// rain control thins a rain cell and keeps a small strong echo.
#include "controls.h"
#include "raster.h"
#include "scene.h"
#include "sweep.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct Page {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(400 * 400, 0);
    RowTable rows{bytes.data(), 400, 400};
    uint8_t at(int x, int y) const { return bytes[size_t(y) * 400 + x]; }
};

const GeoPoint kRadar{50.95, 1.45};

GeoPoint direct(double bearing, double nm)
{
    GeoPoint p{};
    GeographicLib::Geodesic::WGS84().Direct(kRadar.latitude, kRadar.longitude, bearing,
                                            nm * kMetresPerNm, p.latitude, p.longitude);
    return p;
}

Scenario scenario(double seaClutter, double noise)
{
    Scenario s;
    s.radar.latitude = kRadar.latitude;
    s.radar.longitude = kRadar.longitude;
    s.radar.rangeNm = 12;
    s.radar.ringsNm = 3;
    s.coast.kind = CoastKind::None;
    s.clutter.sea = seaClutter;
    s.clutter.seaExtentNm = 3;
    s.clutter.noise = noise;
    return s;
}

void addShip(Scenario& s, double bearing, double nm, double lengthM = 150)
{
    TargetSpec t;
    const GeoPoint at = direct(bearing, nm);
    t.latitude = at.latitude;
    t.longitude = at.longitude;
    t.lengthM = lengthM;
    s.targets.push_back(t);
}

// The world drawn into an echo page, with its first turn's clutter.
struct Drawn {
    Page echo;
    std::unique_ptr<ScenarioSweep> sweep;
    explicit Drawn(const Scenario& s)
        : sweep(std::make_unique<ScenarioSweep>(std::make_unique<Scene>(s, std::vector<GeoLine>{})))
    {
        sweep->start(echo.rows);
    }
};

// The whole disc revealed in four quarter sectors through the controls.
Page reveal(const Page& echo, const OperatorControls& c, double seaReachPixels)
{
    std::vector<uint8_t> table;
    FillThresholds(table, c, seaReachPixels);
    Page display;
    const int32_t rays[5][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    for (int q = 0; q < 4; ++q)
        CopySectorThresholds(echo.rows, display.rows, 200, 200, 200, rays[q][0], rays[q][1],
                             rays[q + 1][0], rays[q + 1][1], table.data(), kThresholdEntries,
                             RainMargin(c.rain));
    return display;
}

struct Counts {
    int clutter = 0, ship = 0;
};
Counts count(const Page& page)
{
    Counts c;
    for (uint8_t p : page.bytes) {
        if (p != 0 && (p >> 5) == kClutterClass)
            ++c.clutter;
        if (p == kSceneTargetCode)
            ++c.ship;
    }
    return c;
}

}  // namespace

TEST(Controls, DefaultsRevealWhatThePlainCopyDid)
{
    // A busy page: sea returns, rain, noise and ships. Beam ticks of every
    // size round a whole turn, through the controls' defaults and through
    // the plain sector copy, leave the same display.
    Scenario s = scenario(0.8, 0.5);
    RainSpec rain;
    const GeoPoint cell = direct(60, 6);
    rain.latitude = cell.latitude;
    rain.longitude = cell.longitude;
    rain.radiusNm = 2;
    rain.intensity = 0.9;
    s.rain.push_back(rain);
    for (int i = 0; i < 12; ++i)
        addShip(s, i * 30, 1 + i * 0.9);
    Drawn world(s);
    std::vector<uint8_t> table;
    FillThresholds(table, OperatorControls{}, 100);
    Page plain, controlled;
    for (uint64_t angle = 0, step = 1 << 20; angle < (1ull << 32); angle += step, step = step * 3 % (1 << 27) + 4096) {
        int32_t ux, uy, vx, vy;
        SectorRay(uint32_t(angle), &ux, &uy);
        SectorRay(uint32_t(std::min<uint64_t>(angle + step, (1ull << 32) - 1)), &vx, &vy);
        CopySector(world.echo.rows, plain.rows, 200, 200, 200, ux, uy, vx, vy);
        CopySectorThresholds(world.echo.rows, controlled.rows, 200, 200, 200, ux, uy, vx, vy,
                             table.data(), kThresholdEntries, RainMargin(0));
    }
    EXPECT_GT(count(plain).clutter, 1000);
    EXPECT_EQ(controlled.bytes, plain.bytes);
}

TEST(Controls, LoweringTheGainTakesTheNoiseBeforeTheShips)
{
    Scenario s = scenario(0, 1);
    addShip(s, 45, 8);
    addShip(s, 200, 10);
    Drawn world(s);
    const int allShip = count(world.echo).ship;
    ASSERT_GT(allShip, 0);
    int gainWithoutNoise = -1;
    for (int gain = 50; gain >= 0; --gain) {
        SCOPED_TRACE(gain);
        const Counts c = count(reveal(world.echo, {gain, 0, 0}, 0));
        if (c.ship < allShip) {
            EXPECT_EQ(c.clutter, 0) << "a ship lost before the noise";
        }
        if (c.clutter == 0 && gainWithoutNoise < 0)
            gainWithoutNoise = gain;
    }
    EXPECT_GT(gainWithoutNoise, 0) << "no gain shows the ships without the noise";
    EXPECT_GT(count(reveal(world.echo, {50, 0, 0}, 0)).clutter, 1000);
    EXPECT_EQ(count(reveal(world.echo, {0, 0, 0}, 0)).ship, 0);

    // Above the default the receiver's own faint noise comes up, more the
    // higher the gain; back at the default it is gone again.
    const int atDefault = count(reveal(world.echo, {50, 0, 0}, 0)).clutter;
    int before = atDefault;
    for (int gain : {70, 100}) {
        world.sweep->setControls(world.echo.rows, {gain, 0, 0});
        const int now = count(reveal(world.echo, {gain, 0, 0}, 0)).clutter;
        EXPECT_GT(now, before + 500) << gain;
        before = now;
    }
    world.sweep->setControls(world.echo.rows, {50, 0, 0});
    EXPECT_EQ(count(reveal(world.echo, {50, 0, 0}, 0)).clutter, atDefault);
}

TEST(Controls, SeaClearsTheSeaReturnsAndKeepsAShipAmongThem)
{
    Scenario s = scenario(1, 0);
    addShip(s, 120, 1.2);  // well inside the 3 nm of sea returns
    addShip(s, 300, 9);
    Drawn world(s);
    const double reach = kSeaReachPerExtent * 3 * 200 / 12;
    const int allShip = count(world.echo).ship;
    const Counts off = count(reveal(world.echo, {50, 0, 0}, reach));
    EXPECT_GT(off.clutter, 500);
    EXPECT_EQ(off.ship, allShip);
    // Half way, the returns thin out from the centre outward.
    const Counts half = count(reveal(world.echo, {50, 50, 0}, reach));
    EXPECT_LT(half.clutter, off.clutter);
    const Counts full = count(reveal(world.echo, {50, 100, 0}, reach));
    EXPECT_EQ(full.clutter, 0);
    EXPECT_EQ(full.ship, allShip);
}

TEST(Controls, RainThinsARainCellAndKeepsASmallStrongEcho)
{
    Scenario s = scenario(0, 0);
    RainSpec rain;
    const GeoPoint cell = direct(90, 6);
    rain.latitude = cell.latitude;
    rain.longitude = cell.longitude;
    rain.radiusNm = 2.5;
    rain.intensity = 1;
    s.rain.push_back(rain);
    addShip(s, 90, 6, 100);  // inside the cell: a block of 2 x 2 pixels
    Drawn world(s);
    const Counts off = count(reveal(world.echo, {50, 0, 0}, 0));
    const Counts full = count(reveal(world.echo, {50, 0, 100}, 0));
    ASSERT_GT(off.clutter, 300);
    EXPECT_LT(full.clutter, off.clutter / 4);
    EXPECT_GT(full.ship, 0);
    EXPECT_EQ(off.ship, count(world.echo).ship);
}

TEST(Controls, ValuesStayWithinTheirRange)
{
    EXPECT_EQ(StepControl(98, 5), 100);
    EXPECT_EQ(StepControl(3, -5), 0);
    EXPECT_EQ(GainThreshold(50), 1);
    EXPECT_EQ(GainThreshold(100), 1);
    EXPECT_EQ(GainThreshold(0), 32);
    for (int g = 1; g <= 100; ++g)
        EXPECT_LE(GainThreshold(g), GainThreshold(g - 1));
    EXPECT_EQ(RainMargin(0), 0);
    EXPECT_EQ(RainMargin(100), 11);
    EXPECT_EQ(SeaAddition(100, 0, 50), 30);
    EXPECT_EQ(SeaAddition(100, 50, 50), 0);
    EXPECT_EQ(SeaAddition(0, 0, 50), 0);
}
