// A scenario: where the radar stands, what the display covers, which coast is
// drawn and which ships are about. Read from a TOML file whose keys and units
// are fixed (nautical miles, knots, degrees true clockwise from north,
// seconds, metres), so that files written by people and by other programs
// keep working.
#pragma once

#include "projection.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Bad scenario or map input. The message is the one line the user sees:
// "FILE:LINE:COLUMN: what is wrong" (LINE and COLUMN only where known).
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class SweepKind { Beam, Ring };
enum class CoastKind { World, None, GeoJson };
enum class AisClass { A, B };

// Limits of the file format.
constexpr double kMinRangeNm = 0.25, kMaxRangeNm = 96;
constexpr double kMinRotationS = 0.5, kMaxRotationS = 10;
constexpr double kMinAfterglowS = 0.1, kMaxAfterglowS = 60;
constexpr double kMinTimeFactor = 1, kMaxTimeFactor = 3600;
constexpr size_t kMaxTargets = 1000;
constexpr size_t kMaxRainCells = 100;
constexpr double kMaxOwnSpeedKn = 60;
constexpr size_t kMaxRoutePoints = 1000;
// Own ship at the helm: its rate of turn (degrees a minute), its
// acceleration (knots a minute), the speeds it may be ordered and how many
// [[order]] tables a file holds.
constexpr double kMinRateOfTurnDegMin = 1, kMaxRateOfTurnDegMin = 600;
constexpr double kMaxAccelerationKnMin = 600;
constexpr double kMaxOrderSpeedKn = 40;
constexpr double kMaxOrderTimeS = 1e9;
constexpr size_t kMaxOrders = 1000;
// A target's AIS identity: MMSI 1 .. 999999999, a call sign of up to 7
// characters, a ship type 0 .. 99 (0: not available).
constexpr uint32_t kMaxMmsi = 999999999;
constexpr size_t kMaxCallSign = 7;
constexpr int kMaxShipType = 99;
// A target without an mmsi key gets kDefaultMmsiBase + its number in the
// file (1 for the first [[target]]): MID 200 belongs to no country, so no
// real ship has such an MMSI.
constexpr uint32_t kDefaultMmsiBase = 200000000;
// Without an ais key a target sends AIS when it moves (a speed or a route)
// and is at least this long: a ship, not a buoy or a small boat.
constexpr double kMinAisLengthM = 20;
// The simulated clock at simulated time 0 when the file names none:
// 2000-01-01T00:00:00Z, seconds since 1970-01-01T00:00:00Z.
constexpr int64_t kDefaultStartTime = 946684800;
// Larger files are refused before they are parsed.
constexpr size_t kMaxScenarioBytes = 4 << 20;

struct RadarSettings {
    double latitude = 0;   // the antenna, degrees, north positive
    double longitude = 0;  // degrees, east positive, taken as given (-180..180)
    double rangeNm = 12;   // display radius
    double ringsNm = 3;    // range ring spacing; 0 for none; default rangeNm / 4
    bool ringsGiven = false;  // rings_nm was in the file
    SweepKind sweep = SweepKind::Beam;
    double rotationS = 2.56;   // one turn of the beam
    double afterglowS = 2.5;   // full brightness to dark
    double timeFactor = 1;     // simulated seconds per real second
    int64_t seed = 1;          // clutter and noise
    // Own ship: the radar moves from (latitude, longitude) along the geodesic
    // at this course and speed, and the display follows it.
    double course = 0;         // degrees true
    bool courseGiven = false;  // course was in the file
    double speedKn = 0;
    // The operator's controls at the start, 0 to 100 each.
    int gain = 50;
    int seaControl = 0;
    int rainControl = 0;
    // Own ship at the helm: how fast it turns towards an ordered course and
    // takes up an ordered speed.
    double rateOfTurnDegMin = 30;
    double accelerationKnMin = 5;
};

struct CoastSettings {
    CoastKind kind = CoastKind::World;
    // For CoastKind::GeoJson: the map file, resolved against the scenario
    // file's folder.
    std::string file;
    // Where the scenario names the map ("FILE:LINE:COLUMN"), for messages
    // about the map.
    std::string namedAt;
};

struct TargetSpec {
    std::string name;  // may be empty
    // Where the target starts; for a routed one, its first waypoint.
    double latitude = 0;
    double longitude = 0;
    double course = 0;   // degrees true; unused with a route
    double speedKn = 0;
    double lengthM = 50;  // echo size
    // Waypoints followed geodesic by geodesic instead of a course, when
    // there are any (two at least).
    std::vector<GeoPoint> route;
    bool loop = false;  // back to the first waypoint and round again
    // AIS: whether the target sends it, and what it sends about itself.
    bool ais = false;
    uint32_t mmsi = 0;     // always set: the file's, or the default above
    std::string callSign;  // may be empty; letters in upper case
    int shipType = 0;      // 0: not available
    AisClass aisClass = AisClass::A;
};

struct ClutterSettings {
    double sea = 0;           // 0..1
    double seaExtentNm = 2;   // sea returns thin out to nothing by this range
    double noise = 0;         // 0..1
};

struct RainSpec {
    double latitude = 0;
    double longitude = 0;
    double radiusNm = 1;
    double intensity = 0.5;  // 0..1
    double course = 0;
    double speedKn = 0;
};

// An order to own ship's helm at a simulated time: a course, a speed or both.
struct HelmOrder {
    double timeS = 0;
    bool courseGiven = false;
    double course = 0;  // degrees true
    bool speedGiven = false;
    double speedKn = 0;
};

struct Scenario {
    std::string title;  // may be empty
    // The UTC time at simulated time 0, seconds since 1970-01-01T00:00:00Z
    // (leap seconds not counted).
    int64_t startTime = kDefaultStartTime;
    RadarSettings radar;
    CoastSettings coast;
    std::vector<TargetSpec> targets;
    ClutterSettings clutter;
    std::vector<RainSpec> rain;
    std::vector<HelmOrder> orders;  // in time order
};

// Reads and checks a scenario file. Throws ScenarioError.
Scenario ReadScenarioFile(const std::string& path);
// The same for text in memory: fileName names it in messages, and a relative
// map path is resolved against fileName's folder.
Scenario ParseScenario(std::string_view text, const std::string& fileName);
