// The scenario's world on the pages: the projection against GeographicLib's
// own geodesic problems, ships where their range, bearing and motion put
// them, the land of a map in the video, the beam, and sea and rain where
// they belong.
#include "raster.h"
#include "scene.h"
#include "sweep.h"
#include "video.h"

#include "scenario_support.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

namespace {


// Where a point at this range and bearing from the centre lies on the page.
PagePoint expectedPage(double rangeNm, double displayRangeNm, double bearing)
{
    const double pixels = rangeNm / displayRangeNm * kDisplayRadius;
    const double a = bearing * M_PI / 180;
    return {kDisplayCentre + pixels * std::sin(a), kDisplayCentre + pixels * std::cos(a)};
}


Scenario baseScenario(GeoPoint radar, double rangeNm)
{
    Scenario s;
    s.radar.latitude = radar.latitude;
    s.radar.longitude = radar.longitude;
    s.radar.rangeNm = rangeNm;
    s.radar.ringsNm = rangeNm / 4;
    s.coast.kind = CoastKind::None;
    return s;
}


}  // namespace

TEST(Projection, AgreesWithTheGeodesicProblems)
{
    const struct {
        const char* place;
        GeoPoint centre;
        double rangeNm, distanceNm, bearing;
    } cases[] = {
        {"equator", {0, 0}, 12, 7.5, 63},
        {"high latitude", {78.2, 15.6}, 24, 20, 301},
        {"antimeridian, east to west", {-17.0, 179.95}, 6, 5, 95},
        {"antimeridian, west to east", {-17.0, -179.95}, 6, 5, 265},
        {"widest range", {51.1, 1.45}, 96, 95, 200},
        {"southern ocean", {-55.9, -67.3}, 0.25, 0.2, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        const Projection projection(c.centre, c.rangeNm);
        const GeoPoint point = direct(c.centre, c.bearing, c.distanceNm * kMetresPerNm);
        const PagePoint page = projection.toPage(point);
        const PagePoint want = expectedPage(c.distanceNm, c.rangeNm, c.bearing);
        EXPECT_NEAR(page.x, want.x, 1e-6);
        EXPECT_NEAR(page.y, want.y, 1e-6);

        const RangeBearing rb = projection.rangeBearing(point);
        EXPECT_NEAR(rb.rangeNm, c.distanceNm, 1e-9);
        EXPECT_NEAR(rb.bearing, c.bearing, 1e-9);

        // And back: the inverse problem from the page.
        const GeoPoint back = projection.toGeo(page);
        double metres = 0;
        wgs84().Inverse(back.latitude, back.longitude, point.latitude, point.longitude, metres);
        EXPECT_LT(metres, 1e-6);
    }
}

TEST(Scene, TargetsLieAtTheirRangeAndBearing)
{
    const GeoPoint radar{50.95, 1.45};
    Scenario s = baseScenario(radar, 12);
    const struct {
        double rangeNm, bearing, lengthM;
    } placed[] = {{0, 0, 50}, {3, 0, 50}, {6, 90, 300}, {9.5, 181, 120}, {11.9, 271.5, 50},
                  {5, 45, 1000}, {12.5, 30, 50}};
    for (const auto& p : placed) {
        TargetSettings t;
        const GeoPoint at = direct(radar, p.bearing, p.rangeNm * kMetresPerNm);
        t.latitude = at.latitude;
        t.longitude = at.longitude;
        t.lengthM = p.lengthM;
        s.targets.push_back(t);
    }
    Scene scene(s);
    scene.place();
    for (size_t i = 0; i < std::size(placed); ++i) {
        SCOPED_TRACE(i);
        const Scene::Echo& e = scene.echo(i);
        if (placed[i].rangeNm > 12) {
            EXPECT_FALSE(e.shown) << "a ship off the display is not drawn";
            continue;
        }
        ASSERT_TRUE(e.shown);
        const PagePoint want = expectedPage(placed[i].rangeNm, 12, placed[i].bearing);
        const PagePoint got = echoCentre(e);
        EXPECT_LE(std::abs(got.x - want.x), 1.0);
        EXPECT_LE(std::abs(got.y - want.y), 1.0);
        // At least 2 x 2, larger when the ship spans more pixels.
        const double lengthPixels = placed[i].lengthM / scene.projection().metresPerPixel();
        EXPECT_GE(e.size, 2);
        EXPECT_GE(e.size, std::min(24, int(std::floor(lengthPixels))));
        EXPECT_NEAR(scene.targetPage(i).x, want.x, 1e-6);
        EXPECT_NEAR(scene.targetPage(i).y, want.y, 1e-6);
    }
}

TEST(Scene, MovingShipsFollowTheGeodesicAndTheVideoHoldsOnlyItsOwnClass)
{
    // Two ships overlapping, one that leaves the display and comes back from
    // the other side's view.
    const GeoPoint radar{-33.85, 151.25};
    Scenario s = baseScenario(radar, 3);
    s.radar.timeFactor = 60;
    const struct {
        double bearing, rangeNm, course, speedKn, lengthM;
    } ships[] = {{270, 2.5, 90, 12, 80}, {270, 2.5, 91, 12, 200}, {0, 1, 180, 30, 50},
                 {45, 2.9, 45, 5, 30}, {200, 1.5, 0, 0, 100}};
    for (const auto& ship : ships) {
        TargetSettings t;
        const GeoPoint at = direct(radar, ship.bearing, ship.rangeNm * kMetresPerNm);
        t.latitude = at.latitude;
        t.longitude = at.longitude;
        t.course = ship.course;
        t.speedKn = ship.speedKn;
        t.lengthM = ship.lengthM;
        s.targets.push_back(t);
    }
    const Scenario scenarioCopy = s;
    ScenarioSweep sweep(std::make_unique<Scene>(s));
    Page echo, display;
    sweep.start(echo.rows);
    for (int tick = 1; tick <= 10000; ++tick) {
        sweep.tick(echo.rows, display.rows);
        if (tick % 2500 != 0)
            continue;
        // Each moving ship is where the geodesic puts it at this time.
        const double seconds = sweep.simulatedSeconds();
        for (size_t i = 0; i < std::size(ships); ++i) {
            const Scene::Echo& e = sweep.scene().echo(i);
            const GeoPoint at = direct({s.targets[i].latitude, s.targets[i].longitude},
                                       ships[i].course, ships[i].speedKn * 1852 / 3600 * seconds);
            const PagePoint want = sweep.scene().projection().toPage(at);
            if (!InsideDisplay(want.x, want.y)) {
                EXPECT_FALSE(e.shown);
                continue;
            }
            ASSERT_TRUE(e.shown) << "ship " << i << " at tick " << tick;
            const PagePoint got = echoCentre(e);
            EXPECT_LE(std::abs(got.x - want.x), 1.0) << "ship " << i << " at tick " << tick;
            EXPECT_LE(std::abs(got.y - want.y), 1.0) << "ship " << i << " at tick " << tick;
        }
    }
    // The echo page is the video: every return in class 7, nothing else.
    for (uint8_t code : echo.bytes)
        EXPECT_TRUE(code == 0 || (code >> 5) == 7);
    EXPECT_GT(std::count_if(echo.bytes.begin(), echo.bytes.end(), [](uint8_t c) { return c != 0; }), 5);
}

TEST(Scene, GeoJsonSquareIslandShowsItsFaceWhereTheProjectionPutsIt)
{
    const GeoPoint radar{43.30, 5.35};
    // An island of 1 x 1 arc minutes north-east of the radar.
    const double lat0 = 43.32, lon0 = 5.37, side = 1.0 / 60;
    const std::string file =
        (std::filesystem::temp_directory_path() / ("island-" + std::to_string(::getpid()) + ".geojson")).string();
    {
        std::ofstream out(file);
        out << R"({"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[)"
            << "[" << lon0 << "," << lat0 << "],[" << lon0 + side << "," << lat0 << "],["
            << lon0 + side << "," << lat0 + side << "],[" << lon0 << "," << lat0 + side << "],["
            << lon0 << "," << lat0 << "]]]}}";
    }
    Scenario s = baseScenario(radar, 3);
    s.coast.kind = CoastKind::GeoJson;
    s.coast.file = file;
    ScenarioSweep sweep(std::make_unique<Scene>(s));
    std::filesystem::remove(file);
    Page echo, display;
    sweep.start(echo.rows);
    for (int n = 0; n < 260; ++n)
        sweep.tick(echo.rows, display.rows);
    const Projection& p = sweep.scene().projection();
    // The island's south and west edges face the radar: lit along them. Its
    // far side lies in its own shadow; the water round it is dark.
    const GeoPoint corners[3] = {{lat0 + side, lon0}, {lat0, lon0}, {lat0, lon0 + side}};
    int lit = 0, looked = 0;
    for (int edge = 0; edge < 2; ++edge)
        for (double t = 0.125; t <= 0.875; t += 0.125) {
            const GeoPoint g{corners[edge].latitude + t * (corners[edge + 1].latitude - corners[edge].latitude),
                             corners[edge].longitude + t * (corners[edge + 1].longitude - corners[edge].longitude)};
            const PagePoint at = p.toPage(g);
            bool found = false;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    found |= (echo.at(int(std::lround(at.x)) + dx, int(std::lround(at.y)) + dy) >> 5) == 7;
            lit += found;
            ++looked;
        }
    EXPECT_GE(lit, looked - 1);
    int water = 0;
    // Water half a side south of the island, between it and the radar.
    const PagePoint beyond = p.toPage({lat0 - side / 2, lon0 + side / 2});
    ASSERT_TRUE(InsideDisplay(beyond.x, beyond.y));
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx)
            water += echo.at(int(std::lround(beyond.x)) + dx, int(std::lround(beyond.y)) + dy) != 0;
    EXPECT_EQ(water, 0);
}

// The ground hides a ship from the antenna whatever way the antenna points:
// behind a steep island the ship's echo is gone as soon as its hull's
// bearings all lie within the island's outline, not a beamwidth later, and
// it is back once clear of it.
TEST(Scene, AShipBehindASteepIslandIsNeverPaintedWhileItsBearingLiesWithinTheIsland)
{
    const GeoPoint radar{43.30, 5.35};
    // A round island 0.16 nm across, 0.8 nm north, standing 120 m straight
    // out of the sea.
    const GeoPoint middle = direct(radar, 0, 0.8 * kMetresPerNm);
    std::vector<GeoPoint> outline;
    for (int k = 0; k <= 16; ++k)
        outline.push_back(direct(middle, 22.5 * (k % 16), 0.08 * kMetresPerNm));
    const std::string file =
        (std::filesystem::temp_directory_path() / ("steep-" + std::to_string(::getpid()) + ".geojson")).string();
    {
        std::ofstream out(file);
        out.precision(12);
        out << R"({"type":"Feature","properties":{},"geometry":{"type":"Polygon","coordinates":[[)";
        for (size_t k = 0; k < outline.size(); ++k)
            out << (k ? "," : "") << "[" << outline[k].longitude << "," << outline[k].latitude << "]";
        out << "]]}}";
    }
    // The bearings the outline spans from the radar, GeographicLib's.
    double lo = 360, hi = -360;
    for (const GeoPoint& p : outline) {
        double s12 = 0, azi1 = 0, azi2 = 0;
        wgs84().Inverse(radar.latitude, radar.longitude, p.latitude, p.longitude, s12, azi1, azi2);
        lo = std::min(lo, azi1);
        hi = std::max(hi, azi1);
    }
    ASSERT_GT(hi - lo, 10);
    Scenario s = baseScenario(radar, 1.5);
    s.coast.kind = CoastKind::GeoJson;
    s.coast.file = file;
    s.coast.landHeightM = 120;
    s.coast.landRampNm = 0;
    // A strong small ship crossing behind it from east to west at 1.3 nm.
    TargetSettings ship;
    const GeoPoint start = direct(direct(radar, 0, 1.3 * kMetresPerNm), 90, 0.35 * kMetresPerNm);
    ship.latitude = start.latitude;
    ship.longitude = start.longitude;
    ship.course = 270;
    ship.speedKn = 12;
    ship.lengthM = 20;
    ship.rcsM2 = 1000;
    ship.heightM = 8;
    s.targets.push_back(ship);
    ScenarioSweep sweep(std::make_unique<Scene>(s));
    std::filesystem::remove(file);
    // Within the outline by the angle a cell of the land grid (half a page
    // pixel) spans at the island's near side, and half a spoke.
    const double marginDeg = (sweep.scene().projection().metresPerPixel() / 2) / (0.72 * kMetresPerNm) * 180 / M_PI +
                             180.0 / radar::kSpokesPerTurn;
    int hiddenSpokes = 0, paintedHidden = 0, clearTurns = 0, paintedClearSpokes = 0;
    int64_t lastClearTurn = -1;
    sweep.setSpokeSink([&](const SpokeVideo& v) {
        const GeoPoint at = sweep.scene().world().targetPosition(0, v.seconds);
        double rangeM = 0, bearing = 0, azi2 = 0;
        wgs84().Inverse(radar.latitude, radar.longitude, at.latitude, at.longitude, rangeM, bearing, azi2);
        const double spokeDeg = v.index * 360.0 / v.spokesPerTurn;
        if (std::abs(std::remainder(spokeDeg - bearing, 360.0)) > 6)
            return;
        // The hull's ends, across the line of sight.
        double first = 360, last = -360;
        for (double along : {-ship.lengthM / 2, ship.lengthM / 2}) {
            const GeoPoint end = direct(at, 270, along);
            double s12 = 0, azi1 = 0, a2 = 0;
            wgs84().Inverse(radar.latitude, radar.longitude, end.latitude, end.longitude, s12, azi1, a2);
            first = std::min(first, azi1);
            last = std::max(last, azi1);
        }
        const int c0 = static_cast<int>((rangeM - 30) / v.cellMetres);
        const int c1 = static_cast<int>((rangeM + 60) / v.cellMetres);
        int lit = 0;
        for (int c = c0; c <= c1; ++c)
            lit += v.cells[static_cast<size_t>(c)] != 0;
        const bool painted = lit >= 2;
        if (first > lo + marginDeg && last < hi - marginDeg) {
            ++hiddenSpokes;
            paintedHidden += painted;
            if (painted)
                ADD_FAILURE() << "painted at bearing " << bearing << " within the island's " << lo << " .. " << hi;
        } else if (bearing < lo - 4 || bearing > hi + 4) {
            const int64_t turn = static_cast<int64_t>(v.seconds / s.radar.rotationS);
            if (turn != lastClearTurn) {
                ++clearTurns;
                lastClearTurn = turn;
            }
            paintedClearSpokes += painted;
        }
    });
    Page echo, display;
    sweep.start(echo.rows);
    // 0.7 nm at 12 kn: 210 s.
    while (sweep.simulatedSeconds() < 210)
        sweep.tick(echo.rows, display.rows);
    EXPECT_GT(hiddenSpokes, 500);
    EXPECT_EQ(paintedHidden, 0);
    EXPECT_GT(clearTurns, 20);
    // Clear of the island the ship paints an arc of spokes on every turn.
    EXPECT_GT(paintedClearSpokes, 5 * clearTurns);
}

// A map's mistake is reported at its own line and column, and with the
// place in the scenario that named the map.
TEST(Scene, ABadMapNamesItsPlaceAndTheScenarioThatNamedIt)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tarnscope-map-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "shore.geojson") << "{\"type\": \"LineString\",\n \"coordinates\": [[1.5, 51],\n   [1.6, 91]]}\n";
    std::ofstream(dir / "dover.toml") << "[radar]\nlatitude = 51\nlongitude = 1.5\n[coast]\nmap = \"shore.geojson\"\n";
    const std::string map = (dir / "shore.geojson").string(), scenario = (dir / "dover.toml").string();
    std::string message;
    try {
        LoadCoast(ReadScenarioFile(scenario));
    } catch (const ScenarioError& e) {
        message = e.what();
    }
    std::filesystem::remove_all(dir);
    EXPECT_EQ(message, map + ":3:4: coordinates[1]: position out of range (longitude first, -180..180, then "
                             "latitude, -90..90) (the map named at " + scenario + ":5:7)");
}

TEST(Sweep, FadeIntervalFollowsTheAfterglow)
{
    const struct {
        double afterglowS;
        int interval;
    } cases[] = {{2.48, 8}, {2.5, 8}, {0.1, 1}, {0.2, 1}, {1.0, 3}, {60, 194}};
    for (const auto& c : cases) {
        Scenario s = baseScenario({10, 10}, 12);
        s.radar.afterglowS = c.afterglowS;
        ScenarioSweep sweep(std::make_unique<Scene>(s));
        EXPECT_EQ(sweep.fadeInterval(), c.interval) << c.afterglowS;
    }
}

// The afterglow held: what the beam painted stays as it was until the beam
// paints its place again, and then shows only what the new video holds
// there; an afterglow of seconds fades it meanwhile.
TEST(Sweep, AHeldAfterglowKeepsAnEchoUntilTheBeamPaintsItsPlaceAgain)
{
    for (const std::optional<double> afterglow : {std::optional<double>(), std::optional<double>(2.5)}) {
        SCOPED_TRACE(afterglow ? "afterglow 2.5 s" : "hold");
        const GeoPoint radar{51.0, 1.5};
        Scenario s = baseScenario(radar, 0.75);
        s.radar.afterglowS = afterglow;
        // A ship running straight away east at 40 kn: 7.6 pixels a turn,
        // more than its echo is deep, between the rings at 100 and 150 px.
        TargetSettings ship;
        const GeoPoint start = direct(radar, 90, 0.42 * kMetresPerNm);
        ship.latitude = start.latitude;
        ship.longitude = start.longitude;
        ship.course = 90;
        ship.speedKn = 40;
        ship.lengthM = 20;
        ship.rcsM2 = 500;
        ship.heightM = 8;
        s.targets.push_back(ship);
        ScenarioSweep sweep(std::make_unique<Scene>(s));
        Page echo, display;
        sweep.start(echo.rows);
        const auto until = [&](uint64_t turn, double bearing) {
            while (sweep.beamTurns(sweep.ticks()) < turn ||
                   sweep.beamAngle(sweep.ticks()) * 360.0 / kAngleUnitsPerTurn < bearing)
                sweep.tick(echo.rows, display.rows);
        };
        // The ship's path east of the radar, clear of the rings.
        const auto box = [&](const Page& page) {
            std::vector<uint8_t> pixels;
            for (int y = kDisplayCentre - 8; y <= kDisplayCentre + 8; ++y)
                for (int x = kDisplayCentre + 104; x <= kDisplayCentre + 146; ++x)
                    pixels.push_back(page.at(x, y));
            return pixels;
        };
        const auto brightness = [](const std::vector<uint8_t>& pixels) {
            int sum = 0;
            for (uint8_t p : pixels)
                sum += p >> 5 == 7 ? p & 31 : 0;
            return sum;
        };
        until(2, 100);
        const std::vector<uint8_t> painted = box(display);
        ASSERT_GT(brightness(painted), 50);
        // Just before the beam comes round again.
        until(3, 80);
        if (afterglow)
            EXPECT_LT(brightness(box(display)), brightness(painted) / 2);
        else
            EXPECT_EQ(box(display), painted);
        // Just after: the display shows the new video (held, as it came;
        // fading, a step or so dimmer already), and where the ship was,
        // nothing.
        until(3, 100);
        const std::vector<uint8_t> now = box(display), video = box(echo);
        int dark = 0;
        for (size_t i = 0; i < now.size(); ++i) {
            if (painted[i] >> 5 == 7 && video[i] == 0) {
                EXPECT_EQ(now[i], 0) << i;
                ++dark;
            }
            if (video[i] != 0 && !afterglow) {
                EXPECT_EQ(now[i], video[i]) << i;
            }
        }
        EXPECT_GT(dark, 5);
    }
}

// Held, the ring's pulse stays only where the ring is: the pixels of the
// pulse that no reveal paints over go dark as the next sweep begins.
TEST(Sweep, AHeldRingLeavesNoPulseBehind)
{
    Scenario s = baseScenario({51.0, 1.5}, 3);
    s.radar.sweep = SweepKind::Ring;
    ScenarioSweep sweep(std::make_unique<Scene>(s));
    Page echo, display;
    sweep.start(echo.rows);
    // A whole sweep (radii 10 to 190), and 20 ticks of the next.
    for (int n = 0; n < 181 + 20; ++n)
        sweep.tick(echo.rows, display.rows);
    int left = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            left += display.at(x, y) == kScenePulseCode && std::hypot(x - 200.0, y - 200.0) > 40;
    EXPECT_EQ(left, 0);
}

TEST(Sweep, TheTraceLiesAtTheBeamsBearing)
{
    for (double rotation : {2.56, 0.5, 3.7}) {
        Scenario s = baseScenario({10, 10}, 12);
        s.radar.rotationS = rotation;
        ScenarioSweep sweep(std::make_unique<Scene>(s));
        Page echo, display;
        sweep.start(echo.rows);
        for (int n = 1; n <= 97; ++n) {
            std::fill(display.bytes.begin(), display.bytes.end(), 0);
            sweep.tick(echo.rows, display.rows);
            const double bearing = std::fmod(360.0 * n * 0.01 / rotation, 360.0) * M_PI / 180;
            const double ex = std::sin(bearing), ey = std::cos(bearing);
            int onTrace = 0;
            for (int y = 0; y < 400; ++y)
                for (int x = 0; x < 400; ++x) {
                    // The trace, one fade step down on a fade tick.
                    if ((display.at(x, y) >> 5) != (kScenePulseCode >> 5))
                        continue;
                    const double dx = x - 200, dy = y - 200;
                    const double across = std::abs(dx * ey - dy * ex), along = dx * ex + dy * ey;
                    EXPECT_LE(across, 1.0) << "rotation " << rotation << " tick " << n;
                    EXPECT_GT(along, 0);
                    ++onTrace;
                }
            // One pixel for each step along the trace's major axis, but
            // where the range rings, the bearing scale and its labels cross it.
            const int steps = int(200 * std::max(std::abs(ex), std::abs(ey)));
            EXPECT_GE(onTrace, steps - 24) << "rotation " << rotation << " tick " << n;
        }
    }
}

TEST(Sweep, AnEchoShowsOnlyOnceTheBeamHasPassedIt)
{
    const GeoPoint radar{50.95, 1.45};
    Scenario s = baseScenario(radar, 12);
    s.radar.rotationS = 2.56;  // 256 ticks a turn: bearing 90 at tick 64
    TargetSettings t;
    const GeoPoint at = direct(radar, 90.7, 6 * kMetresPerNm);
    t.latitude = at.latitude;
    t.longitude = at.longitude;
    s.targets.push_back(t);
    ScenarioSweep sweep(std::make_unique<Scene>(s));
    Page echo, display;
    sweep.start(echo.rows);
    const Scene::Echo e = sweep.scene().echo(0);
    auto shown = [&] {
        // The echo starts at the ship's range and lasts the pulse: around
        // its block, by two pixels.
        for (int y = e.y0 - 2; y < e.y0 + e.size + 2; ++y)
            for (int x = e.x0 - 2; x < e.x0 + e.size + 2; ++x)
                if ((display.at(x, y) >> 5) == 7)
                    return true;
        return false;
    };
    for (int n = 1; n <= 62; ++n) {
        sweep.tick(echo.rows, display.rows);
        ASSERT_FALSE(shown()) << "tick " << n;
    }
    for (int n = 63; n <= 67; ++n)
        sweep.tick(echo.rows, display.rows);
    EXPECT_TRUE(shown());
}

namespace {

// The echo page after ticks of the beam: the video of the spokes swept.
Page videoPage(const Scenario& s, int ticks)
{
    ScenarioSweep sweep(std::make_unique<Scene>(s));
    Page echo, display;
    sweep.start(echo.rows);
    for (int n = 0; n < ticks; ++n)
        sweep.tick(echo.rows, display.rows);
    return echo;
}

}  // namespace

TEST(Video, SeaAndRainStayWhereTheyBelong)
{
    // The sea's returns near the radar, thinning out by the reach its state
    // gives them; nothing beyond but the receiver's false alarms.
    Scenario sea = baseScenario({50.95, 1.45}, 6);
    sea.clutter.seaState = 4;
    const Page seaPage = videoPage(sea, 260);
    const radar::RadarSettings settings = radar::videoSettings(sea, 6);
    const double reachPixels = radar::seaReachM(settings, 4) / (6 * kMetresPerNm) * 200;
    int near = 0, far = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            if (seaPage.at(x, y) != 0)
                (std::hypot(x - 200, y - 200) <= 1.3 * reachPixels ? near : far) += 1;
    // (A pixel holds the brightest of the 2 or 3 cells it spans: noise alone
    // lights about 2.6 in 10,000 pixels a turn, some 33 over the disc.)
    EXPECT_GT(near, 1000);
    EXPECT_LT(far, 80);

    // Rain within its cell, which drifts with simulated time.
    Scenario rain = baseScenario({50.95, 1.45}, 12);
    RainSettings cell;
    const GeoPoint c = direct({50.95, 1.45}, 60, 6 * kMetresPerNm);
    cell.latitude = c.latitude;
    cell.longitude = c.longitude;
    cell.radiusNm = 2;
    cell.rateMmH = 16;
    cell.course = 180;
    cell.speedKn = 20;
    rain.rain.push_back(cell);
    rain.radar.timeFactor = 100;
    // Half a turn (128 ticks, 128 s simulated), the cell has moved 0.7 nm
    // south; the beam has swept it by then.
    const Page rainPage = videoPage(rain, 128);
    const Projection projection({50.95, 1.45}, 12);
    int inside = 0, outside = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            if (rainPage.at(x, y) != 0) {
                // Where the cell was while the beam crossed it, about 0.3 to 0.6 nm south.
                bool in = false;
                for (double s : {0.2, 0.45, 0.7}) {
                    const PagePoint at = projection.toPage(direct(c, 180, s * kMetresPerNm));
                    in = in || std::hypot(x - at.x, y - at.y) <= 2.0 / 12 * 200 + 1;
                }
                ++(in ? inside : outside);
            }
    EXPECT_GT(inside, 100);
    EXPECT_LT(outside, 40);

    // Nothing asked, nearly nothing painted: the false alarms of 1 in 10,000 cells.
    const Page quiet = videoPage(baseScenario({50.95, 1.45}, 12), 260);
    EXPECT_LT(std::count_if(quiet.bytes.begin(), quiet.bytes.end(), [](uint8_t b) { return b != 0; }), 80);
}

TEST(Sweep, ANewViewDrawsTheWorldAsAFreshSceneWould)
{
    const GeoPoint radar{-33.85, 151.25};
    Scenario s = baseScenario(radar, 3);
    s.radar.timeFactor = 30;
    for (double course : {10.0, 130.0, 250.0}) {
        TargetSettings t;
        const GeoPoint at = direct(radar, course + 90, 1500);
        t.latitude = at.latitude;
        t.longitude = at.longitude;
        t.course = course;
        t.speedKn = 14;
        s.targets.push_back(t);
    }
    ScenarioSweep sweep(std::make_unique<Scene>(s));
    Page echo, display;
    sweep.start(echo.rows);
    for (int n = 0; n < 500; ++n)
        sweep.tick(echo.rows, display.rows);
    const struct {
        GeoPoint centre;
        double rangeNm;
    } views[] = {{radar, 1.5}, {direct(radar, 45, 2000), 6}, {radar, 3}};
    for (const auto& v : views) {
        sweep.setView(echo.rows, v.centre, v.rangeNm);
        Scenario there = s;
        there.radar.latitude = v.centre.latitude;
        there.radar.longitude = v.centre.longitude;
        there.radar.rangeNm = v.rangeNm;
        Scene fresh(there);
        fresh.setView(v.centre, v.rangeNm, sweep.simulatedSeconds());
        // The ships where a fresh scene puts them; the old view's video gone.
        for (size_t i = 0; i < s.targets.size(); ++i) {
            EXPECT_EQ(sweep.scene().echo(i).x0, fresh.echo(i).x0);
            EXPECT_EQ(sweep.scene().echo(i).y0, fresh.echo(i).y0);
            EXPECT_EQ(sweep.scene().echo(i).size, fresh.echo(i).size);
        }
        EXPECT_TRUE(std::all_of(echo.bytes.begin(), echo.bytes.end(), [](uint8_t b) { return b == 0; }));
        EXPECT_EQ(sweep.video().cellM(), v.rangeNm * kMetresPerNm / radar::kCellsPerSpoke);
        // Its own rings at its own range, a marine radar's pairing at the others.
        EXPECT_EQ(sweep.scene().ringsNm(), v.rangeNm == s.radar.rangeNm ? s.radar.ringsNm : StandardRingsNm(v.rangeNm));
    }
}

TEST(Sweep, TheWorldsLandIsReadAgainForAFarView)
{
    // From the open Atlantic, where no coast is within reach, to the Dover
    // Strait: the land there is read when the view gets there.
    Scenario s = baseScenario({50.0, -20.0}, 12);
    s.coast.kind = CoastKind::World;
    ScenarioSweep sweep(std::make_unique<Scene>(s));
    Page echo, display;
    sweep.start(echo.rows);
    const auto landCells = [&] {
        const std::vector<float>& h = sweep.land().heights();
        return std::count_if(h.begin(), h.end(), [](float v) { return v > 0; });
    };
    EXPECT_EQ(landCells(), 0);
    sweep.setView(echo.rows, {51.03, 1.45}, 12);
    EXPECT_GT(landCells(), 10000);
}
