// The display's presentation held against geometry it was not written
// from: a bearing shown turned by the heading or the chosen course, the
// heading line on the drawn overlay, true motion's origin against the
// distance sailed on a straight course (the azimuthal equidistant projection
// keeps range and bearing from its centre exactly), its reset at 0.75 of the
// radius to 0.5 on the other side, an echo off-centre at its true range and
// bearing from own ship, the scan conversion of a turned, shifted page,
// islands of a map at known ranges and bearings (GeographicLib) on the far
// side of an off-centre display, and the ring's pulse growing from own ship
// to the farthest pixel of the disc.
#include "presentation.h"
#include "raster.h"
#include "scene.h"
#include "sweep.h"
#include "video.h"
#include "world.h"

#include "scenario_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr GeoPoint kStart{51.0, 1.5};

Scenario underWay(double course, double speedKn)
{
    Scenario s;
    s.radar.latitude = kStart.latitude;
    s.radar.longitude = kStart.longitude;
    s.radar.rangeNm = 3;
    s.radar.ringsGiven = true;
    s.radar.ringsNm = 0;  // no rings: the heading line alone crosses the disc inside
    s.radar.course = course;
    s.radar.courseGiven = true;
    s.radar.speedKn = speedKn;
    s.coast.kind = CoastKind::None;
    return s;
}

double screenBearing(PagePoint p, double ox, double oy)
{
    double b = std::atan2(p.x - ox, p.y - oy) * 180 / M_PI;
    return b < 0 ? b + 360 : b;
}

double angleOff(double a, double b) { return std::abs(std::remainder(a - b, 360.0)); }

// A sweep of the scenario drawn by a presentation of its [display].
struct PresentedSweep {
    ScenarioSweep sweep;
    Presentation presentation;
    Page echo, display;
    explicit PresentedSweep(const Scenario& s)
        : sweep(std::make_unique<Scene>(s)),
          presentation(s.display, sweep.scene().world().ownShipHelm())
    {
        sweep.setFrameSource(
            [this](const World& world, const Projection& view, double) { return presentation.update(world, view); });
        sweep.start(echo.rows);
        sweep.refreshFrame(echo.rows);
    }
    void tick() { sweep.tick(echo.rows, display.rows); }
};

// A GeoJSON map of square islands, removed again at the end.
class IslandMap {
public:
    IslandMap(const std::vector<GeoPoint>& centres, double halfSideM, double heightM)
        : path_(std::filesystem::temp_directory_path() /
                ("tarnscope-islands-" + std::to_string(::getpid()) + ".geojson"))
    {
        std::string text = R"({"type": "FeatureCollection", "features": [)";
        for (size_t i = 0; i < centres.size(); ++i) {
            const GeoPoint c = centres[i];
            const double dLat = halfSideM / 111000.0, dLon = dLat / std::cos(c.latitude * M_PI / 180);
            const auto corner = [&](double e, double n) {
                return "[" + std::to_string(c.longitude + e * dLon) + ", " + std::to_string(c.latitude + n * dLat) + "]";
            };
            text += std::string(i ? "," : "") + R"({"type": "Feature", "properties": {"height_m": )" +
                    std::to_string(heightM) + R"(}, "geometry": {"type": "Polygon", "coordinates": [[)" +
                    corner(-1, -1) + "," + corner(1, -1) + "," + corner(1, 1) + "," + corner(-1, 1) + "," +
                    corner(-1, -1) + "]]}}";
        }
        std::ofstream(path_, std::ios::binary) << text << "]}";
    }
    ~IslandMap() { std::filesystem::remove(path_); }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

}  // namespace

TEST(Presentation, ABearingShowsTurnedByTheHeadingOrTheChosenCourse)
{
    // Own ship heads 070; course up was chosen with 070 ordered. A point at
    // true bearing 200 then shows at 200 - rotation, and reads back true.
    const World world(underWay(70, 0));
    const struct {
        Orientation orientation;
        double screen;
    } cases[] = {{Orientation::NorthUp, 200}, {Orientation::CourseUp, 130}, {Orientation::HeadUp, 130}};
    for (const auto& c : cases) {
        DisplaySettings settings;
        settings.orientation = c.orientation;
        Presentation p(settings, world.ownShipHelm());
        const Projection view(kStart, 3);
        const ScreenFrame frame = p.update(world, view);
        const PagePoint at = ScreenPoint(frame, 3, {1.5, 200});
        EXPECT_NEAR(screenBearing(at, frame.originX, frame.originY), c.screen, 1e-9);
        EXPECT_NEAR(std::hypot(at.x - 200, at.y - 200), 100, 1e-9);
        const RangeBearing back = ScreenRangeBearing(frame, 3, at);
        EXPECT_NEAR(back.rangeNm, 1.5, 1e-9);
        EXPECT_NEAR(back.bearing, 200, 1e-9);
        // The frame the radar draws with agrees with the exact mapping.
        const PagePoint viaFrame = frame.toScreen(view.toPage(direct(kStart, 200, 1.5 * 1852)));
        EXPECT_NEAR(viaFrame.x, at.x, 1e-6);
        EXPECT_NEAR(viaFrame.y, at.y, 1e-6);
    }
}

TEST(Presentation, TheHeadingLineFollowsTheBowAfterAScriptedOrderInEveryOrientation)
{
    // From 000 ordered to 090 at 10 s, at 30 degrees a minute: at 220 s the
    // bow is on 090; the drawn heading line must point at 090 north up, at 090 in
    // course up chosen before the order (on 000), straight up head up.
    const struct {
        Orientation orientation;
        double screen;
    } cases[] = {{Orientation::NorthUp, 90}, {Orientation::CourseUp, 90}, {Orientation::HeadUp, 0}};
    for (const auto& c : cases) {
        Scenario s = underWay(0, 12);
        s.radar.timeFactor = 30;
        s.orders.push_back(courseOrder(10, 90));
        auto sweep = std::make_unique<ScenarioSweep>(std::make_unique<Scene>(s));
        DisplaySettings settings;
        settings.orientation = c.orientation;
        Presentation p(settings, sweep->scene().world().ownShipHelm());
        sweep->setFrameSource([&](const World& w, const Projection& v, double) { return p.update(w, v); });
        std::vector<uint8_t> echoBytes(400 * 400), displayBytes(400 * 400);
        const RowTable echo(echoBytes.data(), 400, 400), display(displayBytes.data(), 400, 400);
        sweep->start(echo);
        sweep->refreshFrame(echo);
        while (sweep->simulatedSeconds() < 220)
            sweep->tick(echo, display);
        // On course; the meridians it crosses turn its heading a little.
        const double heading = sweep->scene().world().ownShipHelm().heading;
        ASSERT_NEAR(heading, 90, 0.05);
        const double expected = c.orientation == Orientation::HeadUp ? 0 : heading - (c.screen - 90);
        std::fill(displayBytes.begin(), displayBytes.end(), 0);
        sweep->scene().drawOverlay(display);
        const ScreenFrame& f = sweep->frame();
        int seen = 0;
        for (int32_t y = 0; y < 400; ++y)
            for (int32_t x = 0; x < 400; ++x) {
                const double r = std::hypot(x - f.originX, y - f.originY);
                if (r < 100 || r > 140 || GetPixel(display, x, y) != kSceneOverlayCode)
                    continue;
                ++seen;
                EXPECT_LT(angleOff(screenBearing({double(x), double(y)}, f.originX, f.originY), expected), 1.0)
                    << "case " << int(c.orientation) << " pixel " << x << "," << y;
            }
        EXPECT_GE(seen, 40);
    }
}

TEST(Presentation, TrueMotionMovesTheOriginAlongTheTrackAndResetsAtThreeQuarters)
{
    // 20 kn due east on a 3 nm scale: 200 px is 3 nm, so the origin leaves
    // the centre at 20 / 3 x 200 px an hour and reaches 0.75 of the radius
    // (2.25 nm) after 405 s; then it is put 0.5 of the radius astern, to the
    // west.
    const World world(underWay(90, 20));
    DisplaySettings settings;
    settings.motion = MotionReference::True;
    Presentation p(settings, world.ownShipHelm());
    const double pxPerMetre = 200.0 / (3 * 1852);
    bool reset = false;
    for (int t = 0; t <= 500 && !reset; ++t) {
        p.update(world, Projection(world.ownShipPosition(t), 3));
        const double sailed = 20 * 1852.0 / 3600 * t * pxPerMetre;
        if (p.resets() == 0) {
            ASSERT_LT(sailed, 150 + 1e-6) << t;
            EXPECT_NEAR(p.origin().x, 200 + sailed, 1e-3) << t;
            EXPECT_NEAR(p.origin().y, 200, 1e-3) << t;
        } else {
            EXPECT_GE(sailed, 150 - 1e-6);
            EXPECT_LT(sailed - 20 * 1852.0 / 3600 * pxPerMetre, 150);
            // (astern of the course made good, which the meridians'
            // convergence has turned 0.05 degrees from 090 over the 2.25 nm:
            // 0.08 px)
            EXPECT_NEAR(p.origin().x, 100, 1e-3);
            EXPECT_NEAR(p.origin().y, 200, 0.1);
            reset = true;
        }
    }
    EXPECT_TRUE(reset);
    // From there the ship crosses the fixed picture again.
    p.update(world, Projection(world.ownShipPosition(560), 3));
    const double after = 20 * 1852.0 / 3600 * (560 - 405) * pxPerMetre;
    EXPECT_NEAR(p.origin().x, 100 + after, 2.5);
}

TEST(Presentation, TheTrueMotionResetPutsOwnShipAsternOfItsCourseMadeGood)
{
    // Wherever own ship stands (put off the centre to the south-west, as `c`
    // does, or to the north-east), `x` puts it half the radius from the
    // centre on the reciprocal of the course made good as the screen shows
    // it: that course less the rotation, plus 180. Stopped, it has made no
    // way: astern of the heading.
    const struct {
        double course, speedKn;
        Orientation orientation;
        double east, north;
    } cases[] = {
        {29, 12, Orientation::NorthUp, -0.3, -0.3}, {29, 12, Orientation::HeadUp, -0.3, -0.3},
        {29, 12, Orientation::CourseUp, 0.4, 0.4},  {135, 8, Orientation::NorthUp, 0.5, -0.1},
        {135, 8, Orientation::HeadUp, 0, 0},        {270, 20, Orientation::CourseUp, -0.6, 0},
        {350, 4, Orientation::NorthUp, 0.2, 0.6},   {200, 0, Orientation::NorthUp, -0.4, -0.4},
        {200, 0, Orientation::HeadUp, 0.3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "course " << c.course << " at " << c.speedKn << " kn, orientation "
                                        << int(c.orientation) << ", offset " << c.east << "," << c.north);
        const World world(underWay(c.course, c.speedKn));
        DisplaySettings settings;
        settings.motion = MotionReference::True;
        settings.orientation = c.orientation;
        Presentation p(settings, world.ownShipHelm());
        for (int t = 0; t <= 20; ++t)
            p.update(world, Projection(world.ownShipPosition(t), 3));
        p.setOffset(c.east, c.north);
        p.update(world, Projection(world.ownShipPosition(21), 3));
        p.resetTrueMotion();
        p.update(world, Projection(world.ownShipPosition(22), 3));
        EXPECT_EQ(p.resets(), 1);
        const double rotation = c.orientation == Orientation::NorthUp ? 0 : c.course;
        EXPECT_NEAR(std::hypot(p.origin().x - 200, p.origin().y - 200), 100, 1e-6);
        // (the geodesic's azimuth turns by about 1e-4 degrees in 22 s)
        EXPECT_LT(angleOff(screenBearing(p.origin(), 200, 200), c.course + 180 - rotation), 0.01);
        // and the ship then sails straight towards the centre, in every
        // orientation.
        p.update(world, Projection(world.ownShipPosition(60), 3));
        const double sailedPx = c.speedKn * 1852.0 / 3600 * (60 - 22) * 200 / (3 * 1852);
        EXPECT_NEAR(std::hypot(p.origin().x - 200, p.origin().y - 200), 100 - sailedPx, 0.01);
    }
}

TEST(Presentation, TheOverlayKeptOnThePageThroughTicksLeavesThePagesOfLiftingItEveryTick)
{
    // Head up and off the centre, turning, with rings, a ship, land, sea
    // clutter and a range change on the way: every shown page the same byte
    // for byte, whether the laid overlay stays through the ticks that fade
    // nothing or is lifted before each.
    IslandMap map({{51.03, 1.52}}, 400, 30);
    Scenario s = underWay(0, 14);
    s.radar.ringsNm = 1;
    s.radar.timeFactor = 10;
    s.coast.kind = CoastKind::GeoJson;
    s.coast.file = map.path();
    s.clutter.seaState = 3;
    s.orders.push_back(courseOrder(5, 140));
    TargetSettings ship;
    ship.latitude = 51.02;
    ship.longitude = 1.47;
    ship.course = 200;
    ship.speedKn = 15;
    ship.type = "ship_5000gt";
    s.targets.push_back(ship);
    s.display.orientation = Orientation::HeadUp;
    s.display.offsetNorth = -0.4;
    PresentedSweep kept(s), lifted(s);
    lifted.sweep.setOverlayKeptLaid(false);
    int shown = 0;
    for (int t = 0; t < 1500; ++t) {
        if (t == 700)
            for (PresentedSweep* p : {&kept, &lifted})
                p->sweep.setView(p->echo.rows, p->sweep.scene().projection().centre(), 1.5);
        const bool a = kept.sweep.tick(kept.echo.rows, kept.display.rows);
        const bool b = lifted.sweep.tick(lifted.echo.rows, lifted.display.rows);
        ASSERT_EQ(a, b);
        if (!a)
            continue;
        ++shown;
        ASSERT_TRUE(kept.display.bytes == lifted.display.bytes) << "tick " << t;
    }
    EXPECT_GT(shown, 1000);
}

TEST(Presentation, OffCentreAnEchoKeepsItsTrueRangeAndBearingFromOwnShip)
{
    Scenario s = underWay(0, 0);
    TargetSettings target;
    const GeoPoint at = direct(kStart, 250, 1.2 * 1852);
    target.latitude = at.latitude;
    target.longitude = at.longitude;
    target.lengthM = 10;
    s.targets.push_back(target);
    Scene scene(s);
    DisplaySettings settings;
    settings.offsetEast = 0.6;
    settings.offsetNorth = -0.3;
    Presentation p(settings, scene.world().ownShipHelm());
    const ScreenFrame frame = p.update(scene.world(), scene.projection());
    EXPECT_EQ(frame.originX, 320);
    EXPECT_EQ(frame.originY, 140);
    EXPECT_EQ(frame.reachRadii, 1.75);
    scene.setFrame(frame);
    scene.place();
    const Scene::Echo& e = scene.echo(0);
    ASSERT_TRUE(e.shown);
    const RangeBearing rb = ScreenRangeBearing(frame, 3, echoCentre(e));
    EXPECT_NEAR(rb.rangeNm, 1.2, 3.0 / 200);
    EXPECT_NEAR(rb.bearing, 250, 1.0);
    // An offset past 0.75 of the radius is cut back to it.
    p.setOffset(3, 4);
    EXPECT_NEAR(std::hypot(p.offsetEast(), p.offsetNorth()), 0.75, 1e-12);
}

TEST(Presentation, TheScanConversionTurnsAndShiftsWithTheFrame)
{
    // Origin at (260, 170), north turned to 40: a pixel at screen bearing b,
    // d pixels from the origin takes the spoke at true b + 40 and the cells
    // of d at 512 cells over 1.75 radii.
    ScreenFrame frame;
    frame.rotationDeg = 40;
    frame.originX = 260;
    frame.originY = 170;
    frame.reachRadii = 1.75;
    const struct {
        int32_t x, y;
        double trueBearing, distance;
    } cases[] = {{260, 270, 40, 100}, {160, 170, 310, 100}, {260, 30, 220, 140}, {40, 170, 310, 220}};
    for (const auto& c : cases) {
        const int spoke = radar::ScanConverter::spokeOf(c.x, c.y, frame);
        EXPECT_EQ(spoke, std::lround(c.trueBearing * 2048 / 360) % 2048) << c.x << "," << c.y;
        const auto cells = radar::ScanConverter::cellsOf(c.x, c.y, frame);
        const double perPixel = 512 / 350.0;
        EXPECT_EQ(cells.first, int(std::floor((c.distance - 0.5) * perPixel)));
        EXPECT_EQ(cells.last, int(std::ceil((c.distance + 0.5) * perPixel)) - 1);
    }
    // Every pixel of the disc gets a spoke: a full spoke of brightness 5
    // lights the whole disc and nothing off it.
    const radar::ScanConverter converter(frame);
    std::vector<uint8_t> bytes(400 * 400);
    const RowTable page(bytes.data(), 400, 400);
    std::vector<uint8_t> cells(radar::kCellsPerSpoke, 5);
    for (int spoke = 0; spoke < radar::kSpokesPerTurn; ++spoke)
        converter.write(page, spoke, cells.data());
    for (int32_t y = 0; y < 400; ++y)
        for (int32_t x = 0; x < 400; ++x)
            ASSERT_EQ(GetPixel(page, x, y), InsideDisplay(x, y) ? radar::kVideoClassCode + 5u : 0u) << x << "," << y;
}

TEST(Presentation, OffCentreTheLandStandsAtItsTrueRangeAndBearingOverTheWholeDisc)
{
    // Own ship at (320, 140), 3 nm to 200 px: islands 0.2 nm across, 60 m
    // high, placed by GeographicLib where the screen shows them at bearing
    // 270 1.5 radii out (past the display's range on the far side), at 290
    // 1.4 radii and at 330 0.8 radii, in every orientation and in true motion.
    struct Case {
        const char* what;
        Orientation orientation;
        MotionReference motion;
        double course, rotation;
    };
    const Case cases[] = {{"north up", Orientation::NorthUp, MotionReference::Relative, 0, 0},
                          {"head up", Orientation::HeadUp, MotionReference::Relative, 40, 40},
                          {"course up", Orientation::CourseUp, MotionReference::Relative, 300, 300},
                          {"true motion", Orientation::NorthUp, MotionReference::True, 0, 0}};
    const struct {
        double screenBearing, rangeNm;
    } islands[] = {{270, 4.5}, {290, 4.2}, {330, 2.4}};
    for (const Case& c : cases) {
        std::vector<GeoPoint> centres;
        for (const auto& island : islands)
            centres.push_back(direct(kStart, island.screenBearing + c.rotation, island.rangeNm * 1852));
        const IslandMap map(centres, 0.1 * 1852, 60);
        Scenario s = underWay(c.course, 0);
        s.coast.kind = CoastKind::GeoJson;
        s.coast.file = map.path();
        s.coast.landRampNm = 0;
        s.display.orientation = c.orientation;
        s.display.motion = c.motion;
        s.display.offsetEast = 0.6;
        s.display.offsetNorth = -0.3;
        PresentedSweep run(s);
        for (int t = 0; t < 300; ++t)  // a turn of the beam and more
            run.tick();
        const ScreenFrame& frame = run.sweep.frame();
        ASSERT_EQ(frame.originX, 320) << c.what;
        ASSERT_EQ(frame.originY, 140) << c.what;
        ASSERT_NEAR(angleOff(frame.rotationDeg, c.rotation), 0, 1e-9) << c.what;
        for (const auto& island : islands) {
            // The returns near where the island must show: its face towards
            // own ship, within its 6.7 px half side of the centre.
            const double px = island.rangeNm / 3 * 200, a = island.screenBearing * M_PI / 180;
            const double ex = 320 + px * std::sin(a), ey = 140 + px * std::cos(a);
            ASSERT_TRUE(InsideDisplay(ex, ey));
            int lit = 0;
            double sx = 0, sy = 0;
            for (int y = int(ey) - 12; y <= int(ey) + 12; ++y)
                for (int x = int(ex) - 12; x <= int(ex) + 12; ++x)
                    if (std::hypot(x - ex, y - ey) <= 12 && run.echo.at(x, y) > radar::kVideoClassCode) {
                        ++lit;
                        sx += x;
                        sy += y;
                    }
            ASSERT_GE(lit, 12) << c.what << ", island at " << island.screenBearing;
            EXPECT_LT(std::hypot(sx / lit - ex, sy / lit - ey), 7) << c.what << ", island at " << island.screenBearing;
            // The same range a little round: open water.
            const double b = a + 20 * M_PI / 180;
            int water = 0;
            for (int y = -6; y <= 6; ++y)
                for (int x = -6; x <= 6; ++x)
                    water += run.echo.at(int(320 + px * std::sin(b)) + x, int(140 + px * std::cos(b)) + y) >
                             radar::kVideoClassCode;
            EXPECT_LT(water, 4) << c.what << ", island at " << island.screenBearing;
        }
    }
}

TEST(Presentation, OffCentreTheRingGrowsFromOwnShipToTheFarthestPixelOfTheDisc)
{
    Scenario s = underWay(0, 0);
    s.radar.sweep = SweepKind::Ring;
    s.radar.afterglowS = 200;  // no fade within the sweep: the pulse keeps its code
    s.display.offsetEast = 0.6;
    s.display.offsetNorth = -0.3;
    PresentedSweep run(s);
    ASSERT_EQ(run.sweep.frame().originX, 320);
    ASSERT_EQ(run.sweep.frame().originY, 140);
    // The farthest pixel of the disc from own ship, by looking at them all.
    double farthest = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            if (InsideDisplay(x, y))
                farthest = std::max(farthest, std::hypot(x - 320.0, y - 140.0));
    Page overlay;
    run.sweep.scene().drawOverlay(overlay.rows);
    // The pulse runs 3 px ahead of the reveal, whose radius goes from 10 to
    // the farthest pixel's distance, a pixel a tick; then the next sweep.
    std::vector<uint8_t> pulsed(400 * 400, 0);
    const int sweepTicks = int(std::ceil(farthest)) - 10 + 1;
    for (int t = 0; t <= sweepTicks; ++t) {
        run.tick();
        const int radius = (t < sweepTicks ? 10 + t : 10) + 3;
        int drawn = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x)
                if (run.display.at(x, y) == kScenePulseCode) {
                    ++drawn;
                    pulsed[size_t(y) * 400 + x] = 1;
                    ASSERT_TRUE(InsideDisplay(x, y)) << x << "," << y << " tick " << t;
                    ASSERT_NEAR(std::hypot(x - 320.0, y - 140.0), radius, 2) << x << "," << y << " tick " << t;
                }
        if (radius + 1 <= farthest) {
            ASSERT_GT(drawn, 0) << t;
        }
    }
    // Over the sweep the pulse passed every pixel of the disc beyond its
    // first radius that the overlay does not cover.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            if (InsideDisplay(x, y) && std::hypot(x - 320.0, y - 140.0) >= 14 && overlay.at(x, y) == 0) {
                ASSERT_TRUE(pulsed[size_t(y) * 400 + x]) << x << "," << y;
            }
}

TEST(Presentation, TheScenarioFileReadsDisplayAndRefusesBadValues)
{
    const char* base = "[radar]\nlatitude = 51\nlongitude = 1\n[coast]\nmap = \"none\"\n[display]\n";
    const Scenario s = ParseScenario(std::string(base) + "orientation = \"head-up\"\nmotion = \"true\"\noffset = [0.3, -0.4]\n",
                                     "d.toml");
    EXPECT_EQ(s.display.orientation, Orientation::HeadUp);
    EXPECT_EQ(s.display.motion, MotionReference::True);
    EXPECT_EQ(s.display.offsetEast, 0.3);
    EXPECT_EQ(s.display.offsetNorth, -0.4);
    for (const char* bad : {"orientation = \"up\"\n", "motion = \"fast\"\n", "offset = [0.6, 0.6]\n",
                            "offset = [0.9, 0]\n", "offset = [0.1]\n", "zoom = 2\n", "bell = \"no\"\n",
                            "truth = \"maybe\"\n", "truth = 1\n"})
        EXPECT_THROW(ParseScenario(std::string(base) + bad, "d.toml"), ScenarioError) << bad;
    const Scenario plain = ParseScenario(base, "d.toml");
    EXPECT_EQ(plain.display.orientation, Orientation::NorthUp);
    // The bell rings and the readout tells the truth unless told otherwise.
    EXPECT_TRUE(plain.display.bell);
    EXPECT_TRUE(plain.display.truth);
    const Scenario quiet = ParseScenario(std::string(base) + "bell = false\ntruth = \"off\"\n", "d.toml");
    EXPECT_FALSE(quiet.display.bell);
    EXPECT_FALSE(quiet.display.truth);
    EXPECT_TRUE(ParseScenario(std::string(base) + "truth = \"on\"\n", "d.toml").display.truth);
}
