// Target tracking: plot extraction, CPA/TCPA against hand-worked cases, the
// tracker's life cycle and alarms, the NMEA sentences, and the accuracy of
// the whole chain (painted video -> plots -> tracks) on the IMO A.823(19)
// test scenarios against their analytic truth.
#include "cpa.h"
#include "plots.h"
#include "tracker.h"
#include "tracking_sentences.h"
#include "trial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNm = 1852.0;
constexpr double kKn = 1852.0 / 3600.0;

double angleError(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180)
        d -= 360;
    if (d < -180)
        d += 360;
    return std::fabs(d);
}

// ---------------------------------------------------------------- plots

struct Spoke {
    int index;
    std::vector<uint8_t> cells;
};

std::vector<Plot> extract(const std::vector<Spoke>& spokes, int perTurn = 2048, double cellMetres = 10)
{
    PlotExtractor x;
    for (const Spoke& s : spokes)
        x.addSpoke(s.index, perTurn, s.cells, cellMetres, s.index * 0.001);
    x.flush();
    return x.takePlots();
}

TEST(PlotExtraction, CentreIsTheBrightnessWeightedMeanOfTheCells)
{
    // Spoke 10: cells 5 (1) and 6 (3); spoke 11: cell 6 (4). 360/2048 degrees a spoke.
    const std::vector<Spoke> spokes = {{9, std::vector<uint8_t>(20, 0)},
                                       {10, {0, 0, 0, 0, 0, 1, 3, 0}},
                                       {11, {0, 0, 0, 0, 0, 0, 4, 0}},
                                       {12, std::vector<uint8_t>(20, 0)}};
    const auto plots = extract(spokes);
    ASSERT_EQ(plots.size(), 1u);
    const double step = 360.0 / 2048;
    EXPECT_NEAR(plots[0].rangeMetres, (1 * 55.0 + 3 * 65.0 + 4 * 65.0) / 8, 1e-9);
    EXPECT_NEAR(plots[0].bearingDeg, (4 * 10 * step + 4 * 11 * step) / 8, 1e-9);
    EXPECT_NEAR(plots[0].seconds, (4 * 0.010 + 4 * 0.011) / 8, 1e-12);
    EXPECT_EQ(plots[0].cells, 3);
    EXPECT_NEAR(plots[0].depthMetres, 20, 1e-9);
    EXPECT_NEAR(plots[0].widthDeg, 2 * step, 1e-9);
}

TEST(PlotExtraction, EchoAcrossNorthComesOutNearNorth)
{
    // Equal weights on spokes 2046, 2047, 0, 1: centre half a spoke west of north.
    std::vector<Spoke> spokes;
    for (int i : {2045, 2046, 2047, 0, 1, 2})
        spokes.push_back({i, {0, 0, static_cast<uint8_t>(i == 2045 || i == 2 ? 0 : 7), 0}});
    const auto plots = extract(spokes);
    ASSERT_EQ(plots.size(), 1u);
    EXPECT_NEAR(plots[0].bearingDeg, 360 - 0.5 * 360.0 / 2048, 1e-9);
}

TEST(PlotExtraction, JoinsAndSeparatesEchoesAndDropsLand)
{
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> spokes;  // consecutive, from spoke 100
        size_t plots;
    };
    const std::vector<uint8_t> blank(64, 0);
    std::vector<uint8_t> deep(120, 0);
    std::fill(deep.begin() + 2, deep.begin() + 118, 5);  // 1160 m deep at 10 m cells
    std::vector<uint8_t> u1(64, 0), u2(64, 0), u3(64, 0);
    u1[5] = u1[20] = 3;                                 // two arms ...
    u2[5] = u2[20] = 3;
    std::fill(u3.begin() + 5, u3.begin() + 21, 3);       // ... joined at the bottom: one echo
    std::vector<uint8_t> two(64, 0);
    two[5] = two[7] = 9;                                 // a gap of one cell: two echoes
    std::vector<uint8_t> diagA(64, 0), diagB(64, 0);
    diagA[10] = 9;
    diagB[11] = 9;                                       // diagonal neighbours: one echo
    const std::vector<Case> cases = {
        {"U shape joins", {blank, u1, u2, u3, blank}, 1},
        {"gap separates", {blank, two, blank}, 2},
        {"diagonal joins", {blank, diagA, diagB, blank}, 1},
        {"land is dropped", {blank, deep, deep, blank}, 0},
    };
    for (const Case& c : cases) {
        std::vector<Spoke> spokes;
        for (size_t i = 0; i < c.spokes.size(); ++i)
            spokes.push_back({static_cast<int>(100 + i), c.spokes[i]});
        EXPECT_EQ(extract(spokes, 2048, 10.0).size(), c.plots) << c.name;
    }
    // Wider than 20 degrees at 2048 spokes: land too.
    std::vector<Spoke> wide;
    for (int i = 0; i < 150; ++i)
        wide.push_back({i, {0, 4, 0}});
    wide.push_back({150, {0, 0, 0}});
    EXPECT_TRUE(extract(wide).empty());
}

TEST(PlotExtraction, SkippedSpokeClosesEchoesAndBadInputThrows)
{
    PlotExtractor x;
    const std::vector<uint8_t> lit = {0, 5, 0};
    x.addSpoke(10, 2048, lit, 10, 0);
    x.addSpoke(12, 2048, lit, 10, 0);  // 11 missing: two echoes, not one
    x.flush();
    EXPECT_EQ(x.takePlots().size(), 2u);
    EXPECT_THROW(x.addSpoke(2048, 2048, lit, 10, 0), std::invalid_argument);
    EXPECT_THROW(x.addSpoke(-1, 2048, lit, 10, 0), std::invalid_argument);
    EXPECT_THROW(x.addSpoke(0, 0, lit, 10, 0), std::invalid_argument);
    EXPECT_THROW(x.addSpoke(0, 2048, lit, 0, 0), std::invalid_argument);
    EXPECT_THROW(x.addSpoke(0, 2048, lit, NAN, 0), std::invalid_argument);
    EXPECT_THROW(x.addSpoke(0, 2048, lit, 10, INFINITY), std::invalid_argument);
}

// ---------------------------------------------------------------- CPA

TEST(Cpa, HandWorkedCases)
{
    struct Case {
        const char* name;
        EastNorth position;  // target from own ship, m
        EastNorth velocity;  // relative, m/s
        double cpaNm, tcpaMin;
    };
    const double v20 = 20 * kKn;
    const std::vector<Case> cases = {
        // 8 nm dead ahead closing at 20 kn: collision in 24 min.
        {"head-on", {0, 8 * kNm}, {0, -v20}, 0.0, 24.0},
        // 3 nm east moving west at 20 kn, 2 nm north of our track: passes 2 nm ahead in 9 min.
        {"crossing", {3 * kNm, 2 * kNm}, {-v20, 0}, 2.0, 9.0},
        // Same speed, same course: the range never changes.
        {"parallel", {1 * kNm, 1 * kNm}, {0, 0}, std::sqrt(2.0), 0.0},
        // 2 nm astern and opening at 10 kn: CPA was 12 min ago at 0.
        {"past", {0, -2 * kNm}, {0, -10 * kKn}, 0.0, -12.0},
        // 5 nm at 045 moving 270 at 10 kn: closest on the north axis, 3.536 nm off, 21.2 min.
        {"diagonal", {5 * kNm / std::sqrt(2.0), 5 * kNm / std::sqrt(2.0)}, {-10 * kKn, 0}, 5 / std::sqrt(2.0),
         5 / std::sqrt(2.0) / 10 * 60},
    };
    for (const Case& c : cases) {
        const CpaTcpa r = ComputeCpa(c.position, c.velocity);
        EXPECT_NEAR(r.cpaNm, c.cpaNm, 1e-9) << c.name;
        EXPECT_NEAR(r.tcpaMin, c.tcpaMin, 1e-9) << c.name;
    }
    // Course and speed round the compass.
    const CourseSpeed cs = CourseSpeedOf(VelocityOf(237.5, 12.0));
    EXPECT_NEAR(cs.courseDeg, 237.5, 1e-9);
    EXPECT_NEAR(cs.speedKn, 12.0, 1e-9);
    EXPECT_NEAR(VelocityOf(90, 10).east, 10 * kKn, 1e-12);
}

// ---------------------------------------------------------------- tracker with direct plots

// Ships in straight motion seen by a perfect radar: one plot each per scan,
// at the ship's place.
struct Ship {
    EastNorth start;  // m at t = 0
    EastNorth velocity;
    EastNorth at(double t) const { return {start.east + velocity.east * t, start.north + velocity.north * t}; }
};

struct DirectScene {
    double scan = 2.5;
    OwnShipState own{0, {0, 0}, 0, 0};
    std::vector<Ship> ships;

    OwnShipState ownAt(double t) const
    {
        const EastNorth v = VelocityOf(own.courseDeg, own.speedKn);
        return {t, {own.positionM.east + v.east * t, own.positionM.north + v.north * t}, own.courseDeg, own.speedKn};
    }
    std::vector<Plot> plots(double t, const std::vector<bool>* painted = nullptr) const
    {
        std::vector<Plot> out;
        const OwnShipState o = ownAt(t);
        for (size_t i = 0; i < ships.size(); ++i) {
            if (painted && !(*painted)[i])
                continue;
            const EastNorth p = ships[i].at(t);
            Plot plot;
            RangeBearingOf({p.east - o.positionM.east, p.north - o.positionM.north}, plot.rangeMetres, plot.bearingDeg);
            plot.seconds = t;
            // A ship's echo: a pulse and a ship deep, a beam wide.
            plot.depthMetres = 50;
            plot.widthDeg = 1.2;
            out.push_back(plot);
        }
        return out;
    }
};

TEST(Tracker, TargetNoLongerPaintedIsLostWithinTenScansAndAlarmsOnce)
{
    DirectScene scene;
    scene.ships = {{{0, 5 * kNm}, VelocityOf(270, 12)}};
    Tracker tracker;
    tracker.update(scene.ownAt(0), scene.plots(0));
    const auto id = tracker.acquire(5 * kNm, 0);
    ASSERT_TRUE(id.has_value());
    for (int k = 1; k <= 40; ++k)
        tracker.update(scene.ownAt(k * 2.5), scene.plots(k * 2.5));
    ASSERT_EQ(tracker.track(*id)->status, TrackStatus::Tracking);
    int lostAt = -1, alarms = 0;
    const std::vector<bool> none = {false};
    for (int k = 41; k <= 60; ++k) {
        tracker.update(scene.ownAt(k * 2.5), scene.plots(k * 2.5, &none));
        const auto r = tracker.track(*id);
        ASSERT_TRUE(r.has_value());
        if (r->status == TrackStatus::Lost && lostAt < 0)
            lostAt = k;
        if (r->alarms.lost && k == lostAt)
            ++alarms;
    }
    ASSERT_GT(lostAt, 0);
    EXPECT_LE(lostAt - 40, 10);
    EXPECT_EQ(alarms, 1);
    EXPECT_TRUE(tracker.track(*id)->alarms.lost);  // until acknowledged ...
    EXPECT_TRUE(tracker.acknowledge(*id));
    EXPECT_FALSE(tracker.track(*id).has_value());  // ... which removes it
    EXPECT_FALSE(tracker.acknowledge(*id));
}

TEST(Tracker, TargetSeenOnFiveOfTenScansStays)
{
    DirectScene scene;
    scene.ships = {{{2 * kNm, 3 * kNm}, VelocityOf(180, 8)}};
    Tracker tracker;
    tracker.update(scene.ownAt(0), scene.plots(0));
    const auto id = tracker.acquire(std::hypot(2, 3) * kNm, std::atan2(2, 3) * 180 / kPi);
    ASSERT_TRUE(id.has_value());
    for (int k = 1; k <= 100; ++k) {
        const std::vector<bool> painted = {k < 20 || k % 2 == 0};
        tracker.update(scene.ownAt(k * 2.5), scene.plots(k * 2.5, &painted));
    }
    const auto r = tracker.track(*id);
    ASSERT_TRUE(r.has_value());
    EXPECT_NE(r->status, TrackStatus::Lost);
    EXPECT_NEAR(r->trueSpeedKn, 8, 0.3);
    const auto past = tracker.history(*id);
    ASSERT_GT(past.size(), 50u);
    for (size_t i = 1; i < past.size(); ++i)
        EXPECT_GT(past[i].seconds, past[i - 1].seconds);
}

TEST(Tracker, GuardZoneAcrossNorthRaisesNewTargetOncePerTrack)
{
    DirectScene scene;
    // One ship coming into the zone 350 .. 010 between 3 and 5 nm from 6 nm
    // north, one passing well outside it.
    scene.ships = {{{0, 6 * kNm}, VelocityOf(180, 20)}, {{-4 * kNm, -4 * kNm}, VelocityOf(90, 10)}};
    Tracker tracker;
    const GuardZone zone{3, 5, 350, 10};
    tracker.setGuardZones(std::span(&zone, 1));
    int raised = 0;
    std::optional<int> id;
    for (int k = 0; k <= 200; ++k) {
        tracker.update(scene.ownAt(k * 2.5), scene.plots(k * 2.5));
        for (const TrackReport& r : tracker.tracks()) {
            EXPECT_EQ(r.acquisition, Acquisition::Automatic);
            if (r.alarms.newTarget) {
                ++raised;
                id = r.id;
                EXPECT_LE(r.rangeNm, 5.01);
                tracker.acknowledge(r.id);
            }
        }
    }
    EXPECT_EQ(raised, 1);
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(tracker.tracks().size(), 1u);  // the other ship is never acquired
    const GuardZone three[3] = {zone, zone, zone};
    EXPECT_THROW(tracker.setGuardZones(three), std::invalid_argument);
    const GuardZone inverted{5, 3, 0, 10};
    EXPECT_THROW(tracker.setGuardZones(std::span(&inverted, 1)), std::invalid_argument);
}

// Automatic acquisition in a guard zone all round: an echo becomes a track
// once seen on 3 of the last 4 scans at places one speed up to 100 kn
// explains, no larger than a ship, clear of land and exclusion areas.
TEST(Tracker, GuardZoneAcquiresOnlyWhatPersistsAtAShipsSpeedAndSize)
{
    struct Case {
        const char* what;
        double speedKn;
        std::vector<bool> painted;  // by scan, repeated
        double depthMetres;
        bool barred, excluded;
        int acquiredAtScan;  // 0: never in 40 scans
    };
    const Case cases[] = {
        {"a ship", 12, {true}, 50, false, false, 3},
        {"a ship missed once", 12, {true, false, true, true}, 50, false, false, 4},
        {"seen on every other scan", 12, {true, false}, 50, false, false, 0},
        {"faster than any ship", 150, {true}, 50, false, false, 0},
        {"the echo of an island", 0, {true}, 1500, false, false, 0},
        {"on land", 12, {true}, 50, true, false, 0},
        {"in an exclusion sector", 12, {true}, 50, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DirectScene scene;
        scene.ships = {{{0, 3 * kNm}, VelocityOf(90, c.speedKn)}};
        Tracker tracker;
        const GuardZone zone{1, 6, 0, 0}, excluded{2, 4, 300, 60};
        tracker.setGuardZones(std::span(&zone, 1));
        if (c.excluded)
            tracker.setExclusionSectors(std::span(&excluded, 1));
        if (c.barred)
            tracker.setBarred([](EastNorth p) { return p.north > 2 * kNm; });
        int acquiredAt = 0;
        for (int k = 1; k <= 40 && acquiredAt == 0; ++k) {
            const std::vector<bool> painted = {c.painted[(k - 1) % c.painted.size()]};
            std::vector<Plot> plots = scene.plots(k * 2.5, &painted);
            for (Plot& p : plots) {
                p.depthMetres = c.depthMetres;
                p.widthDeg = 1;
            }
            tracker.update(scene.ownAt(k * 2.5), plots);
            if (!tracker.tracks().empty())
                acquiredAt = k;
        }
        EXPECT_EQ(acquiredAt, c.acquiredAtScan);
        if (acquiredAt > 0) {
            const TrackReport r = tracker.tracks().front();
            EXPECT_EQ(r.acquisition, Acquisition::Automatic);
            // The history's plots give the track its motion from the start.
            EXPECT_NEAR(r.trueSpeedKn, c.speedKn, 3);
            EXPECT_EQ(tracker.tentatives(), 0u);
        }
    }
}

// The operator's acquisition takes the echo whose extent (100 m deep, 1
// degree wide: 97 m across at 3 nm), grown by the tolerance, holds the place;
// the nearest-plot rule of a scenario's own acquisitions takes it from
// 500 m.
TEST(Tracker, AcquireEchoTakesOnlyTheEchoAtThePlace)
{
    struct Case {
        double alongM, acrossM, toleranceM;
        Tracker::Outcome outcome;
    };
    const Case cases[] = {
        {0, 0, 0, Tracker::Outcome::Acquired},      {45, 45, 0, Tracker::Outcome::Acquired},
        {60, 0, 0, Tracker::Outcome::NoEcho},       {0, 60, 0, Tracker::Outcome::NoEcho},
        {60, 0, 15, Tracker::Outcome::Acquired},    {420, 0, 15, Tracker::Outcome::NoEcho},
        {-420, 0, 15, Tracker::Outcome::NoEcho},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.alongM) + " m along, " + std::to_string(c.acrossM) + " m across");
        Tracker tracker;
        Plot plot{3 * kNm, 0, 0, 100, 1, 20, 200};
        tracker.update({0, {0, 0}, 0, 0}, std::span(&plot, 1));
        const double bearing = std::atan2(c.acrossM, 3 * kNm + c.alongM) * 180 / kPi;
        const double range = std::hypot(c.acrossM, 3 * kNm + c.alongM);
        EXPECT_EQ(tracker.acquireEcho(range, bearing, c.toleranceM).outcome, c.outcome);
        if (c.outcome == Tracker::Outcome::NoEcho) {
            EXPECT_EQ(tracker.acquireNearest(range, bearing).outcome, Tracker::Outcome::Acquired);
        }
    }
}

// A track that runs above 100 kn for 30 s is dropped; one at 90 kn stays.
TEST(Tracker, TrackFasterThanAnyShipIsDropped)
{
    DirectScene scene;
    scene.ships = {{{0, 3 * kNm}, VelocityOf(90, 130)}, {{0, -3 * kNm}, VelocityOf(90, 90)}};
    Tracker tracker;
    tracker.update(scene.ownAt(0), scene.plots(0));
    const auto fast = tracker.acquire(3 * kNm, 0);
    const auto slow = tracker.acquire(3 * kNm, 180);
    ASSERT_TRUE(fast && slow);
    double droppedAt = -1;
    for (int k = 1; k <= 40; ++k) {
        tracker.update(scene.ownAt(k * 2.5), scene.plots(k * 2.5));
        if (droppedAt < 0 && !tracker.track(*fast))
            droppedAt = k * 2.5;
    }
    // Its speed is above 100 kn after a few scans, then 30 s.
    EXPECT_GE(droppedAt, 30);
    EXPECT_LE(droppedAt, 45);
    ASSERT_TRUE(tracker.track(*slow));
    EXPECT_NEAR(tracker.track(*slow)->trueSpeedKn, 90, 1);
}

TEST(Tracker, CpaAlarmRule)
{
    // Own ship 10 kn north; each target is placed so that, with it tracked,
    // the CPA and TCPA are as in the table; limits 1 nm and 12 min.
    struct Case {
        const char* name;
        double cpaNm, tcpaMin;
        bool alarm;
    };
    const std::vector<Case> cases = {
        {"close and soon", 0.5, 8, true},
        {"close but later than the limit", 0.5, 16, false},
        {"soon but wide", 3.0, 8, false},
        {"past", 0.5, -4, false},
    };
    for (const Case& c : cases) {
        // Relative motion 15 kn west; at t = 2 min (when read) the target is
        // cpa north of own ship's track line and tcpa * 15 kn east of the CPA point.
        DirectScene scene;
        scene.own = {0, {0, 0}, 0, 10};
        const EastNorth rel = VelocityOf(270, 15);
        const EastNorth ownV = VelocityOf(0, 10);
        const double tRead = 120;
        const EastNorth relAtRead{c.tcpaMin * 60 * 15 * kKn, c.cpaNm * kNm};
        const EastNorth ownAtRead{0, ownV.north * tRead};
        scene.ships = {{{ownAtRead.east + relAtRead.east - (rel.east + ownV.east) * tRead,
                         ownAtRead.north + relAtRead.north - (rel.north + ownV.north) * tRead},
                        {rel.east + ownV.east, rel.north + ownV.north}}};
        Tracker tracker;
        tracker.update(scene.ownAt(0), scene.plots(0));
        const auto p = scene.plots(0)[0];
        const auto id = tracker.acquire(p.rangeMetres, p.bearingDeg);
        ASSERT_TRUE(id.has_value()) << c.name;
        for (int k = 1; k * 2.5 <= tRead; ++k)
            tracker.update(scene.ownAt(k * 2.5), scene.plots(k * 2.5));
        const auto r = tracker.track(*id);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, TrackStatus::Tracking) << c.name;
        EXPECT_NEAR(r->cpaNm, c.cpaNm, 0.02) << c.name;
        EXPECT_NEAR(r->tcpaMin, c.tcpaMin, 0.05) << c.name;
        EXPECT_EQ(r->alarms.cpa, c.alarm) << c.name;
        if (c.alarm) {
            tracker.acknowledge(*id);
            tracker.update(scene.ownAt(tRead + 2.5), scene.plots(tRead + 2.5));
            EXPECT_FALSE(tracker.track(*id)->alarms.cpa) << c.name;
            EXPECT_TRUE(tracker.track(*id)->dangerous) << c.name;
        }
    }
}

TEST(Tracker, TrialManoeuvreAndRelativeMotion)
{
    // A ship stopped 2 nm north; own ship 10 kn north: collision in 12 min.
    // Turning to 090 at 10 kn would pass it at 2 nm, now.
    DirectScene scene;
    scene.own = {0, {0, 0}, 0, 10};
    scene.ships = {{{0, 2 * kNm + 10 * kKn * 60}, {0, 0}}};
    Tracker tracker;
    tracker.update(scene.ownAt(0), scene.plots(0));
    const auto id = tracker.acquire(scene.plots(0)[0].rangeMetres, 0);
    ASSERT_TRUE(id.has_value());
    for (int k = 1; k <= 24; ++k)
        tracker.update(scene.ownAt(k * 2.5), scene.plots(k * 2.5));
    const auto r = tracker.track(*id);
    EXPECT_NEAR(r->cpaNm, 0, 0.02);
    EXPECT_NEAR(r->tcpaMin, 12, 0.1);
    EXPECT_NEAR(r->relativeCourseDeg, 180, 0.5);
    EXPECT_NEAR(r->relativeSpeedKn, 10, 0.1);
    EXPECT_NEAR(r->trueSpeedKn, 0, 0.1);
    const auto trial = tracker.trialManoeuvre(90, 10);
    ASSERT_EQ(trial.size(), 1u);
    EXPECT_NEAR(trial[0].cpa.cpaNm, 2, 0.02);
    EXPECT_NEAR(trial[0].cpa.tcpaMin, 0, 0.1);
    EXPECT_FALSE(trial[0].dangerous);
    EXPECT_FALSE(tracker.acquire(7 * kNm, 123).has_value());  // nothing there
}

// ---------------------------------------------------------------- trial manoeuvre

TEST(Trial, WithoutDelayAndWithATurnAtOnceItIsTheRelativeMotionCpa)
{
    const struct {
        double ownCourse, ownSpeed, trialCourse, trialSpeed;
        EastNorth target, targetV;
    } cases[] = {
        {0, 10, 90, 10, {0, 2 * kNm}, {0, 0}},
        {0, 10, 60, 12, {3 * kNm, 4 * kNm}, {-5 * kKn, 0}},
        {200, 15, 20, 8, {-1 * kNm, 0.5 * kNm}, {3 * kKn, -2 * kKn}},
        {90, 12, 90, 0, {2 * kNm, 0}, {-10 * kKn, 0}},
        {0, 10, 180, 10, {0, 1 * kNm}, {0, 0}},        // opening: a past CPA
        {45, 10, 45, 10, {1 * kNm, -2 * kNm}, VelocityOf(45, 10)},  // no relative motion
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "trial " << c.trialCourse << " at " << c.trialSpeed);
        const OwnShipState own{100, {500, -300}, c.ownCourse, c.ownSpeed};
        const EastNorth at{own.positionM.east + c.target.east, own.positionM.north + c.target.north};
        TrialOrder order;
        order.courseDeg = c.trialCourse;
        order.speedKn = c.trialSpeed;
        order.rateOfTurnDegMin = std::numeric_limits<double>::infinity();
        const CpaTcpa trial = TrialCpa(own, order, at, c.targetV);
        const EastNorth v = VelocityOf(c.trialCourse, c.trialSpeed);
        const CpaTcpa truth = ComputeCpa(c.target, {c.targetV.east - v.east, c.targetV.north - v.north});
        EXPECT_NEAR(trial.cpaNm, truth.cpaNm, 1e-9);
        EXPECT_NEAR(trial.tcpaMin, truth.tcpaMin, 1e-9);
    }
}

TEST(Trial, OwnShipHoldsOnForTheDelayThenTurnsOnItsCircle)
{
    // Own ship at the origin on 000 at 12 kn, turning at 30 degrees a minute:
    // a circle of radius R = v / rate, a quarter of it in 3 min. Each target
    // is put where the geometry of that path gives its CPA by hand.
    const double v = 12 * kKn, rate = 0.5 * kPi / 180;  // m/s, rad/s
    const double R = v / rate;
    const double slowR = 4 * kKn / rate;  // below steerage way (4 kn): the steerage speed's circle
    const double inside = (R + 100) / std::sqrt(2.0);
    const struct {
        const char* what;
        double trialCourse, trialSpeed, delayMin;
        EastNorth target, targetV;
        double cpaNm, tcpaMin;
    } cases[] = {
        {"to starboard at once, then east past a ship stopped ahead of the new course", 90, 12, 0,
         {R + 2 * kNm, R + 0.5 * kNm}, {0, 0}, 0.5, 3 + 10},
        {"3 min on, then the turn", 90, 12, 3, {R + 2 * kNm, 3 * 60 * v + R - 0.5 * kNm}, {0, 0}, 0.5, 3 + 3 + 10},
        {"1.5 min on, then to port", 270, 12, 1.5, {-R - 2 * kNm, 90 * v + R + 0.5 * kNm}, {0, 0}, 0.5,
         1.5 + 3 + 10},
        {"closest in the middle of the turn", 90, 12, 0, {R - inside, inside}, {0, 0}, 100 / kNm, 1.5},
        {"at 2 kn, half the rate on the steerage speed's circle", 90, 2, 0,
         {slowR + 0.5 * kNm, slowR + 0.1 * kNm}, {0, 0}, 0.1, 6 + 15},
        {"a ship running north 2 nm east, after 6 min on and a turn at once", 90, 12, 6, {2 * kNm, 0},
         {0, 12 * kKn}, std::sqrt(2.0), 6 + 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const OwnShipState own{0, {0, 0}, 0, 12};
        TrialOrder order;
        order.courseDeg = c.trialCourse;
        order.speedKn = c.trialSpeed;
        order.delayS = c.delayMin * 60;
        order.rateOfTurnDegMin = c.targetV.north > 0 ? std::numeric_limits<double>::infinity() : 30;
        order.steerageKn = 4;
        const CpaTcpa trial = TrialCpa(own, order, c.target, c.targetV);
        EXPECT_NEAR(trial.cpaNm, c.cpaNm, 1e-6);
        EXPECT_NEAR(trial.tcpaMin, c.tcpaMin, 1e-4);
    }
}

TEST(Trial, TheCpaIsTheLeastDistanceOfAPathSailedStepByStep)
{
    // Random manoeuvres against random ships: the least distance of own ship
    // steered a tenth of a second at a time (heading, then position, by the
    // midpoint of each step) within 3 m of TrialCpa's, and its time within
    // the few seconds a flat minimum leaves to it.
    std::mt19937 random(35);
    std::uniform_real_distribution<double> course(0, 360), speed(1, 20), delay(0, 5), rate(10, 120), range(0, 4),
        targetSpeed(0, 20);
    int checked = 0;
    for (int n = 0; n < 60; ++n) {
        const OwnShipState own{0, {0, 0}, course(random), speed(random)};
        TrialOrder order;
        order.courseDeg = course(random);
        order.speedKn = speed(random);
        order.delayS = delay(random) * 60;
        order.rateOfTurnDegMin = rate(random);
        order.steerageKn = 4;
        const EastNorth target = OffsetOf(range(random) * kNm, course(random));
        const EastNorth w = VelocityOf(course(random), targetSpeed(random));
        const CpaTcpa trial = TrialCpa(own, order, target, w);
        if (!(trial.tcpaMin > 0 && trial.tcpaMin < 25))
            continue;
        ++checked;
        double turn = std::remainder(order.courseDeg - own.courseDeg, 360.0);
        if (turn == -180)
            turn = 180;
        const double rateDegS = order.rateOfTurnDegMin / 60 * std::min(1.0, order.speedKn / order.steerageKn);
        double heading = own.courseDeg, turned = 0, east = 0, north = 0;
        double least = std::hypot(target.east, target.north), at = 0;
        const double dt = 0.1;
        for (double t = dt; t <= 30 * 60; t += dt) {
            double speedKn = own.speedKn, h0 = heading;
            if (t > order.delayS + 1e-9) {
                speedKn = order.speedKn;
                const double step = std::min(rateDegS * dt, std::abs(turn) - turned);
                turned += step;
                heading += std::copysign(step, turn);
            }
            const EastNorth step = VelocityOf((h0 + heading) / 2, speedKn);
            east += step.east * dt;
            north += step.north * dt;
            const double d = std::hypot(target.east + w.east * t - east, target.north + w.north * t - north);
            if (d < least) {
                least = d;
                at = t;
            }
        }
        EXPECT_NEAR(trial.cpaNm * kNm, least, 3) << n;
        EXPECT_NEAR(trial.tcpaMin * 60, at, 5 + 0.02 * at) << n;
    }
    EXPECT_GE(checked, 15);
}

TEST(Trial, EveryTrackNotLostWithItsAlarmCondition)
{
    const OwnShipState own{50, {0, 0}, 0, 10};
    TrackReport ahead, lost, away;
    ahead.id = 1;
    ahead.status = TrackStatus::Tracking;
    ahead.seconds = 50;
    ahead.positionM = {0, 2 * kNm};
    lost = ahead;
    lost.id = 2;
    lost.status = TrackStatus::Lost;
    away = ahead;
    away.id = 3;
    away.positionM = {-3 * kNm, 0};
    const std::vector<TrackReport> tracks{ahead, lost, away};
    TrialOrder order;
    order.courseDeg = 0;
    order.speedKn = 10;
    order.rateOfTurnDegMin = 30;
    // On as it goes: the ship ahead is met in 12 min, inside the limits.
    std::vector<TrialResult> results = TrialResults(own, order, tracks, 1, 20);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].id, 1);
    EXPECT_NEAR(results[0].cpa.cpaNm, 0, 1e-9);
    EXPECT_NEAR(results[0].cpa.tcpaMin, 12, 1e-9);
    EXPECT_TRUE(results[0].dangerous);
    EXPECT_EQ(results[1].id, 3);
    EXPECT_FALSE(results[1].dangerous);
    // A turn to 090 after 6 min, 1 nm on: the turning circle's centre R east
    // of there, and the ship passes the one ahead where the line from the
    // centre to it crosses the circle.
    order.courseDeg = 90;
    order.delayS = 6 * 60;
    const double R = 10 * kKn / (0.5 * kPi / 180);
    const double cpaNm = std::hypot(R, kNm) / kNm - R / kNm;
    const double turnedDeg = 90 - std::atan2(R, kNm) * 180 / kPi;
    results = TrialResults(own, order, tracks, 1, 20);
    EXPECT_NEAR(results[0].cpa.cpaNm, cpaNm, 1e-6);
    EXPECT_NEAR(results[0].cpa.tcpaMin, 6 + turnedDeg / 30, 1e-4);
    EXPECT_TRUE(results[0].dangerous);
    results = TrialResults(own, order, tracks, 0.7, 20);
    EXPECT_FALSE(results[0].dangerous);
}

// 120 ships: the first 99 acquired are tracked, numbered 1 to 99 (a $RATTM
// target number has two digits); the rest are refused and counted.
TEST(Tracker, NinetyNineOfAHundredAndTwentyTargets)
{
    // A grid of ships 0.6 nm apart, each on its own course and speed.
    DirectScene scene;
    scene.own = {0, {0, 0}, 30, 12};
    for (int i = 0; i < 120; ++i) {
        const EastNorth at{((i % 12) - 6) * 0.6 * kNm + 300, ((i / 12) - 5) * 0.6 * kNm + 300};
        scene.ships.push_back({at, VelocityOf(i * 37 % 360, 4 + i % 15)});
    }
    TrackerSettings s;
    Tracker tracker(s);
    tracker.update(scene.ownAt(0), scene.plots(0));
    std::vector<int> ids;
    for (const Plot& p : scene.plots(0)) {
        const Tracker::Acquired a = tracker.acquireEcho(p.rangeMetres, p.bearingDeg);
        if (ids.size() < 99) {
            ASSERT_EQ(a.outcome, Tracker::Outcome::Acquired);
            EXPECT_EQ(a.id, static_cast<int>(ids.size()) + 1);
            ids.push_back(a.id);
        } else {
            EXPECT_EQ(a.outcome, Tracker::Outcome::Full);
        }
    }
    EXPECT_EQ(tracker.refusedAcquisitions(), 21);
    EXPECT_TRUE(tracker.full());
    for (int k = 1; k <= 72; ++k)
        tracker.update(scene.ownAt(k * 2.5), scene.plots(k * 2.5));
    const auto all = tracker.tracks();
    ASSERT_EQ(all.size(), 99u);
    for (size_t i = 0; i < ids.size(); ++i) {
        const auto r = tracker.track(ids[i]);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->status, TrackStatus::Tracking);
        const EastNorth truth = scene.ships[i].at(72 * 2.5);
        EXPECT_NEAR(r->positionM.east, truth.east, 5) << i;
        EXPECT_NEAR(r->positionM.north, truth.north, 5) << i;
        EXPECT_NEAR(r->trueSpeedKn, 4 + i % 15, 0.1) << i;
    }
    // A number comes back once its track is dropped.
    ASSERT_TRUE(tracker.cancel(42));
    EXPECT_FALSE(tracker.full());
    const Plot spare = scene.plots(72 * 2.5).back();  // a ship refused at the start
    const Tracker::Acquired again = tracker.acquireEcho(spare.rangeMetres, spare.bearingDeg);
    EXPECT_EQ(again.outcome, Tracker::Outcome::Acquired);
    EXPECT_EQ(again.id, 42);
    const Plot tracked = scene.plots(72 * 2.5).front();
    const Tracker::Acquired selected = tracker.acquireEcho(tracked.rangeMetres, tracked.bearingDeg);
    EXPECT_EQ(selected.outcome, Tracker::Outcome::Tracked);
    EXPECT_EQ(selected.id, ids.front());
}

TEST(Tracker, RejectsBadInput)
{
    Tracker tracker;
    tracker.update({10, {0, 0}, 0, 0}, {});
    EXPECT_THROW(tracker.update({5, {0, 0}, 0, 0}, {}), std::invalid_argument);
    EXPECT_THROW(tracker.update({20, {NAN, 0}, 0, 0}, {}), std::invalid_argument);
    const Plot bad{NAN, 10, 20, 0, 0, 1, 1};
    tracker.update({20, {0, 0}, 0, 0}, std::span(&bad, 1));  // skipped
    EXPECT_TRUE(tracker.tracks().empty());
    TrackerSettings s;
    s.maxTracks = 0;
    EXPECT_THROW(Tracker{s}, std::invalid_argument);
    s.maxTracks = kMaxTrackNumber + 1;
    EXPECT_THROW(Tracker{s}, std::invalid_argument);
}

// ---------------------------------------------------------------- NMEA

// Our own reading of a sentence: "$", fields, "*hh", CR LF, checksum by hand.
std::vector<std::string> fieldsOf(const std::string& line)
{
    EXPECT_GE(line.size(), 6u);
    EXPECT_EQ(line[0], '$');
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    const size_t star = line.find('*');
    EXPECT_NE(star, std::string::npos);
    unsigned sum = 0;
    for (size_t i = 1; i < star; ++i)
        sum ^= static_cast<unsigned char>(line[i]);
    EXPECT_EQ(std::stoul(line.substr(star + 1, 2), nullptr, 16), sum) << line;
    std::vector<std::string> fields;
    std::stringstream body(line.substr(1, star - 1));
    std::string f;
    while (std::getline(body, f, ','))
        fields.push_back(f);
    if (line[star - 1] == ',')
        fields.push_back("");
    return fields;
}

TEST(TrackingSentences, TtmTllAndOsdFieldByField)
{
    TrackReport t;
    t.id = 7;
    t.status = TrackStatus::Tracking;
    t.acquisition = Acquisition::Automatic;
    t.rangeNm = 3.456;
    t.bearingDeg = 359.97;  // rounds to 000.0
    t.trueSpeedKn = 12.34;
    t.trueCourseDeg = 45.06;
    t.cpaNm = 0.254;
    t.tcpaMin = -3.26;
    // 2024-03-05 13:45:06.78 UTC
    const double when = 1709646306.78;
    const auto f = fieldsOf(TtmSentence(t, when));
    const std::vector<std::string> want = {"RATTM", "07",  "3.46", "0.0", "T",  "12.3",      "45.1", "T",
                                           "0.25",  "-3.3", "N",   "7",   "T",  "", "134506.78", "A"};
    EXPECT_EQ(f, want);
    t.status = TrackStatus::Lost;
    t.acquisition = Acquisition::Manual;
    t.id = 123;
    const auto g = fieldsOf(TtmSentence(t, when));
    EXPECT_EQ(g[1], "123");
    EXPECT_EQ(g[12], "L");
    EXPECT_EQ(g[15], "M");
    t.id = 1000;
    EXPECT_THROW(TtmSentence(t, when), std::invalid_argument);
    t.id = 1;
    t.cpaNm = NAN;
    EXPECT_THROW(TtmSentence(t, when), std::invalid_argument);

    // 33 deg 51.99996' S rounds up into 52.0000'; 151 deg 12.5' E wraps from -208.79167.
    t.cpaNm = 0.25;
    const auto l = fieldsOf(TllSentence(t, {-(33 + 51.99996 / 60), -(208 + 47.5 / 60)}, when));
    const std::vector<std::string> wantTll = {"RATLL", "01", "3352.0000", "S", "15112.5000", "E", "1",
                                              "134506.78", "L", ""};
    EXPECT_EQ(l, wantTll);
    EXPECT_THROW(TllSentence(t, {91, 0}, when), std::invalid_argument);
    EXPECT_THROW(TllSentence(t, {0, NAN}, when), std::invalid_argument);

    const auto o = fieldsOf(OsdSentence({359.96, true, 12.25, 'P', 14.04, 'W'}));
    const std::vector<std::string> wantOsd = {"RAOSD", "0.0", "A", "12.3", "P", "14.0", "W", "", "", "N"};
    EXPECT_EQ(o, wantOsd);
    EXPECT_THROW(OsdSentence({0, true, 0, 'X', 0, 'P'}), std::invalid_argument);
    EXPECT_THROW(OsdSentence({0, true, 0, 'P', -1, 'P'}), std::invalid_argument);
}

// ---------------------------------------------------------------- A.823 accuracy

// The A.823(19) test scenarios: own ship on 000; the target's range and
// bearing at the start and its relative motion; and what follows by hand from
// that definition: the CPA (nm), the TCPA at the start (min) and the target's
// true motion.
struct A823Scenario {
    double ownKn;
    double rangeNm, bearingDeg;
    double relCourseDeg, relKn;
    double cpaNm, tcpa0Min;          // from the geometry
    double scaleNm;                  // range scale the video is painted at
    // 95 % limits after 1 min: rel course, rel speed, CPA (< 0: none)
    double lim1[3];
    // after 3 min: rel course, rel speed, CPA, TCPA, true course, true speed
    double lim3[6];
};

const A823Scenario kScenarios[4] = {
    // Head-on from 8 nm at 20 kn: CPA 0 in 24 min.
    {10, 8, 0, 180, 20, 0, 24, 12, {11, 2.8, 1.6}, {3.0, 0.8, 0.5, 1.0, 7.5, 1.2}},
    // 1 nm ahead crossing to the east at 10 kn: at its CPA now.
    {10, 1, 0, 90, 10, 1, 0, 3, {7, 0.6, -1}, {2.3, 0.3, -1, -1, 2.9, 0.8}},
    // 8 nm on 045 coming straight in at 20 kn: CPA 0 in 24 min.
    {5, 8, 45, 225, 20, 0, 24, 12, {14, 2.2, 1.8}, {4.4, 0.9, 0.7, 1.0, 3.3, 1.0}},
    {25, 8, 45, 225, 20, 0, 24, 12, {15, 1.5, 2.0}, {4.6, 0.8, 0.7, 1.0, 2.6, 1.2}},
};

// The sensor errors A.823(19) tells an ARPA's accuracy to be judged with.
struct SensorErrors {
    double rangeSigmaM = 20;          // pulse shape
    double beamSigmaDeg = 0.05;       // beam shape
    double backlashDeg = 0.05;        // antenna backlash, rectangular +-
    double encoderSigmaDeg = 0.03;    // bearing encoder
    double rollMeanDeg = 0.22;        // roll and pitch at 045 relative, 10 degree roll
    double rollPeakDeg = 0.22;        //   and its sine at twice the roll frequency
    double rollPeriodS = 10;          // our assumption: a 10 s roll
    // 200 m target, along its length, normal, independent scan to scan. The
    // standard's text we had names glint but its figure was not legible, so
    // this size is our assumption. Larger white glint cannot be met: 30 m
    // along a target on 045 would put scenario 2's 1-min relative speed
    // beyond 0.6 kn for any estimator (a least-squares line through 25 plots
    // gives 0.94 kn at 95 %); making it wander slowly instead is worse still.
    double glintAlongM = 10;
    double gyroBiasDeg = 0.5, gyroSigmaDeg = 0.12;
    double logBiasKn = 0.5, logSigmaKn = 0.2 / 3;
};

// An independent painter: a point echo in spokes of 2048 a turn, cells of
// scale / 512, a Gaussian beam of 1.2 degrees between half-power points, a
// pulse 75 m deep, amplitude fluctuating from scan to scan and spoke to spoke.
class Painter {
public:
    static constexpr int kSpokes = 2048;
    static constexpr int kCells = 512;
    Painter(double scaleNm, std::mt19937& rng) : cell_(scaleNm * kNm / kCells), rng_(rng) {}
    double cellMetres() const { return cell_; }

    // Paints a target at measured range/bearing into the spokes round it,
    // beginning and ending with an empty spoke, into the extractor.
    void paint(PlotExtractor& x, double rangeM, double bearingDeg, double scanStart, double period)
    {
        const double sigma = 1.2 / (2 * std::sqrt(2 * std::log(2.0)));
        const double depth = 75;
        std::uniform_real_distribution<double> scanFactor(0.7, 1.3);
        std::normal_distribution<double> spokeNoise(0, 0.2);
        const double peak = 2.2 * scanFactor(rng_);
        const int centre = static_cast<int>(std::lround(bearingDeg / 360 * kSpokes));
        std::vector<uint8_t> cells(kCells);
        for (int d = -20; d <= 20; ++d) {
            const int index = ((centre + d) % kSpokes + kSpokes) % kSpokes;
            const double spokeDeg = index * 360.0 / kSpokes;
            double off = std::fmod(spokeDeg - bearingDeg + 540, 360.0) - 180;
            std::fill(cells.begin(), cells.end(), 0);
            const double beam = std::exp(-off * off / (2 * sigma * sigma));
            const double level = std::abs(d) == 20 ? 0 : peak * beam * std::max(0.0, 1 + spokeNoise(rng_));
            const int k0 = static_cast<int>((rangeM - depth / 2) / cell_);
            const int k1 = static_cast<int>((rangeM + depth / 2) / cell_);
            for (int k = std::max(k0, 0); k <= std::min(k1, kCells - 1); ++k) {
                const double lo = std::max(k * cell_, rangeM - depth / 2);
                const double hi = std::min((k + 1) * cell_, rangeM + depth / 2);
                const double fraction = std::max(0.0, hi - lo) / std::min(cell_, depth);
                cells[k] = static_cast<uint8_t>(std::clamp(static_cast<int>(level * fraction * 16), 0, 31));
            }
            x.addSpoke(index, kSpokes, cells, cell_, scanStart + index * period / kSpokes);
        }
    }

private:
    double cell_;
    std::mt19937& rng_;
};

struct RunErrors {
    double relCourse, relSpeed, cpa, tcpa, trueCourse, trueSpeed;
};

// One run of a scenario: errors after 1 and 3 min.
void runScenario(const A823Scenario& sc, unsigned seed, RunErrors& at1, RunErrors& at3)
{
    const SensorErrors e;
    const double period = 2.5;
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal(0, 1);
    std::uniform_real_distribution<double> uniform(-1, 1);
    const double rollPhase = uniform(rng) * kPi;
    Painter painter(sc.scaleNm, rng);
    PlotExtractor extractor;
    Tracker tracker;

    const double b0 = sc.bearingDeg * kPi / 180;
    const EastNorth p0{sc.rangeNm * kNm * std::sin(b0), sc.rangeNm * kNm * std::cos(b0)};
    const double rc = sc.relCourseDeg * kPi / 180;
    const EastNorth vr{sc.relKn * kKn * std::sin(rc), sc.relKn * kKn * std::cos(rc)};
    const EastNorth vOwn{0, sc.ownKn * kKn};
    const EastNorth vTarget{vr.east + vOwn.east, vr.north + vOwn.north};
    const double trueCourse = std::atan2(vTarget.east, vTarget.north) * 180 / kPi;
    const double trueSpeed = std::hypot(vTarget.east, vTarget.north) / kKn;

    EastNorth ownDr{0, 0};  // own ship as the gyro and log have it
    std::optional<int> id;
    for (int k = 0; k <= 72; ++k) {
        const double t0 = k * period;
        const double gyro = e.gyroBiasDeg + e.gyroSigmaDeg * normal(rng);
        const double log = sc.ownKn + e.logBiasKn + e.logSigmaKn * normal(rng);
        // The target relative to own ship when the beam passes it.
        double tHit = t0;
        double range = 0, bearing = 0;
        for (int it = 0; it < 2; ++it) {
            const EastNorth rel{p0.east + vr.east * tHit, p0.north + vr.north * tHit};
            RangeBearingOf(rel, range, bearing);
            tHit = t0 + std::fmod(bearing + gyro + 360, 360.0) / 360 * period;
        }
        // Glint along the target's length (its true course), then the radar's errors.
        const double along = e.glintAlongM * normal(rng);
        const double aspect = (trueCourse - bearing) * kPi / 180;
        const double glintRange = along * std::cos(aspect);
        const double glintAcross = along * std::sin(aspect);
        const double relBearing = bearing * kPi / 180;  // own heading 000
        const double roll = (e.rollMeanDeg + e.rollPeakDeg * std::sin(4 * kPi * tHit / e.rollPeriodS + rollPhase)) *
                            std::sin(2 * relBearing);
        const double bearingErr = e.beamSigmaDeg * normal(rng) + e.backlashDeg * uniform(rng) +
                                  e.encoderSigmaDeg * normal(rng) + roll + glintAcross / range * 180 / kPi;
        const double rangeMeasured = range + glintRange + e.rangeSigmaM * normal(rng);
        const double bearingMeasured = std::fmod(bearing + gyro + bearingErr + 360, 360.0);
        painter.paint(extractor, rangeMeasured, bearingMeasured, t0, period);
        const std::vector<Plot> plots = extractor.takePlots();

        tracker.update({t0, ownDr, gyro, log}, plots);
        if (k == 0) {
            id = tracker.acquire(rangeMeasured, bearingMeasured);
            ASSERT_TRUE(id.has_value());
        }
        if (k == 24 || k == 72) {
            const auto r = tracker.track(*id);
            ASSERT_TRUE(r.has_value());
            const double tMin = t0 / 60;
            RunErrors& out = k == 24 ? at1 : at3;
            out.relCourse = angleError(r->relativeCourseDeg, sc.relCourseDeg);
            out.relSpeed = std::fabs(r->relativeSpeedKn - sc.relKn);
            out.cpa = std::fabs(r->cpaNm - sc.cpaNm);
            out.tcpa = std::fabs(r->tcpaMin - (sc.tcpa0Min - tMin));
            out.trueCourse = angleError(r->trueCourseDeg, trueCourse);
            out.trueSpeed = std::fabs(r->trueSpeedKn - trueSpeed);
        }
        // Dead reckoning to the next scan on the gyro's course and the log's speed.
        const EastNorth v = VelocityOf(gyro, log);
        ownDr.east += v.east * period;
        ownDr.north += v.north * period;
    }
}

double percentile95(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(std::ceil(0.95 * v.size())) - 1];
}

TEST(A823Accuracy, NinetyFivePercentErrorsWithinTheTable)
{
    constexpr int kSeeds = 200;
    std::printf("\nA.823 scenarios, %d seeds, 95 %% errors (limit in brackets)\n", kSeeds);
    std::printf("%-4s %-5s %-14s %-14s %-14s %-14s %-14s %-14s\n", "scen", "time", "rel course deg",
                "rel speed kn", "CPA nm", "TCPA min", "true course", "true speed kn");
    for (int s = 0; s < 4; ++s) {
        const A823Scenario& sc = kScenarios[s];
        std::vector<double> e1[6], e3[6];
        for (int seed = 0; seed < kSeeds; ++seed) {
            RunErrors a{}, b{};
            runScenario(sc, 1000u * (s + 1) + seed, a, b);
            if (HasFatalFailure())
                return;
            const double va[6] = {a.relCourse, a.relSpeed, a.cpa, a.tcpa, a.trueCourse, a.trueSpeed};
            const double vb[6] = {b.relCourse, b.relSpeed, b.cpa, b.tcpa, b.trueCourse, b.trueSpeed};
            for (int i = 0; i < 6; ++i) {
                e1[i].push_back(va[i]);
                e3[i].push_back(vb[i]);
            }
        }
        double p1[6], p3[6];
        for (int i = 0; i < 6; ++i) {
            p1[i] = percentile95(e1[i]);
            p3[i] = percentile95(e3[i]);
        }
        auto cell = [](double value, double limit) {
            char b[32];
            if (limit < 0)
                std::snprintf(b, sizeof b, "%.2f (-)", value);
            else
                std::snprintf(b, sizeof b, "%.2f (%.1f)", value, limit);
            return std::string(b);
        };
        std::printf("%-4d %-5s %-14s %-14s %-14s %-14s %-14s %-14s\n", s + 1, "1 min", cell(p1[0], sc.lim1[0]).c_str(),
                    cell(p1[1], sc.lim1[1]).c_str(), cell(p1[2], sc.lim1[2]).c_str(), cell(p1[3], -1).c_str(),
                    cell(p1[4], -1).c_str(), cell(p1[5], -1).c_str());
        std::printf("%-4d %-5s %-14s %-14s %-14s %-14s %-14s %-14s\n", s + 1, "3 min", cell(p3[0], sc.lim3[0]).c_str(),
                    cell(p3[1], sc.lim3[1]).c_str(), cell(p3[2], sc.lim3[2]).c_str(), cell(p3[3], sc.lim3[3]).c_str(),
                    cell(p3[4], sc.lim3[4]).c_str(), cell(p3[5], sc.lim3[5]).c_str());
        for (int i = 0; i < 3; ++i)
            if (sc.lim1[i] >= 0) {
                EXPECT_LE(p1[i], sc.lim1[i]) << "scenario " << s + 1 << " after 1 min, figure " << i;
            }
        for (int i = 0; i < 6; ++i)
            if (sc.lim3[i] >= 0) {
                EXPECT_LE(p3[i], sc.lim3[i]) << "scenario " << s + 1 << " after 3 min, figure " << i;
            }
    }
    std::cout << std::flush;
}

}  // namespace
