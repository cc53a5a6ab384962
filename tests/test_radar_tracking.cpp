// The tracker on the radar's own video: scenarios run through the sweep (the
// video computed spoke by spoke, plots, tracks), checked against where the
// world's ships really are. The A.823(19) accuracy test prints the achieved
// figures beside the limits.
#include "radar_tracking.h"
#include "scenario.h"
#include "scenario_support.h"
#include "sweep.h"
#include "world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <map>
#include <set>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kScenarios = TARNSCOPE_DATA_DIR "/scenarios/";

// A scenario running on pages of its own with the tracker on its video.
struct Running {
    Page echo, display;
    std::unique_ptr<ScenarioSweep> sweep;
    std::unique_ptr<ScenarioTracking> tracking;

    explicit Running(const Scenario& scenario)
    {
        sweep = std::make_unique<ScenarioSweep>(std::make_unique<Scene>(scenario));
        tracking = std::make_unique<ScenarioTracking>(sweep->scene().world());
        ScenarioTracking* t = tracking.get();
        sweep->setSpokeSink([t](const SpokeVideo& s) {
            t->addSpoke(s.index, s.spokesPerTurn, s.cells, s.cellMetres, s.seconds, s.radar);
        });
        tracking->setLand(LandOf(*sweep));
        sweep->start(echo.rows);
    }
    // Ticks until the simulated time reaches seconds.
    void until(double seconds)
    {
        while (sweep->simulatedSeconds() < seconds)
            sweep->tick(echo.rows, display.rows);
    }
    const World& world() const { return sweep->scene().world(); }
    // Where target i truly is at seconds, in the tracker's frame.
    EastNorth truth(size_t i, double seconds) const { return tracking->toLocal(world().targetPosition(i, seconds)); }
};

Scenario readScenario(const std::string& name, int64_t seed)
{
    Scenario s = ReadScenarioFile(kScenarios + name);
    s.radar.seed = seed;
    return s;
}


const GeoPoint kOrigin{50, -20};

// A position this many nautical miles from the origin at bearing, as TOML keys.
std::string placeKeys(double rangeNm, double bearing)
{
    const GeoPoint p = direct(kOrigin, bearing, rangeNm * 1852);
    char text[96];
    std::snprintf(text, sizeof text, "latitude = %.9f\nlongitude = %.9f\n", p.latitude, p.longitude);
    return text;
}

// A scenario round the origin, open sea unless coast says otherwise.
std::string radarTable(double rangeNm, double ownSpeedKn, const std::string& coast = "map = \"none\"\n")
{
    return "[radar]\nlatitude = 50\nlongitude = -20\nrange_nm = " + std::to_string(rangeNm) +
           "\ncourse = 0\nspeed_kn = " + std::to_string(ownSpeedKn) + "\n\n[coast]\n" + coast + "\n";
}

std::string targetTable(double rangeNm, double bearing, double course, double speedKn, bool acquire,
                        const char* type = "ship_500gt")
{
    std::string t = "[[target]]\n" + placeKeys(rangeNm, bearing);
    t += "course = " + std::to_string(course) + "\nspeed_kn = " + std::to_string(speedKn) + "\n";
    t += "type = \"";
    t += type;
    t += "\"\n";
    if (acquire)
        t += "acquire = true\n";
    return t + "\n";
}

// True bearing (degrees) and range (nm) from own ship to target i at seconds.
RangeBearing truthFromOwn(const Running& run, size_t i, double seconds)
{
    return Projection(run.world().ownShipPosition(seconds), 12).rangeBearing(run.world().targetPosition(i, seconds));
}

double angleError(double a, double b) { return std::abs(std::remainder(a - b, 360.0)); }

EastNorth velocity(double courseDeg, double speedKn)
{
    const double v = speedKn * 1852.0 / 3600;
    return {v * std::sin(courseDeg * M_PI / 180), v * std::cos(courseDeg * M_PI / 180)};
}

double courseOf(EastNorth v)
{
    const double c = std::atan2(v.east, v.north) * 180 / M_PI;
    return c < 0 ? c + 360 : c;
}
double knotsOf(EastNorth v) { return std::hypot(v.east, v.north) * 3600 / 1852; }

// The track nearest where target i truly is, within withinM.
std::optional<TrackReport> trackOf(const Running& run, size_t i, double withinM = 300)
{
    std::optional<TrackReport> best;
    double bestD = withinM;
    for (const TrackReport& r : run.tracking->tracker().tracks()) {
        const EastNorth at = run.truth(i, r.seconds);
        const double d = std::hypot(at.east - r.positionM.east, at.north - r.positionM.north);
        if (d < bestD) {
            bestD = d;
            best = r;
        }
    }
    return best;
}

// IMO A.823(19): the four scenarios, 3 minutes of steady tracking, 95 %
// figures. Relative course and speed, CPA and TCPA, true course and speed
// against the motion the scenario gives (straight and steady for both
// ships, so CPA and TCPA follow in closed form from the relative motion).
TEST(RadarTracking, MeetsA823AccuracyAfterThreeMinutes)
{
    struct Limits {
        const char* file;
        double relCourse, relSpeed, cpa, tcpa, trueCourse, trueSpeed;  // cpa < 0: not given
    };
    const Limits cases[] = {
        {"arpa-test-1.toml", 3.0, 0.8, 0.5, 1.0, 7.5, 1.2},
        {"arpa-test-2.toml", 2.3, 0.3, -1, -1, 2.9, 0.8},
        {"arpa-test-3.toml", 4.4, 0.9, 0.7, 1.0, 3.3, 1.0},
        {"arpa-test-4.toml", 4.6, 0.8, 0.7, 1.0, 2.6, 1.2},
    };
    const int64_t seeds[] = {1, 2};
    const char* names[6] = {"relative course", "relative speed", "CPA", "TCPA", "true course", "true speed"};
    // Errors by case and seed; each case runs on a thread of its own (the
    // runs share nothing), the checks follow on this one.
    constexpr size_t kSeeds = std::size(seeds);
    double errors[std::size(cases)][kSeeds][6] = {};
    bool tracked[std::size(cases)][kSeeds] = {};
    std::vector<std::thread> threads;
    for (size_t c = 0; c < std::size(cases); ++c)
        threads.emplace_back([&, c] {
            for (size_t k = 0; k < kSeeds; ++k) {
                Running run(readScenario(cases[c].file, seeds[k]));
                // Acquired on the first scans; 3 minutes of tracking after.
                run.until(5);
                if (run.tracking->tracker().tracks().size() != 1)
                    continue;
                const double start = run.tracking->tracker().tracks().front().seconds;
                run.until(start + 180 + 0.1);
                const std::optional<TrackReport> track = trackOf(run, 0);
                if (!track)
                    continue;
                tracked[c][k] = true;
                const Scenario& s = run.world().scenario();
                const EastNorth ownV = velocity(s.radar.course, s.radar.speedKn);
                const EastNorth tgtV = velocity(s.targets[0].course, s.targets[0].speedKn);
                const EastNorth relV{tgtV.east - ownV.east, tgtV.north - ownV.north};
                const EastNorth own = run.tracking->toLocal(run.world().ownShipPosition(track->seconds));
                const EastNorth tgt = run.truth(0, track->seconds);
                const EastNorth rel{tgt.east - own.east, tgt.north - own.north};
                const double v2 = relV.east * relV.east + relV.north * relV.north;
                const double tcpaS = -(rel.east * relV.east + rel.north * relV.north) / v2;
                const double cpaM = std::abs(rel.east * relV.north - rel.north * relV.east) / std::sqrt(v2);
                const double e[6] = {angleError(track->relativeCourseDeg, courseOf(relV)),
                                     std::abs(track->relativeSpeedKn - knotsOf(relV)),
                                     std::abs(track->cpaNm - cpaM / 1852),
                                     std::abs(track->tcpaMin - tcpaS / 60),
                                     angleError(track->trueCourseDeg, courseOf(tgtV)),
                                     std::abs(track->trueSpeedKn - knotsOf(tgtV))};
                std::copy(std::begin(e), std::end(e), errors[c][k]);
            }
        });
    for (std::thread& t : threads)
        t.join();
    std::printf("A.823 after 3 min, worst of %zu seeds (limit in brackets):\n", kSeeds);
    std::printf("scenario  rel course   rel speed    CPA          TCPA         true course  true speed\n");
    for (size_t c = 0; c < std::size(cases); ++c) {
        const Limits& limit = cases[c];
        const double limits[6] = {limit.relCourse, limit.relSpeed, limit.cpa, limit.tcpa, limit.trueCourse,
                                  limit.trueSpeed};
        double worst[6] = {};
        for (size_t k = 0; k < kSeeds; ++k) {
            SCOPED_TRACE(std::string(limit.file) + " seed " + std::to_string(seeds[k]));
            EXPECT_TRUE(tracked[c][k]) << "no single track on the target";
            for (int m = 0; m < 6; ++m) {
                worst[m] = std::max(worst[m], errors[c][k][m]);
                if (limits[m] > 0) {
                    EXPECT_LE(errors[c][k][m], limits[m]) << names[m];
                }
            }
        }
        std::printf("%-9.9s", limit.file + 10);
        for (int m = 0; m < 6; ++m) {
            if (limits[m] > 0)
                std::printf(" %5.2f (%3.1f)", worst[m], limits[m]);
            else
                std::printf(" %5.2f (-)  ", worst[m]);
        }
        std::printf("\n");
    }
}

// A ship that sails behind an island is lost within 10 scans of going into
// its shadow, with the LOST alarm; it is tracked up to then.
TEST(RadarTracking, TargetIntoIslandShadowIsLost)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tarnscope-shadow";
    std::filesystem::create_directories(dir);
    // A square island 0.5 nm a side, 3 nm east, 30 m high at once.
    const GeoPoint c = direct(kOrigin, 90, 3 * 1852);
    const double dLat = 0.25 / 60, dLon = 0.25 / 60 / std::cos(c.latitude * M_PI / 180);
    std::ofstream(dir / "island.geojson") << "{\"type\": \"Polygon\", \"coordinates\": [[[" << c.longitude - dLon
                                          << ", " << c.latitude - dLat << "], [" << c.longitude + dLon << ", "
                                          << c.latitude - dLat << "], [" << c.longitude + dLon << ", "
                                          << c.latitude + dLat << "], [" << c.longitude - dLon << ", "
                                          << c.latitude + dLat << "], [" << c.longitude - dLon << ", "
                                          << c.latitude - dLat << "]]]}";
    const std::string text = radarTable(6, 0, "map = \"island.geojson\"\nland_height_m = 30\nland_ramp_nm = 0\n") +
                             targetTable(4.5, 80, 180, 20, true);
    Running run(ParseScenario(text, (dir / "s.toml").string()));
    // The island's bearings from own ship: the shadow starts where the
    // target's bearing passes its northern corner's. The ground hides the
    // ship on its own line of sight, so the spokes still clear of the island
    // (a beamwidth round its bearing) no longer see it from there on.
    const double shadowFrom =
        Projection(kOrigin, 12).rangeBearing({c.latitude + dLat, c.longitude - dLon}).bearing;
    std::optional<double> entered;
    std::optional<int> lostScans;
    int lostAlarms = 0;
    run.tracking->setScanListener([&](const ScenarioTracking::Scan& scan) {
        const RangeBearing truth = truthFromOwn(run, 0, scan.seconds);
        if (!entered && truth.bearing >= shadowFrom)
            entered = scan.seconds;
        ASSERT_LE(scan.tracks.size(), 1u);
        if (scan.tracks.empty())
            return;
        const TrackReport& t = scan.tracks.front();
        if (!entered) {
            EXPECT_NE(t.status, TrackStatus::Lost) << "at " << scan.seconds << " s, before the shadow";
        }
        if (t.status == TrackStatus::Lost && entered && !lostScans)
            lostScans = static_cast<int>(std::lround((scan.seconds - *entered) / 2.56));
        lostAlarms += t.alarms.lost;

    });
    run.until(110);
    ASSERT_TRUE(entered);
    ASSERT_TRUE(lostScans) << "never lost";
    EXPECT_LE(*lostScans, 10);
    EXPECT_GT(lostAlarms, 0);
    std::filesystem::remove_all(dir);
}

// A ship coming into a guard zone is acquired there and raises NEW TARGET
// once: acknowledged, it stays quiet while the ship stays inside. A ship
// outside every zone raises nothing.
TEST(RadarTracking, GuardZoneRaisesNewTargetOnce)
{
    const std::string text = radarTable(6, 0) +
                             "[tracking]\nguard_zone = [{range_nm = [2, 4], bearing = [300, 60]}]\n\n" +
                             targetTable(4.3, 10, 190, 30, false) + targetTable(3, 180, 0, 0, false);
    Running run(ParseScenario(text, "zone.toml"));
    std::map<int, int> raised;
    std::map<int, bool> before;
    run.tracking->setScanListener([&](const ScenarioTracking::Scan& scan) {
        for (const TrackReport& t : scan.tracks) {
            if (t.alarms.newTarget && !before[t.id])
                ++raised[t.id];

            before[t.id] = t.alarms.newTarget;
        }
    });
    run.until(70);
    ASSERT_EQ(raised.size(), 1u);
    const int id = raised.begin()->first;
    EXPECT_EQ(raised.begin()->second, 1);
    const std::optional<TrackReport> track = run.tracking->tracker().track(id);
    ASSERT_TRUE(track);
    EXPECT_LT(truthFromOwn(run, 0, track->seconds).rangeNm, 4);
    EXPECT_LT(std::abs(std::remainder(track->bearingDeg - truthFromOwn(run, 0, track->seconds).bearing, 360)), 2);
    run.tracking->tracker().acknowledge(id);
    run.until(100);
    EXPECT_EQ(raised[id], 1);
    EXPECT_FALSE(run.tracking->tracker().track(id)->alarms.newTarget);
}

// The CPA/TCPA alarm: raised for the ship whose CPA is below the limit and
// TCPA between 0 and the limit, not for one passing wide, one too far off in
// time, or one already past. Own ship 10 kn north; limits 1 nm, 12 min.
TEST(RadarTracking, CpaAlarmWithinBothLimits)
{
    struct Case {
        double rangeNm, bearing, course, speedKn;
        bool alarm;
        const char* what;
    };
    const Case cases[] = {
        {3, 0, 180, 10, true, "head-on, CPA 0 in 9 min"},
        {3, 30, 180, 10, false, "CPA 1.5 nm"},
        {5, 0, 180, 10, false, "TCPA 15 min"},
        {1.5, 180, 180, 10, false, "astern, opening: CPA past"},
    };
    std::string text = radarTable(6, 10);
    for (const Case& c : cases)
        text += targetTable(c.rangeNm, c.bearing, c.course, c.speedKn, true);
    Running run(ParseScenario(text, "cpa.toml"));
    run.until(90);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::optional<TrackReport> track = trackOf(run, i);
        ASSERT_TRUE(track);
        EXPECT_EQ(track->status, TrackStatus::Tracking);
        EXPECT_EQ(track->alarms.cpa, cases[i].alarm);
        EXPECT_EQ(track->dangerous, cases[i].alarm);
    }
}

// A hundred ships at once, each acquired at the start: 99 of them tracked,
// each by its own track near where it is, and one refused (a $RATTM target
// number has two digits).
TEST(RadarTracking, HundredTracksThroughTheSweep)
{
    std::string text = radarTable(12, 0);
    for (int row = 0; row < 10; ++row)
        for (int col = 0; col < 10; ++col) {
            const double e = (col - 4.5) * 1.1, n = (row - 4.5) * 1.1;
            text += targetTable(std::hypot(e, n), std::fmod(std::atan2(e, n) * 180 / M_PI + 360, 360),
                                (row * 37 + col * 53) % 360, 5 + (row + col) % 10, true, "ship_5000gt");
        }
    Running run(ParseScenario(text, "hundred.toml"));
    run.until(40);
    const std::vector<TrackReport> tracks = run.tracking->tracker().tracks();
    EXPECT_EQ(tracks.size(), 99u);
    EXPECT_EQ(run.tracking->tracker().refusedAcquisitions(), 1);
    EXPECT_TRUE(run.tracking->tracker().full());
    std::map<int, size_t> owner;
    int untracked = 0;
    for (size_t i = 0; i < 100; ++i) {
        // Some far ones are still settling (acquiring) after 40 s.
        const std::optional<TrackReport> track = trackOf(run, i, 600);
        if (!track) {
            ++untracked;
            continue;
        }
        EXPECT_NE(track->status, TrackStatus::Lost) << "target " << i;
        EXPECT_TRUE(owner.emplace(track->id, i).second) << "targets " << owner[track->id] << " and " << i;
    }
    EXPECT_EQ(untracked, 1);
}

// A guard zone all round in sea state 4 with a heavy rain cell in it: the
// one real ship is acquired and tracked, and clutter and rain start at most
// two other tracks in 2 minutes.
TEST(RadarTracking, GuardZoneInClutterAcquiresTheShip)
{
    Running run(ReadScenarioFile(TARNSCOPE_BENCH_SCENARIOS "/guard-zone-clutter.toml"));
    std::set<int> present;
    int others = 0;
    run.tracking->setScanListener([&](const ScenarioTracking::Scan& scan) {
        std::set<int> now;
        for (const TrackReport& t : scan.tracks) {
            now.insert(t.id);
            const EastNorth ship = run.truth(0, t.seconds);
            const bool onShip = std::hypot(ship.east - t.positionM.east, ship.north - t.positionM.north) < 300;
            if (!present.count(t.id) && !onShip) {
                ++others;
                std::printf("other track %d at %.1f s: %.2f nm %.1f deg, %.1f kn\n", t.id, scan.seconds, t.rangeNm,
                            t.bearingDeg, t.trueSpeedKn);
            }
        }
        present = std::move(now);
    });
    run.until(120);
    const std::optional<TrackReport> ship = trackOf(run, 0);
    ASSERT_TRUE(ship) << "the ship has no track";
    EXPECT_EQ(ship->status, TrackStatus::Tracking);
    EXPECT_EQ(ship->acquisition, Acquisition::Automatic);
    EXPECT_LE(others, 2);
}

// A rock the size of a ship, 3 nm off in a guard zone all round: its echo
// persists where a ship might lie, but the land grid says it is land, so
// no track starts on it (and none would without the land lookup).
TEST(RadarTracking, GuardZoneStartsNoTrackOnARock)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tarnscope-rock";
    std::filesystem::create_directories(dir);
    const GeoPoint c = direct(kOrigin, 60, 3 * 1852);
    const double dLat = 0.04 / 60, dLon = 0.04 / 60 / std::cos(c.latitude * M_PI / 180);
    std::ofstream(dir / "rock.geojson") << std::setprecision(10) << "{\"type\": \"Polygon\", \"coordinates\": [[["
                                        << c.longitude - dLon << ", " << c.latitude - dLat << "], ["
                                        << c.longitude + dLon << ", " << c.latitude - dLat << "], ["
                                        << c.longitude + dLon << ", " << c.latitude + dLat << "], ["
                                        << c.longitude - dLon << ", " << c.latitude + dLat << "], ["
                                        << c.longitude - dLon << ", " << c.latitude - dLat << "]]]}";
    const std::string text = radarTable(6, 0, "map = \"rock.geojson\"\nland_height_m = 20\nland_ramp_nm = 0\n") +
                             "[tracking]\nguard_zone = [{range_nm = [1, 5], bearing = [0, 0]}]\n\n" +
                             targetTable(3, 240, 0, 0, false);
    for (const bool withLand : {true, false}) {
        SCOPED_TRACE(withLand ? "with the land lookup" : "without it");
        Running run(ParseScenario(text, (dir / "s.toml").string()));
        if (!withLand)
            run.tracking->setLand({});
        run.until(30);
        EXPECT_TRUE(trackOf(run, 0)) << "the ship";
        EXPECT_EQ(run.tracking->tracker().tracks().size(), withLand ? 1u : 2u);
    }
    std::filesystem::remove_all(dir);
}

// Exclusion areas: a ship inside a polygon on the ground and one inside a
// sector round own ship start no track; a third, clear of both, does.
TEST(RadarTracking, ExclusionAreasStartNoTrack)
{
    const GeoPoint a = direct(kOrigin, 45, 2.5 * 1852), b = direct(kOrigin, 45, 3.5 * 1852),
                   c = direct(kOrigin, 20, 3 * 1852), d = direct(kOrigin, 70, 3 * 1852);
    char polygon[256];
    std::snprintf(polygon, sizeof polygon, "{polygon = [[%.6f, %.6f], [%.6f, %.6f], [%.6f, %.6f], [%.6f, %.6f]]}",
                  a.latitude, a.longitude, c.latitude, c.longitude, b.latitude, b.longitude, d.latitude,
                  d.longitude);
    const std::string text = radarTable(6, 0) + "[tracking]\nguard_zone = [{range_nm = [1, 5], bearing = [0, 0]}]\n" +
                             "exclusion = [" + polygon + ", {range_nm = [2, 4], bearing = [170, 190]}]\n\n" +
                             targetTable(3, 45, 0, 0, false) + targetTable(3, 180, 0, 0, false) +
                             targetTable(3, 270, 0, 0, false);
    Running run(ParseScenario(text, "exclusion.toml"));
    run.until(40);
    EXPECT_FALSE(trackOf(run, 0)) << "inside the polygon";
    EXPECT_FALSE(trackOf(run, 1)) << "inside the sector";
    EXPECT_TRUE(trackOf(run, 2)) << "clear of both";
    EXPECT_EQ(run.tracking->tracker().tracks().size(), 1u);
    // Both are drawn: the zone's two circles, the polygon and the sector.
    EXPECT_EQ(run.tracking->areaOutlines().size(), 4u);
}

// The Dover Strait with a guard zone all round from 1 to 6 nm: in 10
// minutes no track ever stands on land.
TEST(RadarTracking, GuardZoneStartsNoTrackOnLand)
{
    Scenario scenario = ReadScenarioFile(kScenarios + "dover-strait.toml");
    scenario.tracking.guardZones = {{1, 6, 0, 0}};
    Running run(scenario);
    const ScenarioTracking::LandLookup land = LandOf(*run.sweep);
    int onLand = 0;
    size_t most = 0;
    run.tracking->setScanListener([&](const ScenarioTracking::Scan& scan) {
        most = std::max(most, scan.tracks.size());
        for (size_t i = 0; i < scan.tracks.size(); ++i)
            if (land(scan.places[i])) {
                ++onLand;
                ADD_FAILURE() << "track " << scan.tracks[i].id << " on land at " << scan.seconds << " s: "
                              << scan.places[i].latitude << ", " << scan.places[i].longitude;
            }
    });
    run.until(600);
    EXPECT_EQ(onLand, 0);
    EXPECT_GT(most, 0u) << "the zone acquired nothing at all";
}

// The same zone: each ship in it keeps the one track the zone gave it, never
// lost, for as long as it stays in the zone, and none waits two minutes
// there for a track. (A ship taller than the antenna once hid itself on the
// spokes that cross its hull: its echo came in two halves one scan in two,
// off the gate, and the lane ships were lost and found again.) Ships
// nearer than 1.5 nm are left out: there the coaster's echo runs into the
// sea clutter round own ship, grows or goes missing, and its track drifts
// off, a matter of its own.
TEST(RadarTracking, GuardZoneKeepsOneTrackOnEachShipInIt)
{
    constexpr double kNearestNm = 1.5;
    Scenario scenario = ReadScenarioFile(kScenarios + "dover-strait.toml");
    scenario.tracking.guardZones = {{1, 6, 0, 0}};
    Running run(scenario);
    const size_t n = run.world().targetCount();
    std::vector<int> idOf(n, 0);
    std::vector<double> inZoneSince(n, -1);
    int followed = 0, faults = 0;
    run.tracking->setScanListener([&](const ScenarioTracking::Scan& scan) {
        for (size_t i = 0; i < n; ++i) {
            const double nm = truthFromOwn(run, i, scan.seconds).rangeNm;
            if (!(nm > kNearestNm && nm < 6)) {
                idOf[i] = 0;
                inZoneSince[i] = -1;
                continue;
            }
            if (inZoneSince[i] < 0)
                inZoneSince[i] = scan.seconds;
            const EastNorth truth = run.truth(i, scan.seconds);
            const auto off = [&](const TrackReport& t) {
                return std::hypot(t.positionM.east - truth.east, t.positionM.north - truth.north);
            };
            if (idOf[i] == 0) {
                for (const TrackReport& t : scan.tracks)
                    if (t.status != TrackStatus::Lost && off(t) < 300)
                        idOf[i] = t.id;
                if (idOf[i] == 0 && scan.seconds - inZoneSince[i] > 120 && faults++ < 10)
                    ADD_FAILURE() << "target " << i << " in the zone since " << inZoneSince[i]
                                  << " s has no track at " << scan.seconds << " s";
                followed += idOf[i] != 0;
                continue;
            }
            const auto track = std::find_if(scan.tracks.begin(), scan.tracks.end(),
                                            [&](const TrackReport& t) { return t.id == idOf[i]; });
            if (track == scan.tracks.end() || track->status == TrackStatus::Lost || off(*track) > 300) {
                if (faults++ < 10)
                    ADD_FAILURE() << "target " << i << " at " << nm << " nm lost its track " << idOf[i] << " at "
                                  << scan.seconds << " s"
                                  << (track == scan.tracks.end() ? ": dropped"
                                      : track->status == TrackStatus::Lost
                                          ? ": lost"
                                          : ": " + std::to_string(off(*track)) + " m off");
                idOf[i] = 0;
            }
        }
    });
    run.until(600);
    const std::vector<TrackReport> tracks = run.tracking->tracker().tracks();
    const auto lost = std::count_if(tracks.begin(), tracks.end(),
                                    [](const TrackReport& t) { return t.status == TrackStatus::Lost; });
    std::printf("Dover Strait, zone 1 to 6 nm, 10 min: %zu tracks, %td lost; %d ships acquired\n", tracks.size(),
                lost, followed);
    EXPECT_EQ(faults, 0);
    EXPECT_GT(followed, 0);
}

}  // namespace
