// Own ship at the helm, held against what it was not written from: the
// heading against its analytic course (start + rate x time, the short way
// round), a full turn's track against GeographicLib's geometry of a circle,
// the speed and the distance sailed against the integral of a steady
// acceleration; then the scene that carries out scripted orders in the
// sweep's own steps, answers for every time up to now, and leaves a ship
// without orders exactly as it was.
#include "helm.h"
#include "motion.h"
#include "scene.h"
#include "sweep.h"
#include "world.h"

#include "scenario_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr double kKnot = 1852.0 / 3600;

double distance(GeoPoint a, GeoPoint b)
{
    double metres = 0;
    wgs84().Inverse(a.latitude, a.longitude, b.latitude, b.longitude, metres);
    return metres;
}

// Two headings' difference in degrees, -180..180.
double off(double heading, double truth) { return std::remainder(heading - truth, 360.0); }

Scenario withOrders(GeoPoint start, double course, double speedKn, double timeFactor,
                    std::vector<HelmOrder> orders)
{
    Scenario s;
    s.radar.latitude = start.latitude;
    s.radar.longitude = start.longitude;
    s.radar.rangeNm = 3;
    s.radar.ringsNm = 0.75;
    s.radar.course = course;
    s.radar.courseGiven = true;
    s.radar.speedKn = speedKn;
    s.radar.timeFactor = timeFactor;
    s.coast.kind = CoastKind::None;
    s.orders = std::move(orders);
    return s;
}

}  // namespace

TEST(Helm, AfterAScriptedOrderTheHeadingFollowsTheRateOfTurnTheShortWayRound)
{
    // At each whole second of the sweep's clock, against heading(t) = start
    // + rate x (t - order) until the ordered course. The ship turns against
    // the ground it crosses, and the meridians it crosses converge: the
    // azimuth of a geodesic changes by sin(latitude) x the longitude it
    // spans, so the heading may differ from the formula by at most the
    // largest sine of the latitudes passed times the longitude crossed,
    // there and back (on the equator, next to nothing).
    const struct {
        const char* what;
        double latitude, from, to, rateDegMin, speedKn;
        double turn;  // the turn the short way round, positive to starboard
    } cases[] = {
        {"350 to 010, to starboard through north", 0, 350, 10, 30, 12, +20},
        {"010 to 350, to port through north", 0, 10, 350, 30, 12, -20},
        {"a reversal goes to starboard", 0, 90, 270, 30, 12, +180},
        {"179 degrees to port", 0, 200, 21, 30, 12, -179},
        {"stopped: no way, no turn", 0, 45, 300, 120, 0, -105},
        {"at 2 kn, half the rate", 0, 45, 300, 120, 2, -105},
        {"fast, at 600 degrees a minute", 0, 0, 90, 600, 40, +90},
        {"in the Dover Strait", 51, 350, 10, 30, 12, +20},
        {"off Svalbard, a long slow turn", 78, 300, 100, 10, 20, +160},
        {"south of the equator, 180.5 degrees off: to port", -40, 120, 300.5, 45, 18, -179.5},
    };
    const double orderAt = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s = withOrders({c.latitude, 1.45}, c.from, c.speedKn, 10, {courseOrder(orderAt, c.to)});
        s.radar.rateOfTurnDegMin = c.rateDegMin;
        ScenarioSweep sweep(std::make_unique<Scene>(s));
        Page echo, display;
        sweep.start(echo.rows);
        // Below steerage way (4 kn) the rate falls with the speed.
        const double rateDegS = c.rateDegMin / 60 * std::min(1.0, c.speedKn / s.radar.steerageKn);
        const double turnS = rateDegS == 0 ? 60 : std::abs(c.turn) / rateDegS;
        double sine = 0, crossed = 0, start = 0;
        GeoPoint atOrder{}, last{};
        int second = 0;
        while (sweep.simulatedSeconds() < orderAt + turnS + 30) {
            sweep.tick(echo.rows, display.rows);
            const double t = sweep.simulatedSeconds();
            if (std::abs(t - std::round(t)) > 1e-9 || std::lround(t) == second)
                continue;
            second = int(std::lround(t));
            const World::Helm helm = sweep.scene().world().ownShipHelm();
            EXPECT_EQ(helm.orderedCourse, second < orderAt ? c.from : std::fmod(c.to, 360)) << t;
            if (second <= orderAt) {
                // Up to the order, the scenario's geodesic, whose azimuth
                // has moved on a little from its course: the turn starts
                // from where it is then, the short way round.
                atOrder = last = sweep.scene().world().ownShipPosition(t);
                start = helm.heading;
                EXPECT_NEAR(off(start, c.from), 0, 0.01);
                continue;
            }
            const double turn = std::remainder(c.to - start, 360.0);
            EXPECT_NEAR(std::abs(c.turn) == 180 ? std::abs(turn) : turn, c.turn, 0.01);
            const double turned = std::min((t - orderAt) * rateDegS, std::abs(turn));
            const double truth = start + std::copysign(turned, c.turn);
            const GeoPoint now = sweep.scene().world().ownShipPosition(t);
            crossed += std::abs(std::remainder(now.longitude - last.longitude, 360.0));
            last = now;
            sine = std::max({sine, std::abs(std::sin(now.latitude * M_PI / 180)),
                             std::abs(std::sin(atOrder.latitude * M_PI / 180))});
            // (and a ten-millionth of a degree for the rounding of the steps)
            EXPECT_NEAR(off(helm.heading, truth), 0, 1.01 * sine * crossed + 1e-7) << "second " << t;
            if (c.speedKn == 0) {
                EXPECT_EQ(distance(now, atOrder), 0);
            }
        }
    }
}

TEST(Helm, AFullTurnAtASteadySpeedClosesOnItself)
{
    // A circle of the ship's turning radius, speed / rate, about the point
    // that far abeam to starboard of the start: every step ends on it, and
    // once round, 360 degrees at the rate of turn, the ship is back where it
    // started (within 1 m for every nautical mile sailed). Orders are given
    // ahead of the heading, so the turn runs on without a stop, at steps as
    // short as a tick and as long as a tick at 3600 times real time.
    const struct {
        double latitude, speedKn, rateDegMin, stepS;
    } cases[] = {{51, 12, 30, 0.01}, {51, 12, 30, 36}, {0, 40, 30, 1},  {-33.9, 25, 90, 0.1},
                 {70, 40, 1, 36},    {70, 60, 30, 1},  {78, 8, 600, 0.05}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.latitude << " deg, " << c.speedKn << " kn, " << c.rateDegMin
                                        << " deg/min, steps of " << c.stepS << " s");
        const GeoPoint start{c.latitude, -20};
        OwnShip ship(start, 0, c.speedKn, 0, c.rateDegMin, 5, 4);
        const double perDegree = 60 / c.rateDegMin;  // seconds
        // 170 at once, 270 when through 100, 360 when through 200.
        const struct {
            double at, course;
        } orders[] = {{0, 170}, {100 * perDegree, 270}, {200 * perDegree, 0}};
        const double radius = c.speedKn * kKnot / (c.rateDegMin / 60 * M_PI / 180);
        const GeoPoint centre = direct(start, 90, radius);
        double t = 0;
        size_t next = 0;
        do {
            for (; next < std::size(orders) && orders[next].at <= t; ++next)
                ship.orderCourse(orders[next].course);
            double h = std::min(c.stepS, 360 * perDegree - t);
            if (next < std::size(orders))
                h = std::min(h, orders[next].at - t);
            ship.step(h);
            t += h;
            EXPECT_NEAR(distance(centre, ship.position()), radius, 1e-3 * radius) << t;
        } while (t < 360 * perDegree);
        EXPECT_NEAR(off(ship.heading(), 0), 0, 0.05);
        const double sailedNm = c.speedKn * t / 3600;
        EXPECT_LT(distance(start, ship.position()), 1.0 * sailedNm);
    }
}

TEST(Helm, BelowSteerageWayTheRateOfTurnFollowsTheSpeed)
{
    // Against the integral of rate x min(1, v / steerage) over the time: at
    // a steady speed below steerage way, rate x v / steerage x t; starting
    // from rest with way coming on at the acceleration, rate / steerage x
    // a t^2 / 2 until the speed passes steerage way, the full rate from
    // then on; slowing from above it, the reverse. Steps of mixed lengths,
    // on the equator, where the meridians do not converge.
    const struct {
        const char* what;
        double from, to;  // knots
        double steerageKn;
    } cases[] = {
        {"adrift at 0.1 kn", 0.1, 0.1, 4},  {"at 2 kn, half", 2, 2, 4},   {"at rest", 0, 0, 4},
        {"from rest to 12 kn", 0, 12, 4},   {"from 8 kn to 1 kn", 8, 1, 4}, {"from 3 to 3.5 kn, steerage 6", 3, 3.5, 6},
        {"steerage 0: the full rate at rest", 0, 0, 0},
    };
    const double rateDegS = 0.5, accelKnS = 5.0 / 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OwnShip ship({0, 10}, 0, c.from, 0, rateDegS * 60, accelKnS * 60, c.steerageKn);
        ship.orderSpeed(c.to);
        ship.orderCourse(170);
        // The truth, integrated finely in closed form piece by piece.
        double truth = 0, v = c.from, t = 0;
        const double dt = 1e-3;
        for (int n = 1; n <= 400; ++n) {
            ship.step(n % 3 == 0 ? 0.3 : 0.1);
            ship.step(n % 3 == 0 ? 0.2 : 0.4);
            for (; t < n * 0.5 - dt / 2; t += dt) {
                const double a = v == c.to ? 0 : std::copysign(accelKnS, c.to - v);
                double next = v + a * dt;
                if ((next - c.to) * a > 0)
                    next = c.to;
                const double mean = (v + next) / 2;
                truth += rateDegS * dt * (c.steerageKn == 0 ? 1 : std::min(1.0, mean / c.steerageKn));
                v = next;
            }
            const double expected = std::min(truth, 170.0);
            EXPECT_NEAR(off(ship.heading(), expected), 0, 1e-3 + 1e-9 * truth) << n * 0.5 << " s";
            EXPECT_NEAR(ship.speedKn(), v, 1e-9) << n * 0.5 << " s";
        }
    }
    // Adrift at 0.1 kn the rudder turns it a quarter of a degree in 20 s,
    // not ten.
    OwnShip adrift({0, 10}, 0, 0.1, 0, 30, 5, 4);
    adrift.orderCourse(90);
    adrift.step(20);
    EXPECT_NEAR(adrift.heading(), 0.25, 1e-9);
}

// An order to the reciprocal has no short way round: the helm puts the
// rudder to starboard, as seamen do, whatever the heading.
TEST(Helm, AnExactReversalTurnsToStarboard)
{
    for (const double heading : {0.0, 90.0, 180.0, 270.0}) {
        SCOPED_TRACE(testing::Message() << "heading " << heading);
        OwnShip ship({0, 10}, heading, 12, heading, 30, 5, 4);
        ship.orderCourse(NormalisedBearing(heading + 180));
        ship.step(1);
        EXPECT_NEAR(off(ship.heading(), heading + 0.5), 0, 1e-6);
    }
}

TEST(Helm, BelowSteerageWayEveryTurnIsOnOneCircle)
{
    // The turn follows the distance sailed, so below steerage way the ship
    // runs on the circle of radius steerage / rate whatever its speed: a
    // quarter turn at 1, 2 and 3 kn ends on that circle's quarter point.
    for (double speedKn : {1.0, 2.0, 3.0}) {
        SCOPED_TRACE(testing::Message() << speedKn << " kn");
        const GeoPoint start{0, 10};
        OwnShip ship(start, 0, speedKn, 0, 30, 5, 4);
        ship.orderCourse(90);
        const double radius = 4 * kKnot / (0.5 * M_PI / 180);
        const GeoPoint centre = direct(start, 90, radius);
        while (ship.turning()) {
            ship.step(1);
            EXPECT_NEAR(distance(centre, ship.position()), radius, 1e-3 * radius);
        }
        EXPECT_EQ(ship.heading(), 90);
        EXPECT_LT(distance(ship.position(), direct(centre, 0, radius)), 1.0);
    }
}

TEST(Helm, SpeedChangesAtTheAccelerationAndTheDistanceSailedFollows)
{
    // Straight on: speed(t) = start + a x t until the ordered speed, and the
    // distance from the start (GeographicLib's inverse problem) its integral.
    const struct {
        double from, to, accelKnMin;
    } cases[] = {{0, 12, 5}, {18, 6, 5}, {40, 0, 2.5}, {10, 30, 600}, {12, 12, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to << " kn at " << c.accelKnMin << " kn/min");
        const GeoPoint start{51.03, 1.45};
        OwnShip ship(start, 63, c.from, 63, 30, c.accelKnMin, 4);
        ship.orderSpeed(c.to);
        const double a = std::copysign(c.accelKnMin / 60, c.to - c.from);  // knots a second
        const double changeS = (c.to - c.from) / (a == 0 ? 1 : a);
        for (int second = 1; second <= 1000; ++second) {
            ship.step(0.25);
            ship.step(0.75);
            const double t = second;
            const double speed = t < changeS ? c.from + a * t : c.to;
            EXPECT_NEAR(ship.speedKn(), speed, 1e-9) << t;
            const double sailedKnS = t < changeS ? c.from * t + a * t * t / 2
                                                 : c.from * changeS + a * changeS * changeS / 2 + c.to * (t - changeS);
            EXPECT_NEAR(distance(start, ship.position()), sailedKnS * kKnot, 1e-6) << t;
            // Straight on along one geodesic: heading as it runs on from the start.
            double metres = 0, atStart = 0, atEnd = 0;
            wgs84().Inverse(start.latitude, start.longitude, ship.position().latitude, ship.position().longitude,
                            metres, atStart, atEnd);
            if (metres > 1) {
                EXPECT_NEAR(off(ship.heading(), atEnd), 0, 1e-7) << t;
            }
        }
        EXPECT_TRUE(ship.steady());
    }
}

TEST(Helm, WithoutOrdersOwnShipSailsAsBeforeAndWithThemTheSceneAnswersForEveryTimeSoFar)
{
    const GeoPoint start{50.95, 1.45};
    // No order: the scenario's geodesic, untouched by the ticks.
    {
        const Scenario s = withOrders(start, 120, 18, 30, {});
        ScenarioSweep sweep(std::make_unique<Scene>(s));
        Page echo, display;
        sweep.start(echo.rows);
        for (int n = 0; n < 500; ++n)
            sweep.tick(echo.rows, display.rows);
        const Track track(start, 120, 18);
        for (double t : {0.0, 33.3, sweep.simulatedSeconds(), 1e4}) {
            EXPECT_EQ(distance(sweep.scene().world().ownShipPosition(t), track.at(t)), 0) << t;
        }
        EXPECT_FALSE(sweep.scene().world().ownShipSteered());
    }
    // Orders: a turn and a change of speed, then straight on. Every time up
    // to the last tick is answered as the ticks saw it, within a tenth of a
    // millimetre (a turn is kept a state a second and replayed from there);
    // the ship sails its scenario's geodesic up to the first order.
    HelmOrder faster;
    faster.timeS = 200;
    faster.speedGiven = true;
    faster.speedKn = 25;
    const Scenario s = withOrders(start, 120, 18, 30, {courseOrder(60, 200), faster, courseOrder(420, 150)});
    ScenarioSweep sweep(std::make_unique<Scene>(s));
    Page echo, display;
    sweep.start(echo.rows);
    std::vector<std::pair<double, GeoPoint>> seen;
    for (int n = 0; n < 3000; ++n) {
        sweep.tick(echo.rows, display.rows);
        seen.emplace_back(sweep.simulatedSeconds(), sweep.scene().world().ownShipPosition(sweep.simulatedSeconds()));
        // The display stays centred on it, within the pixel it may go before
        // the world is projected again.
        const Projection& view = sweep.scene().projection();
        EXPECT_LT(distance(view.centre(), seen.back().second), view.metresPerPixel() + 1e-6);
    }
    const Track track(start, 120, 18);
    for (const auto& [t, p] : seen) {
        EXPECT_LT(distance(sweep.scene().world().ownShipPosition(t), p), 1e-4) << t;
        if (t < 60) {
            EXPECT_EQ(distance(p, track.at(t)), 0) << t;
        }
        // Between ticks it lies between the positions the ticks saw.
        const double between = t - 0.15;
        if (between > 0) {
            const GeoPoint q = sweep.scene().world().ownShipPosition(between);
            const GeoPoint before = sweep.scene().world().ownShipPosition(t - 0.3);
            EXPECT_NEAR(distance(before, q) + distance(q, p), distance(before, p), 1e-3) << t;
        }
    }
    const World::Helm helm = sweep.scene().world().ownShipHelm();
    EXPECT_NEAR(off(helm.heading, 150), 0, 0.05);
    EXPECT_EQ(helm.orderedCourse, 150);
    EXPECT_EQ(helm.speedKn, 25);
    EXPECT_GT(sweep.reprojections(), 100);
}

TEST(Helm, ASlowTurnKeepsAStateASecondNotOneATick)
{
    // Half an hour of a turn at 1 degree a minute, steered in 10 ms steps as
    // the window's clock does: 180,000 steps, and a state kept at most once a
    // simulated second, so a turn of hours stays within a few megabytes.
    Scenario s = withOrders({50.95, 1.45}, 0, 12, 1, {courseOrder(0, 90)});
    s.radar.rateOfTurnDegMin = 1;
    World world(s);
    std::vector<std::pair<double, GeoPoint>> seen;
    for (int n = 1; n <= 180000; ++n) {
        world.steerOwnShip(n * 0.01);
        if (n % 997 == 0)
            seen.emplace_back(n * 0.01, world.ownShipPosition(n * 0.01));
    }
    EXPECT_LE(world.helmLogSize(), 1800u + 2);
    // The rate of turn against the ground, less the meridians' convergence
    // over the 6 nm sailed.
    EXPECT_NEAR(world.ownShipHelm().heading, 30, 0.2);
    // Every time answered later is where the helm was then.
    for (const auto& [t, p] : seen)
        EXPECT_LT(distance(world.ownShipPosition(t), p), 1e-4) << t;
}

// A fix from outside: own ship jumps to it and sails on from there at its
// course and speed; what it did before stays as it was, and the display
// catches up with the jump on the next tick.
TEST(Helm, AFixPutsOwnShipWhereItSaysAndTheDisplayFollows)
{
    const GeoPoint start{50.95, 1.45};
    const Scenario s = withOrders(start, 120, 18, 1, {});
    ScenarioSweep sweep(std::make_unique<Scene>(s));
    Page echo, display;
    sweep.start(echo.rows);
    for (int n = 0; n < 1000; ++n)
        sweep.tick(echo.rows, display.rows);
    const double at = sweep.simulatedSeconds();
    const GeoPoint before = sweep.scene().world().ownShipPosition(5);
    double lat = 0, lon = 0;
    wgs84().Direct(start.latitude, start.longitude, 10, 2000, lat, lon);
    const GeoPoint fix{lat, lon};
    sweep.fixOwnShip(fix, 300, 45);  // faster than the helm may order
    const World& world = sweep.scene().world();
    EXPECT_EQ(distance(world.ownShipPosition(5), before), 0);
    EXPECT_LT(distance(world.ownShipPosition(at), fix), 1e-6);
    for (double later : {1.0, 60.0, 600.0}) {
        wgs84().Direct(fix.latitude, fix.longitude, 300, 45 * kKnot * later, lat, lon);
        EXPECT_LT(distance(world.ownShipPosition(at + later), {lat, lon}), 0.01) << later;
    }
    const World::Helm helm = world.ownShipHelm();
    EXPECT_NEAR(helm.heading, 300, 1e-9);
    EXPECT_EQ(helm.speedKn, 45);
    EXPECT_EQ(helm.orderedCourse, 300);
    for (int n = 0; n < 200; ++n) {
        sweep.tick(echo.rows, display.rows);
        const Projection& view = sweep.scene().projection();
        EXPECT_LT(distance(view.centre(), world.ownShipPosition(sweep.simulatedSeconds())),
                  view.metresPerPixel() + 1e-6)
            << n;
    }
}

// The heading line turns with the bow and leaves nothing behind: at every
// frame shown during a turn, each pixel of the overlay's colour on the
// display is one the overlay draws now.
TEST(Helm, TheHeadingLineLeavesNoTrailWhileTurning)
{
    const Scenario s = withOrders({50.95, 1.45}, 0, 18, 30, {courseOrder(1, 90)});
    ScenarioSweep sweep(std::make_unique<Scene>(s));
    Page echo, display, overlay;
    sweep.start(echo.rows);
    int checked = 0;
    for (int n = 1; n <= 800; ++n) {
        if (!sweep.tick(echo.rows, display.rows) || n % 50 != 1)
            continue;
        std::fill(overlay.bytes.begin(), overlay.bytes.end(), 0);
        sweep.scene().drawOverlay(overlay.rows);
        int stale = 0;
        for (int32_t y = 0; y < 400; ++y)
            for (int32_t x = 0; x < 400; ++x)
                stale += GetPixel(display.rows, x, y) == uint32_t(kSceneOverlayCode) &&
                         GetPixel(overlay.rows, x, y) != uint32_t(kSceneOverlayCode);
        EXPECT_EQ(stale, 0) << "tick " << n << ", heading " << sweep.scene().world().ownShipHelm().heading;
        ++checked;
    }
    EXPECT_GE(checked, 15);
    EXPECT_NEAR(off(sweep.scene().world().ownShipHelm().heading, 90), 0, 0.05);
}
