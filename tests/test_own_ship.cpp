// Own ship under way and traffic on routes: the display follows the ship
// (the coast and still echoes where the projection from the ship's position
// at that moment puts them, the page as a fresh drawing would have it after
// long sailing), routed targets on time at every waypoint, the heading line.
#include "grid_projection.h"
#include "motion.h"
#include "raster.h"
#include "scene.h"
#include "sweep.h"

#include "scenario_support.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {


double distance(GeoPoint a, GeoPoint b)
{
    double metres = 0;
    wgs84().Inverse(a.latitude, a.longitude, b.latitude, b.longitude, metres);
    return metres;
}

constexpr double kKnot = 1852.0 / 3600;

// GeographicLib's azimuths at either end of the geodesic from a to b.
struct Azimuths {
    double atStart, atEnd;
};
Azimuths azimuths(GeoPoint a, GeoPoint b)
{
    Azimuths z{};
    wgs84().Inverse(a.latitude, a.longitude, b.latitude, b.longitude, z.atStart, z.atEnd);
    return z;
}

// Two courses' difference in degrees, -180..180.
double turn(double from, double to) { return std::remainder(to - from, 360.0); }


Scenario underWay(GeoPoint start, double rangeNm, double course, double speedKn, double timeFactor)
{
    Scenario s;
    s.radar.latitude = start.latitude;
    s.radar.longitude = start.longitude;
    s.radar.rangeNm = rangeNm;
    s.radar.ringsNm = rangeNm / 4;
    s.radar.course = course;
    s.radar.courseGiven = true;
    s.radar.speedKn = speedKn;
    s.radar.timeFactor = timeFactor;
    s.coast.kind = CoastKind::None;
    return s;
}

TargetSettings stillTarget(GeoPoint at)
{
    TargetSettings t;
    t.latitude = at.latitude;
    t.longitude = at.longitude;
    return t;
}


}  // namespace

TEST(Route, PassesEveryWaypointWhenItsDistanceAndSpeedSay)
{
    const struct {
        const char* what;
        std::vector<GeoPoint> route;
        bool loop;
    } cases[] = {
        {"ferry lane, once", {{51.12, 1.33}, {51.05, 1.55}, {50.97, 1.85}}, false},
        {"ferry lane, looping", {{51.12, 1.33}, {51.05, 1.55}, {50.97, 1.85}}, true},
        {"over the antimeridian, looping", {{-17.0, 179.9}, {-17.1, -179.8}, {-16.8, -179.9}}, true},
        {"a repeated waypoint", {{40.5, -74.0}, {40.5, -74.0}, {40.6, -73.9}}, false},
        {"a repeated last waypoint", {{40.6, -73.9}, {40.5, -74.0}, {40.5, -74.0}}, false},
    };
    const double speedKn = 18, speed = speedKn * kKnot;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Track track(c.route, speedKn, c.loop);
        const size_t n = c.route.size();
        // Waypoint k is reached after the legs before it; a loop comes back
        // to the first one and passes them all again.
        std::vector<double> along{0};
        for (size_t k = 1; k <= n; ++k)
            along.push_back(along.back() + distance(c.route[k - 1], c.route[k % n]));
        const double length = c.loop ? along[n] : along[n - 1];
        EXPECT_NEAR(track.routeLength(), length, 1e-6);
        for (int round = 0; round < (c.loop ? 3 : 1); ++round)
            for (size_t k = 0; k < n; ++k) {
                const double t = (round * length + along[k]) / speed;
                EXPECT_LT(distance(track.at(t), c.route[k]), 1e-6) << "round " << round << " waypoint " << k;
                // Half way to the next one it is on the geodesic between them.
                if (k + 1 < n || c.loop) {
                    const GeoPoint& next = c.route[(k + 1) % n];
                    const double leg = distance(c.route[k], next);
                    const GeoPoint mid = track.at(t + leg / 2 / speed);
                    EXPECT_NEAR(distance(c.route[k], mid), leg / 2, 1e-6);
                    EXPECT_NEAR(distance(mid, next), leg / 2, 1e-6);
                    // Steering there along the geodesic to the next one.
                    if (leg > 0) {
                        EXPECT_NEAR(turn(azimuths(mid, next).atStart, track.courseAt(t + leg / 2 / speed)), 0, 1e-7)
                            << "round " << round << " leg " << k;
                    }
                }
            }
        const GeoPoint later = track.at((along[n - 1] + 0.3 * distance(c.route[n - 1], c.route[0])) / speed);
        if (c.loop)  // on the way back to the first waypoint
            EXPECT_NEAR(distance(c.route[n - 1], later) + distance(later, c.route[0]),
                        distance(c.route[n - 1], c.route[0]), 1e-6);
        else  // stopped at the last one, for good, heading as it came along the last leg that moved it
            for (double t : {length / speed, length / speed + 1, 1e9}) {
                EXPECT_EQ(distance(track.at(t), c.route[n - 1]), 0) << t;
                size_t last = n - 1;
                while (distance(c.route[last - 1], c.route[n - 1]) == 0)
                    --last;
                EXPECT_NEAR(turn(azimuths(c.route[last - 1], c.route[n - 1]).atEnd, track.courseAt(t)), 0, 1e-7) << t;
            }
        // At rest it heads along its first leg that goes anywhere.
        size_t first = 1;
        while (distance(c.route[0], c.route[first]) == 0)
            ++first;
        EXPECT_NEAR(turn(azimuths(c.route[first - 1], c.route[first]).atStart, Track(c.route, 0, c.loop).courseAt(60)),
                    0, 1e-7);
    }
    // Without speed, or on a loop of no length, it stays at its first waypoint.
    EXPECT_EQ(distance(Track({{1, 2}, {1.1, 2}}, 0, true).at(500), GeoPoint{1, 2}), 0);
    EXPECT_EQ(distance(Track({{1, 2}, {1, 2}}, 20, true).at(500), GeoPoint{1, 2}), 0);
}

TEST(OwnShip, TheCoastLiesWhereTheShipsPositionPutsIt)
{
    // Single coastal points around the ship's way; the ship at 25 knots
    // through them, the world's clock 20 times real time.
    const GeoPoint start{50.95, 1.45};
    const double course = 63, speedKn = 25;
    Scenario s = underWay(start, 3, course, speedKn, 20);
    std::vector<GeoLine> coast;
    for (int k = 0; k < 24; ++k)
        coast.push_back({direct(start, k * 15.0, 1000 + 200.0 * k)});
    ScenarioSweep sweep(std::make_unique<Scene>(s));
    // The land of every view the video reads, and the view it was made for.
    int landsMade = 0;
    GeoPoint landCentre{0, 0};
    sweep.setLandSource([&](const Scenario&, const Projection& view) {
        ++landsMade;
        landCentre = view.centre();
        return LandGrid();
    });
    Page echo, display;
    sweep.start(echo.rows);
    const double pixel = sweep.scene().projection().metresPerPixel();
    const double step = speedKn * kKnot * sweep.simulatedSeconds(1);
    for (int tick = 1; tick <= 3000; ++tick) {
        sweep.tick(echo.rows, display.rows);
        if (tick % 97 != 0)
            continue;
        const double t = sweep.simulatedSeconds();
        const GeoPoint ship = direct(start, course, speedKn * kKnot * t);
        // The display's centre lies on the ship's way, less than a pixel astern.
        const Projection& view = sweep.scene().projection();
        const double astern = distance(view.centre(), ship);
        EXPECT_LT(astern, pixel) << "tick " << tick;
        EXPECT_NEAR(distance(start, view.centre()) + astern, speedKn * kKnot * t, 1e-6);
        // The video reads the land of this view, made when it was taken.
        EXPECT_EQ(distance(landCentre, view.centre()), 0) << "tick " << tick;
        // Each point lies at its pixel from there, within a pixel and a half
        // of where the ship's position now puts it.
        const Projection now(ship, 3);
        for (const GeoLine& line : coast) {
            const PagePoint exact = now.toPage(line[0]), placed = view.toPage(line[0]);
            EXPECT_LE(std::abs(placed.x - exact.x), 1.5);
            EXPECT_LE(std::abs(placed.y - exact.y), 1.5);
        }
    }
    // Projected again once a pixel, no more often.
    const double sailed = speedKn * kKnot * sweep.simulatedSeconds();
    EXPECT_LE(sweep.reprojections(), int64_t(sailed / pixel));
    EXPECT_GE(sweep.reprojections(), int64_t(sailed / (pixel + step)));
    EXPECT_EQ(landsMade, sweep.reprojections() + 1);  // the first view's, then one a reprojection
}

TEST(OwnShip, AStillTargetCrossesTheDisplayAtOwnSpeedTheOtherWay)
{
    for (SweepKind kind : {SweepKind::Beam, SweepKind::Ring}) {
        SCOPED_TRACE(kind == SweepKind::Beam ? "beam" : "ring");
        const GeoPoint start{-33.85, 151.25};
        const double speedKn = 20;
        Scenario s = underWay(start, 3, 90, speedKn, 60);
        s.radar.sweep = kind;
        // A buoy ahead, a little north of the ship's way.
        const GeoPoint buoy = direct(direct(start, 90, 2.9 * 1852), 0, 400);
        s.targets.push_back(stillTarget(buoy));
        ScenarioSweep sweep(std::make_unique<Scene>(s));
        Page echo, display;
        sweep.start(echo.rows);
        const double pixel = sweep.scene().projection().metresPerPixel();
        double firstT = -1, lastT = 0;
        PagePoint first{}, last{};
        for (int tick = 1; tick <= 2000; ++tick) {
            sweep.tick(echo.rows, display.rows);
            const Scene::Echo& e = sweep.scene().echo(0);
            const double t = sweep.simulatedSeconds();
            const PagePoint exact = Projection(direct(start, 90, speedKn * kKnot * t), 3).toPage(buoy);
            if (!e.shown) {
                EXPECT_FALSE(InsideDisplay(exact.x, exact.y) && std::hypot(exact.x - 200, exact.y - 200) < 198);
                continue;
            }
            const PagePoint at = echoCentre(e);
            EXPECT_LE(std::abs(at.x - exact.x), 1.5) << "tick " << tick;
            EXPECT_LE(std::abs(at.y - exact.y), 1.5) << "tick " << tick;
            if (firstT < 0) {
                firstT = t;
                first = at;
            }
            lastT = t;
            last = at;
        }
        // From one rim to the other at the ship's speed, westward; the
        // figure is within the two pixels that rounding may give or take.
        ASSERT_GT(lastT - firstT, 0);
        const double crossed = first.x - last.x;
        EXPECT_GT(crossed, 350);
        EXPECT_NEAR(crossed * pixel / (lastT - firstT), speedKn * kKnot, 2.0 * pixel / (lastT - firstT));
        EXPECT_LE(std::abs(last.y - first.y), 2.0);
    }
}

TEST(OwnShip, AfterLongSailingTheShipsAreWhereAFreshSceneHasThem)
{
    // Still buoys over the ship's way, crossing ships and a looping ferry: 10,000 ticks, the page projected again hundreds
    // of times, targets moving between.
    const GeoPoint start{-33.85, 151.25};
    for (SweepKind kind : {SweepKind::Beam, SweepKind::Ring}) {
        SCOPED_TRACE(kind == SweepKind::Beam ? "beam" : "ring");
        Scenario s = underWay(start, 3, 70, 20, 10);
        s.radar.sweep = kind;
        for (int k = 0; k < 8; ++k)
            s.targets.push_back(stillTarget(direct(start, 70 + 20 * (k % 3 - 1), 1000.0 * k)));
        for (int k = 0; k < 4; ++k) {
            TargetSettings t = stillTarget(direct(start, 90 * k, 2000));
            t.course = 90 * k + 200;
            t.speedKn = 8 + 4 * k;
            t.lengthM = 120;
            s.targets.push_back(t);
        }
        TargetSettings ferry;
        ferry.route = {direct(start, 60, 3000), direct(start, 80, 8000), direct(start, 40, 9000)};
        ferry.latitude = ferry.route[0].latitude;
        ferry.longitude = ferry.route[0].longitude;
        ferry.speedKn = 25;
        ferry.loop = true;
        ferry.lengthM = 200;
        s.targets.push_back(ferry);

        ScenarioSweep sweep(std::make_unique<Scene>(s));
        Page echo, display;
        sweep.start(echo.rows);
        for (int n = 0; n < 10000; ++n)
            sweep.tick(echo.rows, display.rows);
        EXPECT_GT(sweep.reprojections(), 300);

        // Every ship where a fresh scene at this view puts it, and the video
        // painting the ones on the display.
        const Projection& view = sweep.scene().projection();
        Scene fresh(s);
        fresh.setView(view.centre(), view.rangeNm(), sweep.simulatedSeconds());
        int shown = 0, onDisplay = 0;
        for (size_t i = 0; i < s.targets.size(); ++i) {
            const Scene::Echo& e = sweep.scene().echo(i);
            EXPECT_EQ(e.shown, fresh.echo(i).shown) << i;
            EXPECT_EQ(e.x0, fresh.echo(i).x0) << i;
            EXPECT_EQ(e.y0, fresh.echo(i).y0) << i;
            if (!e.shown)
                continue;
            ++onDisplay;
            bool lit = false;
            for (int y = std::max(0, e.y0 - 3); y < std::min(400, e.y0 + e.size + 3); ++y)
                for (int x = std::max(0, e.x0 - 3); x < std::min(400, e.x0 + e.size + 3); ++x)
                    lit = lit || (echo.at(x, y) >> 5) == 7;
            shown += lit;
        }
        EXPECT_GE(onDisplay, 3);
        EXPECT_GE(shown, onDisplay - 1);
    }
}

TEST(OwnShip, TheHeadingLineShowsOnlyWithACourseOrWayOn)
{
    const struct {
        double course;
        bool courseGiven;
        double speedKn;
        bool line;
    } cases[] = {{0, false, 0, false}, {0, false, 12, true}, {135, true, 0, true}, {287.5, true, 30, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.course);
        Scenario s = underWay({50.95, 1.45}, 12, c.course, c.speedKn, 1);
        s.radar.courseGiven = c.courseGiven;
        s.radar.ringsNm = 0;
        const Scene scene(s);
        Page display;
        scene.drawOverlay(display.rows);
        const double a = c.course * M_PI / 180;
        int onLine = 0, elsewhere = 0;
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x) {
                if (display.at(x, y) != kSceneOverlayCode || std::hypot(x - 200, y - 200) > 170)
                    continue;  // the bearing scale and its labels lie beyond
                const double across = std::abs((x - 200) * std::cos(a) - (y - 200) * std::sin(a));
                const double along = (x - 200) * std::sin(a) + (y - 200) * std::cos(a);
                (across <= 1.0 && along >= 0 ? onLine : elsewhere) += 1;
            }
        EXPECT_EQ(elsewhere, 0);
        EXPECT_EQ(onLine > 110, c.line) << onLine;
    }
}

TEST(GridProjection, PlacesPointsWithinAHundredthOfAPixel)
{
    const struct {
        GeoPoint centre;
        bool gridded;
    } centres[] = {{{0, 0}, true},          {{51.03, 1.45}, true},   {{-33.85, 151.25}, true},
                   {{-17.0, 179.95}, true}, {{70.5, -20}, true},     {{-72.0, 100}, true},
                   {{78.2, 15.6}, false}};
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    for (const auto& c : centres)
        for (double rangeNm : {0.25, 3.0, 12.0, 48.0, 96.0}) {
            SCOPED_TRACE(std::to_string(c.centre.latitude) + " " + std::to_string(rangeNm));
            const Projection exact(c.centre, rangeNm);
            const double reach = exact.metresPerPixel() * 200 * 1.42 * 1.1 + 1000;
            GridProjection grid(exact, reach);
            EXPECT_EQ(grid.gridded(), c.gridded);
            double worst = 0;
            // The points' extent, longitudes from the centre's.
            double south = 90, north = -90, west = 180, east = -180;
            for (int k = 0; k < 3000; ++k) {
                const GeoPoint p = direct(c.centre, 360 * unit(random), reach * std::sqrt(unit(random)));
                const PagePoint want = exact.toPage(p), got = grid.toPage(p);
                worst = std::max(worst, std::hypot(got.x - want.x, got.y - want.y));
                const double longitude = std::remainder(p.longitude - c.centre.longitude, 360.0);
                south = std::min(south, p.latitude);
                north = std::max(north, p.latitude);
                west = std::min(west, longitude);
                east = std::max(east, longitude);
            }
            EXPECT_LT(worst, kGridErrorPx);
            // No finer than the aim asks: the spacing whose bilinear error
            // is the aim, h^2 / 8 x R = kGridAimPx pixels, gives at most this
            // many nodes over the points' extent (a step a little under h to
            // fit the box whole, and a node beyond on each side).
            const double h = std::sqrt(8 * kGridAimPx * exact.metresPerPixel() / 6371000.0) * 180 / M_PI;
            const double nodes = (1.25 * (north - south) / h + 2) * (1.25 * (east - west) / h + 2);
            EXPECT_LE(grid.nodesProjected(), c.gridded ? int64_t(nodes) : 0);
        }
}

TEST(OwnShip, TheShippedScenarioSailsPastItsCoast)
{
    // The scenario the README shows: under way, with routed traffic, and the
    // coast of Dover slides by within the first minutes.
    const Scenario s = ReadScenarioFile(TARNSCOPE_DATA_DIR "/scenarios/dover-ferry-under-way.toml");
    EXPECT_GT(s.radar.speedKn, 0);
    EXPECT_TRUE(std::any_of(s.targets.begin(), s.targets.end(), [](const TargetSettings& t) { return t.loop; }));
    ScenarioSweep sweep(std::make_unique<Scene>(s));
    Page echo, display;
    sweep.start(echo.rows);
    // The shore: land cells of the video's land beside water.
    const auto shore = [](const LandGrid& land) {
        std::vector<bool> cells(land.heights().size(), false);
        const int32_t n = land.side();
        for (int32_t j = 1; j + 1 < n; ++j)
            for (int32_t i = 1; i + 1 < n; ++i) {
                const auto at = [&](int32_t a, int32_t b) { return land.heights()[size_t(b) * n + a] > 0; };
                cells[size_t(j) * n + i] = at(i, j) && !(at(i - 1, j) && at(i + 1, j) && at(i, j - 1) && at(i, j + 1));
            }
        return cells;
    };
    const std::vector<bool> first = shore(sweep.land());
    for (int n = 0; n < 600; ++n)
        sweep.tick(echo.rows, display.rows);
    EXPECT_GT(sweep.reprojections(), 20);
    const std::vector<bool> later = shore(sweep.land());
    int shoreBefore = 0, shoreMoved = 0;
    for (size_t i = 0; i < first.size() && i < later.size(); ++i) {
        shoreBefore += first[i];
        shoreMoved += first[i] && !later[i];
    }
    EXPECT_GT(shoreBefore, 300);
    EXPECT_GT(shoreMoved, shoreBefore / 2);
}
