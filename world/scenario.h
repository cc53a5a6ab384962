// A scenario: where the radar stands, what the display covers, which coast is
// drawn and which ships are about. Read from a TOML file whose keys and units
// are fixed (nautical miles, knots, degrees true clockwise from north,
// seconds, metres), so that files written by people and by other programs
// keep working.
#pragma once

#include "projection.h"
#include "tracking_areas.h"

#include <array>
#include <cstdint>
#include <optional>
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
// The radar's band: X (about 9.4 GHz, 3 cm) or S (about 3 GHz, 10 cm).
enum class RadarBand { X, S };

// The range scales of a marine radar, nautical miles: the operator's steps,
// and the limits of a scenario's range and of --range.
constexpr std::array<double, 10> kRangeSteps = {0.25, 0.5, 0.75, 1.5, 3, 6, 12, 24, 48, 96};

// Limits of the file format.
constexpr double kMinRangeNm = kRangeSteps.front(), kMaxRangeNm = kRangeSteps.back();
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
// The radar's antenna, beam and pulse as the file may set them (the radar's
// own model checks the same spans), and the sea state and rain rates it
// knows.
constexpr double kMaxAntennaHeightM = 100;
constexpr double kMinBeamwidthDeg = 0.3, kMaxBeamwidthDeg = 10;
constexpr double kMinPulseUs = 0.05, kMaxPulseUs = 2;
constexpr int kMaxSeaState = 9;  // Douglas
constexpr double kMinRainRateMmH = 0.5, kMaxRainRateMmH = 150;
constexpr double kMaxRcsM2 = 1e7;
constexpr double kMaxTargetHeightM = 100;
// The target types a [[target]] may name: the six sea targets of IMO's
// detection table (MSC.192(79), Table 2), each with the length a target of
// that type gets without a length_m of its own (the buoys are points).
struct TargetTypeName {
    std::string_view name;
    double lengthM;
};
inline constexpr TargetTypeName kTargetTypeNames[] = {
    {"ship_5000gt", 110}, {"ship_500gt", 50}, {"small_vessel_reflector", 10},
    {"buoy_reflector", 1}, {"buoy", 1},       {"small_vessel", 10},
};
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
    // The seconds a full-brightness echo takes to fade to dark; none (the
    // default, "hold" in the file): nothing fades, every echo stays as the
    // beam painted it until the beam paints its place again.
    std::optional<double> afterglowS;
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
    // Below this speed through the water the rudder has less grip: the rate
    // of turn falls in proportion to the speed, to none at rest (0: the full
    // rate at any speed).
    double steerageKn = 4;
    // The radar itself: its band, the antenna's height above the sea (m), the
    // horizontal beamwidth (degrees; 0: the band's default) and the pulse
    // length (microseconds; 0: set by the range scale in use).
    RadarBand band = RadarBand::X;
    double antennaHeightM = 15;
    double beamwidthDeg = 0;
    double pulseUs = 0;
};

// The land's height ([coast] land_height_m, a map's height_m) and how far in
// from the shore it takes to rise to it ([coast] land_ramp_nm).
constexpr double kMaxLandHeightM = 9000;
constexpr double kMaxLandRampNm = kMaxRangeNm;

struct CoastSettings {
    CoastKind kind = CoastKind::World;
    // For CoastKind::GeoJson: the map file, resolved against the scenario
    // file's folder.
    std::string file;
    // Where the scenario names the map ("FILE:LINE:COLUMN"), for messages
    // about the map.
    std::string namedAt;
    // Land rises evenly from 0 at the shore to landHeightM (metres, above 0)
    // landRampNm in from it (0: at once).
    double landHeightM = 30;
    double landRampNm = 0.5;
};

struct TargetSettings {
    std::string name;  // may be empty
    // Where the target starts; for a routed one, its first waypoint.
    double latitude = 0;
    double longitude = 0;
    double course = 0;   // degrees true; unused with a route
    double speedKn = 0;
    double lengthM = 50;  // the hull, bow to stern
    // What the radar sees of it: one of kTargetTypeNames (or empty), and the
    // mean cross-section (m2) and height (m) given for it, 0 where not
    // given: the radar takes them from the type, or else from the length.
    std::string type;
    double rcsM2 = 0;
    double heightM = 0;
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
    // The radar's tracker acquires this ship's echo on the first scan that
    // shows it near where the ship starts.
    bool acquire = false;
};

struct ClutterSettings {
    int seaState = 0;         // Douglas, 0 (calm, glassy) .. 9
    double windFromDeg = 0;   // where the wind and the waves come from, degrees true
};

struct RainSettings {
    double latitude = 0;
    double longitude = 0;
    double radiusNm = 1;
    double rateMmH = 5;  // rain rate, mm/h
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

// The target tracker: its guard zones and exclusion areas (tracking_areas.h),
// its CPA/TCPA alarm limits, the vectors' length and reference, and the past
// positions shown (over trailMin minutes; 0: all that are kept).
enum class MotionReference { Relative, True };
enum class EchoTrailMode { Off, Relative, True };
constexpr size_t kMaxGuardZones = 2;
constexpr double kMaxCpaLimitNm = 20;
constexpr double kMaxTcpaLimitMin = 60;
constexpr double kMaxVectorMin = 60;
constexpr std::array<double, 5> kTrailMinutes = {0.5, 1, 3, 6, 12};
// At most this many exclusion areas, and corners of a polygon.
constexpr size_t kMaxExclusionAreas = 20;
constexpr size_t kMaxExclusionCorners = 100;
// The CPA limit of the alarm when the file gives none.
constexpr double kDefaultCpaLimitNm = 1.0;
struct TrackingSettings {
    std::vector<GuardZone> guardZones;
    std::vector<ExclusionArea> exclusions;
    double cpaLimitNm = kDefaultCpaLimitNm;
    double tcpaLimitMin = 12;
    double vectorMin = 6;
    MotionReference vectors = MotionReference::Relative;
    MotionReference trails = MotionReference::Relative;
    double trailMin = 3;  // 0: continuous
    // Echo trails: every echo leaves a fading afterglow where it was, kept on
    // the screen (relative) or on the ground (true), for trailMin minutes
    // (continuous: until the trails are cleared). Off unless the file asks.
    EchoTrailMode echoTrails = EchoTrailMode::Off;
};

// How the display presents the picture: its orientation, motion and where
// own ship sits (east and north fractions of the display's radius, the
// length at most kMaxDisplayOffset).
enum class Orientation { NorthUp, CourseUp, HeadUp };
constexpr double kMaxDisplayOffset = 0.75;
struct DisplaySettings {
    Orientation orientation = Orientation::NorthUp;
    MotionReference motion = MotionReference::Relative;
    double offsetEast = 0;
    double offsetNorth = 0;
    // Whether a new alarm rings the desktop's bell.
    bool bell = true;
    // Whether the pointer's readout names the ship whose echo it is over,
    // with its true course and speed, as only the simulator knows it (for
    // teaching); off, it says only what a radar knows: the tracker's and
    // the AIS report's figures.
    bool truth = true;
};

// [live]: the window's live feed. gpsd is gpsd's address as written
// ("HOST[:PORT]", checked by the command line like --gpsd's), empty when
// not given; ownShipFromFeed puts own ship where the feed's fixes put it
// (own_ship = "gpsd") instead of sailing the scenario's course.
struct LiveSettings {
    std::string gpsd;
    bool ownShipFromFeed = false;
};

struct Scenario {
    std::string title;  // may be empty
    // The UTC time at simulated time 0, seconds since 1970-01-01T00:00:00Z
    // (leap seconds not counted).
    int64_t startTime = kDefaultStartTime;
    RadarSettings radar;
    CoastSettings coast;
    std::vector<TargetSettings> targets;
    ClutterSettings clutter;
    std::vector<RainSettings> rain;
    std::vector<HelmOrder> orders;  // in time order
    TrackingSettings tracking;
    DisplaySettings display;
    LiveSettings live;
};

// Reads and checks a scenario file. Throws ScenarioError.
Scenario ReadScenarioFile(const std::string& path);
// The same for text in memory: fileName names it in messages, and a relative
// map path is resolved against fileName's folder.
Scenario ParseScenario(std::string_view text, const std::string& fileName);
