// The scenario file: a full file, the defaults, every kind of bad file with
// where it is reported, and hostile files that must be refused quickly.
#include "scenario.h"
#include "text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A scratch folder that lives as long as the object. Its name carries the process number, so test
// programs running at the same time don't touch each other's files. Within one process every
// TempDir has the same path, so a test holds one at a time: a second one would empty the first
// one's folder when built and remove it when destroyed.
class TempDir {
public:
    TempDir() : path_(fs::temp_directory_path() / ("tarnscope-scenario-" + std::to_string(::getpid())))
    {
        // A process that ended without running the destructor may have left a folder under the
        // same number; its files would mix with this test's. remove_all takes a path that does not
        // exist as nothing to do, so the usual first run passes too.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    // Creates or overwrites the file and returns its full path, ready to pass to ReadScenarioFile.
    // The folder part of name must exist already, as no folder is made here;
    // MapPathIsTakenFromTheScenarioFolder creates "maps" first for that reason.
    std::string write(const std::string& name, const std::string& text) const
    {
        const fs::path p = path_ / name;
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and the file closed before the path is returned. Binary mode keeps each byte as
        // given, which the texts with NUL and non-UTF-8 bytes and the exact sizes rely on.
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    // Only joins the names and touches no file, so it also serves for files that must not exist
    // and for building expected messages. An empty name gives the folder itself with a slash at
    // its end.
    std::string path(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// The message of parsing text as "bad.toml", or "" when it parses.
std::string errorOf(const std::string& text)
{
    // Only ScenarioError is turned into text. An exception of another type passes through and
    // fails the calling test, so a library error that escapes the parser unconverted is noticed
    // too.
    try {
        ParseScenario(text, "bad.toml");
    } catch (const ScenarioError& e) {
        return e.what();
    }
    return "";
}

const std::string kRadar = "[radar]\nlatitude = 51.1\nlongitude = 1.45\n";

// Writes one file that uses nearly every kind of table, reads it from disk and compares the model
// field by field. Most values differ from the defaults, so a key that was read but not stored
// would show up as a mismatch.
TEST(ScenarioFile, FullFileGivesItsModel)
{
    TempDir dir;
    // The map has to exist before the scenario is read, since a map path that cannot be read is
    // refused while parsing. An empty JSON object is enough here: the scenario reader accepts it
    // without asking for any coast lines in it.
    dir.write("strait.geojson", "{}");
    const std::string path = dir.write("dover.toml", R"(title = "Dover Strait"
[radar]
latitude = 51.10
longitude = -1.45
range_nm = 12
rings_nm = 2.5
sweep = "ring"
rotation_s = 3
afterglow_s = 4.5
time_factor = 60
seed = -9223372036854775808
course = 45
speed_kn = 12
rate_of_turn_deg_min = 90
acceleration_kn_min = 2.5
steerage_kn = 2.5
[coast]
map = "strait.geojson"
[[target]]
name = "ferry"
latitude = 51.05
longitude = 1.60
course = 300
speed_kn = 20
length_m = 180
[[target]]
latitude = -51
longitude = 180
course = 360
[[target]]
route = [[51.12, 1.33], [51.05, 1.55], [50.97, -1]]
speed_kn = 18
loop = true
[clutter]
sea = 0.5
sea_extent_nm = 3
noise = 0.1
[[rain]]
latitude = 51.2
longitude = 1.7
radius_nm = 1.5
intensity = 0.6
course = 45
speed_kn = 15
[[order]]
time_s = 0
speed_kn = 0
[[order]]
time_s = 120
course = 90
speed_kn = 12
[[order]]
time_s = 120
course = 360
)");
    const Scenario s = ReadScenarioFile(path);
    EXPECT_EQ(s.title, "Dover Strait");
    // Exact comparison of floating-point values works here because the file's digits and the C++
    // literal round to the same nearest double and nothing is calculated in between. The rain rate
    // further down comes out of a power, so it is compared with a tolerance instead.
    EXPECT_EQ(s.radar.latitude, 51.10);
    EXPECT_EQ(s.radar.longitude, -1.45);
    EXPECT_EQ(s.radar.rangeNm, 12);
    EXPECT_EQ(s.radar.ringsNm, 2.5);
    // Tells a spacing written in the file from one worked out from the range; the defaults test
    // expects false for the latter.
    EXPECT_TRUE(s.radar.ringsGiven);
    EXPECT_EQ(s.radar.sweep, SweepKind::Ring);
    EXPECT_EQ(s.radar.rotationS, 3);
    EXPECT_EQ(s.radar.afterglowS, 4.5);
    EXPECT_EQ(s.radar.timeFactor, 60);
    // The lowest 64-bit value. Its digits without the sign, 9223372036854775808, are one more than
    // the highest positive value, so a reader that took the number first and negated it afterwards
    // would overflow.
    EXPECT_EQ(s.radar.seed, INT64_MIN);
    EXPECT_EQ(s.radar.course, 45);
    EXPECT_TRUE(s.radar.courseGiven);
    EXPECT_EQ(s.radar.speedKn, 12);
    EXPECT_EQ(s.radar.rateOfTurnDegMin, 90);
    EXPECT_EQ(s.radar.accelerationKnMin, 2.5);
    EXPECT_EQ(s.radar.steerageKn, 2.5);
    EXPECT_EQ(s.coast.kind, CoastKind::GeoJson);
    // The file gives a bare name, but the model holds the full path: the name is joined to the
    // folder of the scenario file, not to the folder the test runs in.
    EXPECT_EQ(s.coast.file, dir.path("strait.geojson"));
    // ASSERT rather than EXPECT, as the lines below index into the vector. With too few targets
    // the test has to stop here instead of reading past the end. The same holds for the other size
    // checks that come before an index.
    ASSERT_EQ(s.targets.size(), 3u);
    EXPECT_EQ(s.targets[0].name, "ferry");
    EXPECT_EQ(s.targets[0].latitude, 51.05);
    EXPECT_EQ(s.targets[0].longitude, 1.60);
    EXPECT_EQ(s.targets[0].course, 300);
    EXPECT_EQ(s.targets[0].speedKn, 20);
    EXPECT_EQ(s.targets[0].lengthM, 180);
    EXPECT_EQ(s.targets[1].name, "");
    EXPECT_EQ(s.targets[1].longitude, 180);
    // Both ends of a range are accepted and kept as written: course 360 is not folded to 0, nor
    // longitude 180 to -180. The file writes these as TOML integers, which are taken wherever a
    // number is wanted.
    EXPECT_EQ(s.targets[1].course, 360);
    // The length of a target that gives neither length_m nor type. With a type the default follows
    // the type, as the buoy in the video test shows.
    EXPECT_EQ(s.targets[1].lengthM, 50);
    EXPECT_TRUE(s.targets[1].route.empty());
    EXPECT_FALSE(s.targets[1].loop);
    ASSERT_EQ(s.targets[2].route.size(), 3u);
    EXPECT_EQ(s.targets[2].route[1].latitude, 51.05);
    EXPECT_EQ(s.targets[2].route[1].longitude, 1.55);
    // The waypoint is written [50.97, -1], a float beside an integer in one array; each coordinate
    // is converted by itself.
    EXPECT_EQ(s.targets[2].route[2].longitude, -1);
    // A routed target starts at its first waypoint.
    EXPECT_EQ(s.targets[2].latitude, 51.12);
    EXPECT_EQ(s.targets[2].longitude, 1.33);
    EXPECT_EQ(s.targets[2].speedKn, 18);
    EXPECT_TRUE(s.targets[2].loop);
    // The older sea strength 0.5 is sea state 3 (6 x sea, rounded), the older
    // intensity 0.6 a rate of 0.5 x 100^0.6 mm/h.
    EXPECT_EQ(s.clutter.seaState, 3);
    ASSERT_EQ(s.rain.size(), 1u);
    EXPECT_EQ(s.rain[0].latitude, 51.2);
    EXPECT_EQ(s.rain[0].longitude, 1.7);
    EXPECT_EQ(s.rain[0].radiusNm, 1.5);
    // 0.5 x 100^0.6 is 0.5 x 15.849 = 7.9245, which lies within 0.001 of the rounded 7.924.
    EXPECT_NEAR(s.rain[0].rateMmH, 7.924, 1e-3);
    EXPECT_EQ(s.rain[0].course, 45);
    EXPECT_EQ(s.rain[0].speedKn, 15);
    // Orders in the file's order; a course or a speed left out is not given.
    ASSERT_EQ(s.orders.size(), 3u);
    EXPECT_EQ(s.orders[0].timeS, 0);
    EXPECT_FALSE(s.orders[0].courseGiven);
    // Speed 0 is a real order, to stop, so the value alone could not tell it from an order that
    // leaves the speed as it is. The flag carries that difference.
    EXPECT_TRUE(s.orders[0].speedGiven);
    EXPECT_EQ(s.orders[0].speedKn, 0);
    EXPECT_EQ(s.orders[1].timeS, 120);
    EXPECT_TRUE(s.orders[1].courseGiven);
    EXPECT_EQ(s.orders[1].course, 90);
    EXPECT_EQ(s.orders[1].speedKn, 12);
    // The third order has the same time as the second, 120 s. Equal times are accepted and stay in
    // file order; an order earlier than the one before it is refused, as the case with 59.5 after
    // 60 shows.
    EXPECT_EQ(s.orders[2].course, 360);
    EXPECT_FALSE(s.orders[2].speedGiven);
}

// Starts from a file with only the required keys and a range, then checks each field that was left
// out. The second half parses small variations: special values, the ends of ranges, other ways to
// write the same TOML, and non-ASCII text where it is allowed.
TEST(ScenarioFile, DefaultsFillWhatIsLeftOut)
{
    // range_nm is given as 6 so that the ring spacing has to be worked out from it: 6 / 4 = 1.5.
    // The rain cell gives its three required keys only, with a radius of 96, the highest accepted.
    const Scenario s = ParseScenario("[radar]\nlatitude = -33.8\nlongitude = 151\nrange_nm = 6\n"
                                     "[[rain]]\nlatitude = 0\nlongitude = 0\nradius_nm = 96\n",
                                     "x.toml");
    EXPECT_EQ(s.title, "");
    EXPECT_EQ(s.startTime, 946684800);  // 2000-01-01T00:00:00Z
    EXPECT_EQ(s.radar.rangeNm, 6);
    EXPECT_EQ(s.radar.ringsNm, 1.5);  // a quarter of the range
    EXPECT_FALSE(s.radar.ringsGiven);
    EXPECT_EQ(s.radar.sweep, SweepKind::Beam);
    EXPECT_EQ(s.radar.rotationS, 2.56);
    EXPECT_FALSE(s.radar.afterglowS);  // hold
    // The word "hold" written out gives the same state as leaving the key away: afterglowS tests
    // as false, while a number of seconds, at least 0.1, tests as true.
    EXPECT_FALSE(ParseScenario(kRadar + "afterglow_s = \"hold\"\n", "x.toml").radar.afterglowS);
    EXPECT_EQ(s.radar.timeFactor, 1);
    EXPECT_EQ(s.radar.seed, 1);
    EXPECT_EQ(s.radar.course, 0);
    EXPECT_FALSE(s.radar.courseGiven);
    EXPECT_EQ(s.radar.speedKn, 0);
    EXPECT_EQ(s.radar.gain, 50);
    EXPECT_EQ(s.radar.seaControl, 0);
    EXPECT_EQ(s.radar.rainControl, 0);
    EXPECT_EQ(s.radar.rateOfTurnDegMin, 30);
    EXPECT_EQ(s.radar.accelerationKnMin, 5);
    EXPECT_EQ(s.radar.steerageKn, 4);
    EXPECT_TRUE(s.orders.empty());
    EXPECT_EQ(s.coast.kind, CoastKind::World);
    EXPECT_TRUE(s.targets.empty());
    EXPECT_EQ(s.clutter.seaState, 0);
    EXPECT_EQ(s.clutter.windFromDeg, 0);
    EXPECT_EQ(s.radar.band, RadarBand::X);
    EXPECT_EQ(s.radar.antennaHeightM, 15);
    // Zero stands for "not given" here and in the next field. It cannot be confused with a value
    // from a file, because beamwidth_deg starts at 0.3 and pulse_us at 0.05.
    EXPECT_EQ(s.radar.beamwidthDeg, 0);  // the band's own
    EXPECT_EQ(s.radar.pulseUs, 0);       // the range scale's own
    ASSERT_EQ(s.rain.size(), 1u);
    EXPECT_EQ(s.rain[0].rateMmH, 5);
    EXPECT_EQ(s.rain[0].course, 0);
    EXPECT_EQ(s.rain[0].speedKn, 0);

    EXPECT_EQ(ParseScenario(kRadar + "[coast]\nmap = \"none\"\n", "x.toml").coast.kind, CoastKind::None);
    EXPECT_EQ(ParseScenario(kRadar + "[coast]\nmap = \"world\"\n", "x.toml").coast.kind, CoastKind::World);
    // A spacing of 0 means no rings and has to survive as given; treating 0 as "left out" would
    // bring back the quarter-range default.
    EXPECT_EQ(ParseScenario(kRadar + "rings_nm = 0\n", "x.toml").radar.ringsNm, 0);
    // A spacing equal to the range is the highest that passes. Anything above it, such as 5 with a
    // range of 4, is refused in the bad-file cases.
    EXPECT_EQ(ParseScenario(kRadar + "range_nm = 6\nrings_nm = 6\n", "x.toml").radar.ringsNm, 6);
    // A route runs once unless it loops.
    const Scenario routed = ParseScenario(kRadar + "[[target]]\nroute = [[0, 0], [1, 1]]\n", "x.toml");
    ASSERT_EQ(routed.targets.size(), 1u);
    EXPECT_FALSE(routed.targets[0].loop);
    // A byte-order mark first is passed over.
    EXPECT_EQ(ParseScenario("\xEF\xBB\xBF" + kRadar, "x.toml").radar.latitude, 51.1);
    // Includes 0 and 100, the ends of the range the controls share; -1 and 101 are refused in the
    // bad-file cases.
    const Scenario controls =
        ParseScenario(kRadar + "gain = 70\nsea_control = 0\nrain_control = 100\n", "x.toml");
    EXPECT_EQ(controls.radar.gain, 70);
    EXPECT_EQ(controls.radar.seaControl, 0);
    EXPECT_EQ(controls.radar.rainControl, 100);
    // Inline tables and dotted keys are TOML like any other.
    EXPECT_EQ(ParseScenario("radar = {latitude = 1, longitude = 2}\ntarget = [{latitude = 0, longitude = 0}]\n",
                            "x.toml").targets.size(), 1u);
    // No [radar] header appears at all: the dotted keys create the table by themselves, and the
    // required-key check has to find it there.
    EXPECT_EQ(ParseScenario("radar.latitude = 1\nradar.longitude = 2\n", "x.toml").radar.longitude, 2);
    // Any character in strings and comments, a line-ending backslash too.
    EXPECT_EQ(ParseScenario("title = \"S\xc3\xa3o Tom\xc3\xa9 \xe2\x80\x94 \xc3\x8ele\" # \xc3\xa9\xc2\xa7\n" + kRadar +
                                "[[target]]\nname = '''\xc3\xa9'''\nlatitude = 0\nlongitude = 0\n",
                            "x.toml").title, "S\xc3\xa3o Tom\xc3\xa9 \xe2\x80\x94 \xc3\x8ele");
    // Values in arrays and inline tables reach the reader, which knows no such key.
    EXPECT_EQ(errorOf(kRadar + "x = [\"\xc3\xa9\", [\"\xc3\xa9\"], {a = \"\xc3\xa9\"}]\n"),
              "bad.toml:4:1: unknown key 'x' in [radar]");
    // The same idea spread over several lines, with a comment, a date-time written with a space
    // and a trailing comma between the strings. The error still points at 4:1, where the key x
    // stands, and not at the lines of its values.
    EXPECT_EQ(errorOf(kRadar + "x = [\n  \"\xc3\xa9\", # \xc3\xa9\n  1979-05-27 07:32:00,\n  '\xc3\xa9',\n]\n"),
              "bad.toml:4:1: unknown key 'x' in [radar]");
    EXPECT_EQ(ParseScenario(kRadar + "[[target]]\nname=\"\xc3\x8ele\"\nlatitude=0\nlongitude=0\n", "x.toml").targets[0].name,
              "\xc3\x8ele");
    // TOML drops a line-ending backslash together with the line break and the spaces after it, so
    // the three spaces vanish while the one before the backslash stays. The first character after
    // the gap is U+6771, which is accepted there; U+00E9 in that place would be refused, but as
    // the second character it passes.
    EXPECT_EQ(ParseScenario("title = \"\"\"a \\\n   \xe6\x9d\xb1\xc3\xa9\"\"\"\n" + kRadar, "x.toml").title,
              "a \xe6\x9d\xb1\xc3\xa9");
}

// The radar's, the targets', the sea's and the rain's keys for the video.
TEST(ScenarioFile, RadarTargetSeaAndRainKeysForTheVideo)
{
    // The raw string opens with [radar] on its first line. The two targets differ on purpose: the
    // first gives a type and nothing else about its size, the second overrides what the type would
    // supply.
    const Scenario s = ParseScenario(R"([radar]
latitude = 1
longitude = 2
band = "S"
antenna_height_m = 22.5
beamwidth_deg = 1.9
pulse_us = 0.25
[clutter]
sea_state = 5
wind_from = 225
[[rain]]
latitude = 1
longitude = 2
radius_nm = 1
rate_mm_h = 150
[[target]]
latitude = 1
longitude = 2
type = "buoy"
[[target]]
latitude = 1
longitude = 2
type = "ship_500gt"
length_m = 60
rcs_m2 = 4000
height_m = 7
)", "x.toml");
    EXPECT_EQ(s.radar.band, RadarBand::S);
    EXPECT_EQ(s.radar.antennaHeightM, 22.5);
    EXPECT_EQ(s.radar.beamwidthDeg, 1.9);
    EXPECT_EQ(s.radar.pulseUs, 0.25);
    EXPECT_EQ(s.clutter.seaState, 5);
    EXPECT_EQ(s.clutter.windFromDeg, 225);
    EXPECT_EQ(s.rain[0].rateMmH, 150);
    ASSERT_EQ(s.targets.size(), 2u);
    // A type without a length is as long as the type; no rcs or height of
    // its own leaves them to the type.
    EXPECT_EQ(s.targets[0].type, "buoy");
    // The buoy's own length, 1 m, and not the 50 m of a target without a type.
    EXPECT_EQ(s.targets[0].lengthM, 1);
    // Zero marks a value the file did not give, here and for the height. Both keys must be above 0
    // when given, so no file can produce this 0 itself.
    EXPECT_EQ(s.targets[0].rcsM2, 0);
    EXPECT_EQ(s.targets[0].heightM, 0);
    // A length in the file wins over the one its type would bring.
    EXPECT_EQ(s.targets[1].lengthM, 60);
    EXPECT_EQ(s.targets[1].rcsM2, 4000);
    EXPECT_EQ(s.targets[1].heightM, 7);
    EXPECT_EQ(ParseScenario(kRadar + "[clutter]\nsea = 1\n", "x.toml").clutter.seaState, 6);
    // 6 x 0.05 = 0.3 rounds down to sea state 0, where sea = 1 above gives 6. The keys noise and
    // sea_extent_nm are accepted beside it and leave the sea state as it is.
    EXPECT_EQ(ParseScenario(kRadar + "[clutter]\nsea = 0.05\nnoise = 1\nsea_extent_nm = 3\n", "x.toml").clutter.seaState, 0);
}

// The AIS keys of [[target]], and what a target sends without them: AIS when
// it moves and is 20 m long or more, under MMSI 200000000 + its number.
TEST(ScenarioFile, AisKeysAndTheirDefaults)
{
    // Seven targets, each placed to decide one rule. The third, at 19.9 m, and the fourth, at
    // exactly 20 m, sit on either side of the length limit; the fourth also has no speed_kn, so
    // its route alone has to make it count as moving.
    const Scenario s = ParseScenario(kRadar + R"(
[[target]]
latitude = 0
longitude = 0
speed_kn = 12
[[target]]
latitude = 0
longitude = 0
length_m = 300
[[target]]
latitude = 0
longitude = 0
speed_kn = 5
length_m = 19.9
[[target]]
route = [[0, 0], [1, 1]]
length_m = 20
[[target]]
latitude = 0
longitude = 0
speed_kn = 12
ais = false
[[target]]
latitude = 0
longitude = 0
length_m = 3
ais = true
mmsi = 235012345
callsign = "g-abc 1"
ship_type = 99
ais_class = "B"
[[target]]
latitude = 0
longitude = 0
mmsi = 1
ship_type = 0
ais_class = "A"
)", "x.toml");
    // In target order. Target 1 moves and has the default 50 m, so it sends; 2 is long but still;
    // 5 would send but says ais = false; 6 is still and 3 m long but says ais = true. Target 7
    // shows that giving an MMSI does not switch AIS on. A target that sends nothing keeps its
    // default number all the same, as 200000005 does.
    const struct {
        bool ais;
        uint32_t mmsi;
    } expected[] = {{true, 200000001},  {false, 200000002}, {false, 200000003}, {true, 200000004},
                    {false, 200000005}, {true, 235012345},  {false, 1}};
    // The loop below indexes expected by the target's number, so the two lengths have to agree
    // before it runs.
    ASSERT_EQ(s.targets.size(), std::size(expected));
    for (size_t i = 0; i < s.targets.size(); ++i) {
        // Counts from 1, as the scenario's own messages do with [[target]] 1.
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(s.targets[i].ais, expected[i].ais);
        EXPECT_EQ(s.targets[i].mmsi, expected[i].mmsi);
    }
    EXPECT_EQ(s.targets[0].callSign, "");
    EXPECT_EQ(s.targets[0].shipType, 0);
    EXPECT_EQ(s.targets[0].aisClass, AisClass::A);
    // The lower-case letters of the file come out as capitals. The sign is seven characters long
    // with its space, the most that is accepted.
    EXPECT_EQ(s.targets[5].callSign, "G-ABC 1");  // as AIS sends it
    EXPECT_EQ(s.targets[5].shipType, 99);
    EXPECT_EQ(s.targets[5].aisClass, AisClass::B);
    EXPECT_EQ(s.targets[6].aisClass, AisClass::A);
}

// One moment written as a string and as a TOML date-time, then the edges: a leap day, a fraction
// that is zero, lower-case t and z, the epoch itself, a time before it and the last second of year
// 9999.
TEST(ScenarioFile, StartTimeIsUtcInEitherForm)
{
    const struct {
        std::string line;
        // Signed, for times before 1970, and 64 bits wide, since year 9999 does not fit in 32. The
        // 1969 case by hand: from 20 July to 1 January are 165 days or 14256000 s; less the 73060
        // s of 20:17:40 that leaves 14182940 s before the epoch.
        int64_t unixTime;
    } cases[] = {
        {"start_time = \"2024-02-29T23:59:50Z\"", 1709251190},
        {"start_time = 2024-02-29T23:59:50Z", 1709251190},
        {"start_time = 2024-02-29T23:59:50+00:00", 1709251190},
        {"start_time = \"2024-02-29t23:59:50.000z\"", 1709251190},
        {"start_time = \"1970-01-01T00:00:00Z\"", 0},
        {"start_time = \"1969-07-20T20:17:40Z\"", -14182940},
        {"start_time = 9999-12-31T23:59:59Z", 253402300799},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The line goes in front of kRadar because start_time is a top-level key. Behind it, the
        // key would fall into [radar] and be refused as unknown.
        EXPECT_EQ(ParseScenario(c.line + "\n" + kRadar, "x.toml").startTime, c.unixTime);
    }
}

// One text that must be refused, with the place and the wording its message must have. An expected
// position of 0 is left unchecked; that is used mostly where the TOML library, not the scenario
// reader, finds the error.
struct BadFile {
    std::string text;
    // An empty fragment is found in any message, so such a case checks the position alone.
    std::string fragment;  // part of the message after the position
    int line;              // 0: the position is not required
    // Counted from 1, in characters and not in bytes: in the case with U+3000 before U+00E9 the
    // first takes three bytes, yet the second is expected in column 2. Zero leaves the column
    // unchecked. A column needs a line with it, since the prefix is built as line, then column.
    int column;
};

// Runs each text through errorOf and checks three things: the message is one line, it starts with
// the expected position, and it contains the fragment. The fragment is usually cut short of
// details that another case already pins down.
TEST(ScenarioFile, BadFilesAreReportedWhereTheyAre)
{
    const BadFile cases[] = {
        {"this is not toml", "", 1, 0},
        {"[radar\nlatitude = 1", "", 1, 0},
        {"title = \"a\nb\"\n", "", 1, 0},
        {"", "missing required table [radar]", 0, 0},
        {"title = \"x\"\n", "missing required table [radar]", 0, 0},
        {"[radar]\nlongitude = 1\n", "missing required key 'latitude' in [radar]", 1, 1},
        {"[radar]\nlatitude = 1\n", "missing required key 'longitude' in [radar]", 1, 1},
        {kRadar + "rnage_nm = 12\n", "unknown key 'rnage_nm' in [radar]", 4, 1},
        {kRadar + "[radar2]\n", "unknown table [radar2]", 4, 2},
        {"speed = 1\n" + kRadar, "unknown key 'speed' at the top level", 1, 1},
        {kRadar + "[coast]\nfile = \"x\"\n", "unknown key 'file' in [coast]", 5, 1},
        {kRadar + "[clutter]\nrain = 1\n", "unknown key 'rain' in [clutter]", 5, 1},
        {kRadar + "band = \"K\"\n", "band must be \"X\" or \"S\" (got \"K\")", 4, 8},
        {kRadar + "antenna_height_m = 0\n", "antenna_height_m must be above 0 and at most 100 (got 0)", 4, 20},
        {kRadar + "antenna_height_m = 101\n", "antenna_height_m must be above 0 and at most 100", 4, 20},
        {kRadar + "beamwidth_deg = 0.2\n", "beamwidth_deg must be between 0.3 and 10 (got 0.2)", 4, 17},
        {kRadar + "pulse_us = 3\n", "pulse_us must be between 0.05 and 2 (got 3)", 4, 12},
        {kRadar + "[clutter]\nsea_state = 10\n", "sea_state must be between 0 and 9 (got 10)", 5, 13},
        {kRadar + "[clutter]\nsea_state = 2.5\n", "sea_state must be an integer (got a floating-point number)", 5, 13},
        {kRadar + "[clutter]\nwind_from = 361\n", "wind_from must be between 0 and 360 (got 361)", 5, 13},
        {kRadar + "[clutter]\nsea_state = 2\nsea = 0.5\n", "give sea_state or the older sea, not both", 6, 7},
        {kRadar + "[[rain]]\nlatitude = 0\nlongitude = 0\nradius_nm = 1\nrate_mm_h = 0.4\n",
         "[[rain]] 1: rate_mm_h must be between 0.5 and 150 (got 0.4)", 8, 13},
        {kRadar + "[[rain]]\nlatitude = 0\nlongitude = 0\nradius_nm = 1\nrate_mm_h = 4\nintensity = 0.5\n",
         "[[rain]] 1: give rate_mm_h or the older intensity, not both", 9, 13},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\ntype = \"tanker\"\n",
         "[[target]] 1: type must be one of \"ship_5000gt\", \"ship_500gt\", \"small_vessel_reflector\", "
         "\"buoy_reflector\", \"buoy\", \"small_vessel\" (got \"tanker\")", 7, 8},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\nrcs_m2 = 0\n",
         "[[target]] 1: rcs_m2 must be above 0 and at most 10000000 (got 0)", 7, 10},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\nheight_m = -1\n",
         "[[target]] 1: height_m must be above 0 and at most 100 (got -1)", 7, 12},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\nheading = 3\n",
         "unknown key 'heading' in [[target]] 1", 7, 1},
        {kRadar + "[[rain]]\nlatitude = 0\nlongitude = 0\nradius_nm = 1\nsize = 3\n",
         "unknown key 'size' in [[rain]] 1", 8, 1},
        {"title = 3\n" + kRadar, "title must be a string (got an integer)", 1, 9},
        {"radar = 3\n", "radar must be a table ([radar]), not an integer", 1, 9},
        {kRadar + "range_nm = 200\n", "range_nm must be between 0.25 and 96 (got 200)", 4, 12},
        {kRadar + "range_nm = 0.2\n", "range_nm must be between 0.25 and 96 (got 0.2)", 4, 12},
        {kRadar + "range_nm = \"12\"\n", "range_nm must be a number (got a string)", 4, 12},
        {kRadar + "range_nm = nan\n", "range_nm must be a finite number (got nan)", 4, 12},
        {kRadar + "range_nm = inf\n", "range_nm must be a finite number (got inf)", 4, 12},
        {kRadar + "range_nm = 1e400\n", "", 4, 0},
        {kRadar + "range_nm = 99999999999999999999\n", "", 4, 0},
        {kRadar + "range_nm = true\n", "range_nm must be a number (got a boolean)", 4, 12},
        {kRadar + "rate_of_turn_deg_min = 0.5\n", "rate_of_turn_deg_min must be between 1 and 600 (got 0.5)", 4, 24},
        {kRadar + "rate_of_turn_deg_min = 601\n", "rate_of_turn_deg_min must be between 1 and 600 (got 601)", 4, 24},
        {kRadar + "acceleration_kn_min = 0\n", "acceleration_kn_min must be above 0 and at most 600 (got 0)", 4, 23},
        {kRadar + "steerage_kn = -1\n", "steerage_kn must be between 0 and 40 (got -1)", 4, 15},
        {kRadar + "steerage_kn = \"slow\"\n", "steerage_kn must be a number (got a string)", 4, 15},
        {kRadar + "[[order]]\ncourse = 90\n", "missing required key 'time_s' in [[order]] 1", 4, 1},
        {kRadar + "[[order]]\ntime_s = 10\n", "[[order]] 1: an order needs a course, a speed_kn or both", 4, 1},
        {kRadar + "[[order]]\ntime_s = -1\ncourse = 9\n", "[[order]] 1: time_s must be between 0 and 1000000000 (got -1)", 5, 10},
        {kRadar + "[[order]]\ntime_s = 1\ncourse = 361\n", "[[order]] 1: course must be between 0 and 360 (got 361)", 6, 10},
        {kRadar + "[[order]]\ntime_s = 1\nspeed_kn = 40.5\n", "[[order]] 1: speed_kn must be between 0 and 40 (got 40.5)", 6, 12},
        {kRadar + "[[order]]\ntime_s = 1\nheading = 3\n", "unknown key 'heading' in [[order]] 1", 6, 1},
        {"order = 3\n" + kRadar, "order must be an array of tables ([[order]]), not an integer", 1, 9},
        {kRadar + "[[order]]\ntime_s = 60\ncourse = 9\n[[order]]\ntime_s = 60\nspeed_kn = 3\n[[order]]\ntime_s = 59.5\ncourse = 8\n",
         "[[order]] 3: time_s 59.5 is before that of [[order]] 2 (60); orders must be in time order", 11, 10},
        {"[radar]\nlatitude = 90.5\nlongitude = 0\n", "latitude must be between -90 and 90 (got 90.5)", 2, 12},
        {"[radar]\nlatitude = 0\nlongitude = 181\n", "longitude must be between -180 and 180 (got 181)", 3, 13},
        {"[radar]\nlatitude = 0\nlongitude = 360\n", "longitude must be between -180 and 180", 3, 13},
        {kRadar + "range_nm = 4\nrings_nm = 5\n", "rings_nm must be 0 (no rings) or at most range_nm 4 (got 5)", 5, 12},
        {kRadar + "rings_nm = -1\n", "rings_nm must be between 0 and 96 (got -1)", 4, 12},
        {kRadar + "sweep = \"fan\"\n", "sweep must be \"beam\" or \"ring\" (got \"fan\")", 4, 9},
        {kRadar + "rotation_s = 0.4\n", "rotation_s must be between 0.5 and 10", 4, 14},
        {kRadar + "afterglow_s = 61\n", "afterglow_s must be between 0.1 and 60", 4, 15},
        {kRadar + "afterglow_s = \"held\"\n", "afterglow_s must be \"hold\" or a number of seconds (got \"held\")", 4, 15},
        {kRadar + "afterglow_s = true\n", "afterglow_s must be \"hold\" or a number of seconds (got a boolean)", 4, 15},
        {kRadar + "time_factor = 0.5\n", "time_factor must be between 1 and 3600", 4, 15},
        {kRadar + "seed = 1.5\n", "seed must be an integer (got a floating-point number)", 4, 8},
        {kRadar + "seed = 99999999999999999999\n", "", 4, 0},
        {kRadar + "gain = 101\n", "gain must be between 0 and 100 (got 101)", 4, 8},
        {kRadar + "sea_control = -1\n", "sea_control must be between 0 and 100 (got -1)", 4, 15},
        {kRadar + "rain_control = 2.5\n", "rain_control must be an integer (got a floating-point number)", 4, 16},
        {kRadar + "[coast]\nmap = 3\n", "map must be a string (got an integer)", 5, 7},
        {kRadar + "[coast]\nmap = \"\"\n", "map must be \"world\", \"none\" or the path of a GeoJSON file", 5, 7},
        {kRadar + "[coast]\nmap = \"a\\u0000b\"\n", "map must be", 5, 7},
        {kRadar + "[coast]\nmap = \"no-such-map.geojson\"\n",
         "the map file 'no-such-map.geojson' cannot be read: No such file or directory", 5, 7},
        {kRadar + "[coast]\nmap = \"/\"\n", "the map file '/' is not a regular file", 5, 7},
        {kRadar + "[target]\nlatitude = 0\nlongitude = 0\n",
         "target must be an array of tables ([[target]]), not a table", 4, 1},
        {"target = 3\n" + kRadar, "target must be an array of tables ([[target]]), not an integer", 1, 10},
        {"target = [3]\n" + kRadar, "[[target]] 1 must be a table, not an integer", 1, 11},
        {kRadar + "[[target]]\nlongitude = 0\n", "missing required key 'latitude' in [[target]] 1", 4, 1},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\n[[target]]\nlatitude = 0\nlongitude = 0\n"
                  "[[target]]\nlatitude = 0\nlongitude = 0\nspeed_kn = 101\n",
         "[[target]] 3: speed_kn must be between 0 and 100 (got 101)", 13, 12},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\ncourse = 360.5\n",
         "[[target]] 1: course must be between 0 and 360 (got 360.5)", 7, 10},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\nlength_m = 0.5\n",
         "[[target]] 1: length_m must be between 1 and 1000", 7, 12},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\nname = 1\n", "[[target]] 1: name must be a string", 7, 8},
        {kRadar + "[clutter]\nsea = 1.5\n", "sea must be between 0 and 1 (got 1.5)", 5, 7},
        {kRadar + "[clutter]\nnoise = -0.1\n", "noise must be between 0 and 1", 5, 9},
        {kRadar + "[clutter]\nsea_extent_nm = 0\n", "sea_extent_nm must be above 0 and at most 96 (got 0)", 5, 17},
        {kRadar + "[[rain]]\nlatitude = 0\nlongitude = 0\n", "missing required key 'radius_nm' in [[rain]] 1", 4, 1},
        {kRadar + "[[rain]]\nlatitude = 0\nlongitude = 0\nradius_nm = 0\n",
         "[[rain]] 1: radius_nm must be above 0 and at most 96 (got 0)", 7, 13},
        {kRadar + "[[rain]]\nlatitude = 0\nlongitude = 0\nradius_nm = 1\nintensity = 2\n",
         "[[rain]] 1: intensity must be between 0 and 1 (got 2)", 8, 13},
        {kRadar + "[[rain]]\nlatitude = 0\nlongitude = 0\nradius_nm = 1\nspeed_kn = -1\n",
         "[[rain]] 1: speed_kn must be between 0 and 100", 8, 12},
        {kRadar + "course = 361\n", "course must be between 0 and 360 (got 361)", 4, 10},
        {kRadar + "speed_kn = 61\n", "speed_kn must be between 0 and 60 (got 61)", 4, 12},
        {kRadar + "speed_kn = \"fast\"\n", "speed_kn must be a number (got a string)", 4, 12},
        {kRadar + "[[target]]\nroute = [[0, 0], [1, 1]]\nlatitude = 0\n",
         "[[target]] 1: a target has either a start position (latitude, longitude, course) or a route, "
         "not both: latitude given with route", 6, 12},
        {kRadar + "[[target]]\ncourse = 90\nroute = [[0, 0], [1, 1]]\n",
         "[[target]] 1: a target has either a start position", 5, 10},
        {kRadar + "[[target]]\nroute = [[0, 0]]\n", "[[target]] 1: route must have at least 2 waypoints (got 1)", 5, 9},
        {kRadar + "[[target]]\nroute = []\n", "[[target]] 1: route must have at least 2 waypoints (got 0)", 5, 9},
        {kRadar + "[[target]]\nroute = \"a-b\"\n",
         "[[target]] 1: route must be an array of [latitude, longitude] waypoints (got a string)", 5, 9},
        {kRadar + "[[target]]\nroute = [[0, 0], 1]\n",
         "[[target]] 1: route waypoint 2 must be [latitude, longitude] (got an integer)", 5, 18},
        {kRadar + "[[target]]\nroute = [[0, 0], [1, 2, 3]]\n",
         "[[target]] 1: route waypoint 2 must be [latitude, longitude] (got 3 values)", 5, 18},
        {kRadar + "[[target]]\nroute = [[0, 0], [91, 2]]\n",
         "[[target]] 1: route waypoint 2: latitude must be between -90 and 90 (got 91)", 5, 19},
        {kRadar + "[[target]]\nroute = [[0, 0], [1, -180.5]]\n",
         "[[target]] 1: route waypoint 2: longitude must be between -180 and 180 (got -180.5)", 5, 22},
        {kRadar + "[[target]]\nroute = [[0, nan], [1, 1]]\n",
         "[[target]] 1: route waypoint 1: longitude must be between -180 and 180 (got nan)", 5, 14},
        {kRadar + "[[target]]\nroute = [[0, \"1\"], [1, 1]]\n",
         "[[target]] 1: route waypoint 1: longitude must be a number (got a string)", 5, 14},
        {kRadar + "[[target]]\nroute = [[0, 0], [1, 1]]\nloop = 1\n",
         "[[target]] 1: loop must be true or false (got an integer)", 6, 8},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\nloop = true\n",
         "[[target]] 1: loop is for a target with a route", 7, 8},
        {kRadar + "[[target]]\nspeed_kn = 3\n", "missing required key 'latitude' in [[target]] 1", 4, 1},
        {"start_time = \"2024-02-30T00:00:00Z\"\n" + kRadar, "start_time must be a UTC date and time", 1, 14},
        {"start_time = \"2016-12-31T23:59:60Z\"\n" + kRadar, "no such time", 1, 14},
        {"start_time = \"2024-06-01T12:00:00+01:00\"\n" + kRadar,
         "start_time must be a UTC date and time, e.g. 2000-01-01T00:00:00Z (got \"2024-06-01T12:00:00+01:00\")", 1, 14},
        {"start_time = \"2024-06-01 12:00:00Z\"\n" + kRadar, "start_time must be a UTC date and time", 1, 14},
        {"start_time = \"2024-06-01T12:00Z\"\n" + kRadar, "start_time must be a UTC date and time", 1, 14},
        {"start_time = \"2024-06-01T12:00:00.Z\"\n" + kRadar, "start_time must be a UTC date and time", 1, 14},
        {"start_time = \"2024-06-01T12:00:00Z \"\n" + kRadar, "start_time must be a UTC date and time", 1, 14},
        {"start_time = \"2024-06-01T12:00:00.5Z\"\n" + kRadar, "start_time must be a whole second", 1, 14},
        {"start_time = 2024-06-01T12:00:00+01:00\n" + kRadar, "in UTC (got an offset of 60 minutes)", 1, 14},
        {"start_time = 2024-06-01T12:00:00\n" + kRadar, "(got a date-time without Z)", 1, 14},
        {"start_time = 2024-06-01T12:00:00.25Z\n" + kRadar, "start_time must be a whole second", 1, 14},
        {"start_time = 2024-06-01\n" + kRadar, "(got a date)", 1, 14},
        {"start_time = 1717243200\n" + kRadar, "(got an integer)", 1, 14},
        {kRadar + "start_time = \"2024-06-01T12:00:00Z\"\n", "unknown key 'start_time' in [radar]", 4, 1},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\nmmsi = 0\n",
         "[[target]] 1: mmsi must be between 1 and 999999999 (got 0)", 7, 8},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\nmmsi = 1000000000\n",
         "[[target]] 1: mmsi must be between 1 and 999999999 (got 1000000000)", 7, 8},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\nmmsi = \"235012345\"\n",
         "[[target]] 1: mmsi must be an integer (got a string)", 7, 8},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\ncallsign = \"ABCDEFGH\"\n",
         "[[target]] 1: callsign must be at most 7 characters (got 8)", 7, 12},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\ncallsign = \"A@B\"\n",
         "[[target]] 1: callsign may hold only letters, digits, spaces and the punctuation AIS sends", 7, 12},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\ncallsign = \"\xc3\xa9\"\n",
         "[[target]] 1: callsign may hold only", 7, 12},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\nship_type = 100\n",
         "[[target]] 1: ship_type must be between 0 and 99 (got 100)", 7, 13},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\nship_type = -1\n",
         "[[target]] 1: ship_type must be between 0 and 99 (got -1)", 7, 13},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\nais_class = \"C\"\n",
         "[[target]] 1: ais_class must be \"A\" or \"B\" (got \"C\")", 7, 13},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\nais = \"yes\"\n",
         "[[target]] 1: ais must be true or false (got a string)", 7, 7},
        // One MMSI for two targets, given twice or given once and defaulted once.
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\nmmsi = 235000001\n"
                  "[[target]]\nlatitude = 0\nlongitude = 0\nmmsi = 235000001\n",
         "[[target]] 2: mmsi 235000001 is [[target]] 1's too; each target needs its own", 11, 8},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\n"
                  "[[target]]\nlatitude = 0\nlongitude = 0\nmmsi = 200000001\n",
         "[[target]] 2: mmsi 200000001 is [[target]] 1's default (200000000 + its number)", 10, 8},
        {kRadar + "[[target]]\nlatitude = 0\nlongitude = 0\nmmsi = 200000002\n"
                  "[[target]]\nlatitude = 0\nlongitude = 0\n",
         "[[target]] 1: mmsi 200000002 is [[target]] 2's default (200000000 + its number)", 7, 8},
        // Non-ASCII where the TOML library cannot take it safely, named.
        {"n\xc3\xa9 = 1\n" + kRadar, "U+00E9, a non-ASCII character outside a string or comment", 1, 2},
        {kRadar + "latitude\xc2\xa0= 1\n", "a non-ASCII character outside a string or comment", 4, 9},
        {kRadar + "\"n\xc3\xa9\" = 1\n", "a key with a non-ASCII character, which no scenario key has", 4, 1},
        {kRadar + "[\"r\xc3\xa9gion\"]\n", "a key with a non-ASCII character", 4, 2},
        {kRadar + "'\xe2\xad\xae'.x = 1\n", "a key with a non-ASCII character", 4, 1},
        {kRadar + "\"\xc3\xa9\"\n", "a key with a non-ASCII character", 4, 1},
        {kRadar + "x = {a = 1, \"\xc3\xa9\" = 2}\n", "a key with a non-ASCII character", 4, 13},
        {kRadar + "\"\"\"\xc3\xa9\"\"\" = 1\n", "a key with a non-ASCII character", 4, 1},
        {"title = \"\"\"a\\\n  \xc2\xa7\"\"\"\n" + kRadar,
         "U+00A7 right after a line-ending backslash, which this reader cannot take; write it as \\u00A7", 2, 3},
        {"title = \"\"\"a\\\xc3\xa9\"\"\"\n" + kRadar, "a backslash before a non-ASCII character", 1, 14},
        {kRadar + "[radar]\n", "", 4, 1},  // a table defined twice
        {kRadar + "latitude = 2\n", "", 4, 0},  // a key defined twice
        {"\xff\xfe = 1\n", "byte 0xFF (not UTF-8), a non-ASCII character outside a string", 1, 1},
        {kRadar + "\xEF\xBB\xBFx = 1\n", "U+FEFF (a byte-order mark), a non-ASCII character outside", 4, 1},
        {"\xEF\xBB\xBFtitle = 3\n" + kRadar, "title must be a string", 1, 9},
        // The library scans on over what follows a value that is no string
        // (quotes too), and tests the spaces after a backslash in a
        // multi-line string: in each, these code points would take it to a
        // point it declares unreachable.
        {"a=0o2222=\"\xef\xb9\xbf", "U+FE7F, a non-ASCII character in a value that is not a string", 1, 11},
        {"a=0o2222=\"\xc4\x80", "U+0100, a non-ASCII character in a value", 1, 11},
        {"a=0o2222=\"\xe2\xb1\xa0", "U+2C60, a non-ASCII character in a value", 1, 11},
        {"a=0o2222=\"\xe3\x80\x81", "U+3001, a non-ASCII character in a value", 1, 11},
        {"a=0o2222=\"\xef\xac\xb0", "U+FB30, a non-ASCII character in a value", 1, 11},
        {"a=0o2222=\"\xef\xbb\xbe", "U+FEFE, a non-ASCII character in a value", 1, 11},
        {"x = [\n  1\"\xc3\xa9\"]\n", "U+00E9, a non-ASCII character in a value", 2, 5},
        {"d = 1979-05-27 07\"\xc3\xa9\"\n", "U+00E9, a non-ASCII character in a value", 1, 19},
        {"title = \"\"\"a\\  \xc3\xa9\"\"\"\n", "U+00E9 after a backslash and spaces", 1, 16},
        {"title = \"\"\"a\\\n\xe3\x80\x80\xc3\xa9\"\"\"\n", "U+00E9 right after a line-ending backslash", 2, 2},
        {"title = \"\"\"a\\\n\xe2\xb1\xa0\"\"\"\n", "U+2C60 right after a line-ending backslash", 2, 1},
        {"title = \"\"\"a\\\n\xef\xbb\xbe\"\"\"\n", "U+FEFE right after a line-ending backslash", 2, 1},
        {kRadar + "[" + std::string(1, '\0') + "x]\n", "a NUL byte, which TOML text never holds", 4, 2},
        {kRadar + "# a comment" + std::string(1, '\0') + "\n", "a NUL byte", 4, 12},
    };
    for (const BadFile& c : cases) {
        // Puts the text of the case into any failure message below, since all cases share the same
        // few checks.
        SCOPED_TRACE(c.text);
        const std::string message = errorOf(c.text);
        // An empty message means the text parsed. ASSERT ends the whole test at that case, so the
        // cases after it are not run until it passes.
        ASSERT_FALSE(message.empty());
        // Several texts contain line breaks, and a message that quotes them must not be broken by
        // them: one error stays one line.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        std::string prefix = "bad.toml:";
        if (c.line > 0)
            prefix += std::to_string(c.line) + ":";
        if (c.column > 0)
            prefix += std::to_string(c.column) + ": ";
        // rfind with start position 0 can match only at the very beginning, so this asks whether
        // the message starts with the prefix, without searching the rest of it.
        EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
        EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
    }
}

// After a line-ending backslash in a multi-line string the TOML library
// tests each character up to the first that is no space against a table
// that mishandles three ranges of code points: those are refused, their
// neighbours and the spaces it skips are taken.
TEST(ScenarioFile, AfterALineEndingBackslashOnlyTheMishandledCodePointsAreRefused)
{
    // Encodes a code point as two or three UTF-8 bytes: U+00E9 becomes C3 A9, U+3001 becomes E3 80
    // 81. It has no branch for ASCII or for anything above U+FFFF, so it must be given values from
    // 0x80 to 0xFFFF; a four-byte character has to be spelled out by the caller.
    const auto utf8 = [](char32_t c) {
        std::string s;
        if (c < 0x800) {
            s += char(0xC0 | c >> 6);
        } else {
            s += char(0xE0 | c >> 12);
            s += char(0x80 | (c >> 6 & 0x3F));
        }
        s += char(0x80 | (c & 0x3F));
        return s;
    };
    // Neighbours stand side by side where a range begins or ends: 0x499 is refused and 0x49A
    // taken, 0x2C5D taken and 0x2C5E refused, 0x3057 refused and 0x3058 taken, 0xFB25 taken and
    // 0xFB26 refused. The points just outside 0xA1 and 0xFEFE are U+00A0 and U+FEFF, which count
    // as spaces and are tested in the second loop.
    const struct {
        char32_t c;
        bool refused;
    } cases[] = {{0xA1, true},    {0xE9, true},    {0x499, true},   {0x49A, false},  {0x2B70, false},
                 {0x2C5D, false}, {0x2C5E, true},  {0x3001, true},  {0x3057, true},  {0x3058, false},
                 {0xFB25, false}, {0xFB26, true},  {0xFEFE, true},  {0x2028, false}, {0x1F600, false}};
    for (const auto& c : cases) {
        // U+1F600 needs four bytes, which utf8 does not produce, so its bytes are written out.
        const std::string name = c.c == 0x1F600 ? "\xF0\x9F\x98\x80" : utf8(c.c);
        SCOPED_TRACE(name);
        const std::string text = "title = \"\"\"a\\\n  " + name + "\"\"\"\n" + kRadar;
        if (c.refused)
            EXPECT_NE(errorOf(text).find("bad.toml:2:3: U+"), std::string::npos) << errorOf(text);
        else
            EXPECT_EQ(ParseScenario(text, "x.toml").title, "a" + name);
    }
    // The spaces it passes over, then the first that is none.
    for (const char* space : {"\xc2\xa0", "\xe3\x80\x80", "\xef\xbb\xbf"}) {
        // The non-ASCII space disappears like an ordinary one, so the title is "ax" and not "a",
        // space, "x".
        EXPECT_EQ(ParseScenario("title = \"\"\"a\\\n" + std::string(space) + "x\"\"\"\n" + kRadar, "x.toml").title, "ax");
        // Skipping a space does not end the check: the character after it is tested as well. It is
        // expected in column 2 whether the space takes two bytes or three, as columns count
        // characters.
        EXPECT_NE(errorOf("title = \"\"\"a\\\n" + std::string(space) + "\xc3\xa9\"\"\"\n" + kRadar).find("bad.toml:2:2: U+00E9"),
                  std::string::npos);
    }
}

// Repeats unit n times.
std::string repeat(const std::string& unit, size_t n)
{
    std::string text;
    // The hostile texts repeat a unit up to a million times and more; reserving the full size
    // avoids growing and copying the string over and over.
    text.reserve(unit.size() * n);
    for (size_t i = 0; i < n; ++i)
        text += unit;
    return text;
}

// Tests each limit from both sides: exactly the limit is accepted in full, one more is refused
// with the count that was found.
TEST(ScenarioFile, TooManyTargetsOrRainCellsOrWaypoints)
{
    const std::string target = "[[target]]\nlatitude = 0\nlongitude = 0\n";
    EXPECT_EQ(ParseScenario(kRadar + repeat(target, 1000), "x.toml").targets.size(), 1000u);
    EXPECT_EQ(errorOf(kRadar + repeat(target, 1001)), "bad.toml:3004:1: more than 1000 targets (got 1001)");
    const std::string rain = "[[rain]]\nlatitude = 0\nlongitude = 0\nradius_nm = 1\n";
    EXPECT_EQ(ParseScenario(kRadar + repeat(rain, 100), "x.toml").rain.size(), 100u);
    EXPECT_NE(errorOf(kRadar + repeat(rain, 101)).find("more than 100 rain cells (got 101)"), std::string::npos);
    // The array is left open on purpose: each use below closes it, once directly after the last
    // comma, which TOML allows, and once after one more waypoint.
    const std::string route = kRadar + "[[target]]\nroute = [" + repeat("[1, 2],", 1000);
    EXPECT_EQ(ParseScenario(route + "]\n", "x.toml").targets[0].route.size(), 1000u);
    // "route = [" takes 9 characters and the 1000 waypoints of 7 characters each take 7000, so the
    // one too many starts in column 7010. The line is 5: three of kRadar, the [[target]] header,
    // then the route.
    EXPECT_EQ(errorOf(route + "[3, 4]]\n"),
              "bad.toml:5:7010: [[target]] 1: route has more than 1000 waypoints (got 1001)");
}

// Each refused with a message, none crashing or taking long: a million
// targets in the shortest form, a million-element array, nesting far deeper
// than any scenario, and an oversized file.
TEST(ScenarioFile, HostileTextIsRefused)
{
    // Each text is aimed at one limit, and all but the last are below 4 MiB: a million times "a=1"
    // with its line break is 4000000 bytes against 4194304. The size check therefore lets them
    // through and the limits on values, nesting and key parts have to stop them. Nesting of
    // exactly 256 passes and fails only on the unknown key. In the 200000-bracket text the 257th
    // bracket stands in column 261, behind the 4 characters of "x = " and 256 brackets.
    const struct {
        std::string text;
        std::string fragment;
    } cases[] = {
        {kRadar + "target = [" + repeat("{},", 1000000) + "]\n", "too many values"},
        {kRadar + "[[target]]\n" + repeat("a=1\n", 1000000), "too many values"},
        {"x = [" + repeat("1,", 1000000) + "]\n", "too many values"},
        {"x = " + repeat("[", 10000) + repeat("]", 10000) + "\n", "nested"},
        {"x = " + repeat("{a=", 10000) + "1" + repeat("}", 10000) + "\n", "nested"},
        {"x = " + repeat("[", 200000) + "\n", "bad.toml:1:261: arrays and inline tables nested more than 256 deep"},
        {"x = " + repeat("[", 256) + repeat("]", 256) + "\n" + kRadar, "unknown key 'x'"},
        {std::string("a") + repeat(".a", 100000) + " = 1\n", "dotted key"},
        {"[a" + repeat(" . a", 100000) + "]\n", "dotted key"},
        {"x = [" + repeat("[", 200) + repeat("]", 200) + "]\n" + kRadar, "unknown key 'x'"},
        {repeat("#", kMaxScenarioBytes + 1), "larger than 4 MiB"},
    };
    for (const auto& c : cases) {
        // Only the start of the text goes into the trace; some of these are millions of characters
        // long and would drown the failure message.
        SCOPED_TRACE(c.text.substr(0, 40));
        const std::string message = errorOf(c.text);
        EXPECT_NE(message.find(c.fragment), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
    // Dots inside strings and comments, and many short dotted keys, are fine.
    EXPECT_EQ(ParseScenario(kRadar + "# " + repeat(".", 1000) + "\n[coast]\nmap = \"none\" # ...\n" +
                                "[[target]]\nname = \"" + repeat(".", 1000) + "\"\nlatitude = 1.5\nlongitude = 1.5\n",
                            "x.toml").targets[0].name.size(), 1000u);
}

// Covers what can go wrong before any parsing: the path, the kind of file and its size. These
// messages have no line or column after the path, because the fault lies with the file as a whole.
TEST(ScenarioFile, ReadingRefusesWhatIsNotASmallRegularFile)
{
    TempDir dir;
    // A name that is not UTF-8 reaches the file system unchanged.
    const std::string odd = dir.write("radar-\xe9\xff.toml", kRadar);
    EXPECT_EQ(ReadScenarioFile(odd).radar.latitude, 51.1);

    const std::string fifo = dir.path("fifo.toml");
    // Opening a FIFO for reading normally waits until some process opens it for writing, and none
    // does here. A reader that did not look at the kind of file without blocking would hang this
    // test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Apart from its size this is a valid scenario, kRadar and one long comment, so the size alone
    // can be the cause of the refusal.
    const std::string big = dir.write("big.toml", kRadar + repeat("#", kMaxScenarioBytes));
    // A sparse file of 100 GiB: only its first bytes may be read.
    const std::string huge = dir.path("huge.toml");
    // The file is created empty and then extended without writing anything, so on a file system
    // with sparse files it takes up next to no space. The 64-bit type matters: 100 x 2^30 is far
    // beyond a 32-bit int.
    fs::resize_file(dir.write("huge.toml", ""), uintmax_t{100} << 30);

    // The second path is the folder itself. /dev/zero can be opened and read but never comes to an
    // end, so it has to be refused by its kind and not after reading it.
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {dir.path("missing.toml"), dir.path("missing.toml") + ": cannot be read: No such file or directory"},
        {dir.path(""), dir.path("") + ": not a regular file"},
        {fifo, fifo + ": not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
        {big, big + ": larger than 4 MiB, which no scenario needs"},
        {huge, huge + ": larger than 4 MiB, which no scenario needs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            ReadScenarioFile(c.path);
            // Reached only when the call did not throw. ADD_FAILURE records the failure and goes
            // on, so the remaining paths are still tried.
            ADD_FAILURE() << "read";
        } catch (const ScenarioError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// The reader the scenario and the map share, at its limit: a file of just
// the limit is read whole, one byte more is refused in the caller's words,
// what is not a regular file is refused, every message stays on one line,
// and no descriptor is left open.
TEST(TextFile, ReadsARegularFileUpToItsLimit)
{
    TempDir dir;
    const std::string fifo = dir.path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A folder whose name holds a line break. The expected message shows the break as a space,
    // which keeps it on one line.
    fs::create_directory(dir.path("two\nlines"));
    // Counts the entries of Linux's list of this process's open descriptors. Reading the list
    // opens a descriptor that is itself counted, but it is in both counts and so cancels out.
    const auto openFiles = [] { return std::distance(fs::directory_iterator("/proc/self/fd"), {}); };
    const auto before = openFiles();
    // A limit of 10 takes the ten digits whole and refuses the eleven-byte file. An empty file is
    // not an error and reads as an empty string. In each row either the message is empty or the
    // text is.
    const struct {
        std::string path;
        std::string text;     // what is read, when message is empty
        std::string message;  // what is refused
    } cases[] = {
        {dir.write("empty", ""), "", ""},
        {dir.write("at", "0123456789"), "0123456789", ""},
        {dir.write("over", "0123456789A"), "", dir.path("over") + ": too big"},
        {fifo, "", fifo + ": not a regular file"},
        {dir.path("two\nlines"), "", dir.path("two lines") + ": not a regular file"},
        {dir.path("missing"), "", dir.path("missing") + ": cannot be read: No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            EXPECT_EQ(ReadRegularFile(c.path, 10, "too big"), c.text);
            // Catches a call that returned although a refusal was expected. The opposite slip
            // needs no extra check: an unexpected refusal is compared with an empty message in the
            // handler and fails there.
            EXPECT_EQ(c.message, "");
        } catch (const ScenarioError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    // Compared after all the cases, so a descriptor kept open on any path counts, above all on the
    // refused ones, where leaving early could skip the close.
    EXPECT_EQ(openFiles(), before);
}

TEST(ScenarioFile, MapPathIsTakenFromTheScenarioFolder)
{
    TempDir dir;
    fs::create_directories(dir.path("maps"));
    dir.write("maps/coast.geojson", "{}");
    // The map is written relative to the scenario. The test's own working folder is not changed,
    // so finding the file shows that the scenario's folder was used.
    const std::string scenario = dir.write("s.toml", kRadar + "[coast]\nmap = \"maps/coast.geojson\"\n");
    EXPECT_EQ(ReadScenarioFile(scenario).coast.file, dir.path("maps/coast.geojson"));
    // An absolute path stays as it is; a bare scenario name means the current folder.
    EXPECT_EQ(ParseScenario(kRadar + "[coast]\nmap = \"" + dir.path("maps/coast.geojson") + "\"\n", "x.toml").coast.file,
              dir.path("maps/coast.geojson"));
    // The scenario "elsewhere/s.toml" does not exist and need not: ParseScenario is given the text
    // and uses the name for messages and for the folder part. The map is then looked for in
    // elsewhere/maps, and the error quotes the joined path.
    try {
        ParseScenario(kRadar + "[coast]\nmap = \"maps/coast.geojson\"\n", "elsewhere/s.toml");
        ADD_FAILURE() << "a map beside another folder's scenario was found";
    } catch (const ScenarioError& e) {
        EXPECT_NE(std::string(e.what()).find("'elsewhere/maps/coast.geojson'"), std::string::npos) << e.what();
    }
}

}  // namespace

// The tracker's keys: [[target]] acquire and the [tracking] table, with
// their defaults, and each wrong value named where it stands.
TEST(ScenarioFile, TrackingKeys)
{
    // No [tracking] table at all, so these values have to be there without the table ever being
    // opened.
    const Scenario defaults = ParseScenario(kRadar, "x.toml");
    EXPECT_TRUE(defaults.tracking.guardZones.empty());
    EXPECT_EQ(defaults.tracking.cpaLimitNm, 1.0);
    EXPECT_EQ(defaults.tracking.tcpaLimitMin, 12);
    EXPECT_EQ(defaults.tracking.vectorMin, 6);
    EXPECT_EQ(defaults.tracking.vectors, MotionReference::Relative);
    EXPECT_EQ(defaults.tracking.trails, MotionReference::Relative);
    EXPECT_EQ(defaults.tracking.trailMin, 3);

    // The zones probe what is allowed at the edges: bearings from 300 to 60, where the start is
    // above the end, two equal bearings, and an inner range of 0. Ranges are stricter, since inner
    // must be below outer.
    const Scenario s = ParseScenario(kRadar + "[[target]]\nlatitude = 51\nlongitude = 1\nacquire = true\n"
                                              "[tracking]\nguard_zone = [{range_nm = [2, 4], bearing = [300, 60]}, "
                                              "{range_nm = [0, 1.5], bearing = [0, 0]}]\ncpa_limit_nm = 0.5\n"
                                              "tcpa_limit_min = 6\nvector_min = 12\nvectors = \"true\"\n"
                                              "trails = \"true\"\ntrail_min = \"continuous\"\n",
                                     "x.toml");
    EXPECT_TRUE(s.targets[0].acquire);
    ASSERT_EQ(s.tracking.guardZones.size(), 2u);
    EXPECT_EQ(s.tracking.guardZones[0].innerNm, 2);
    EXPECT_EQ(s.tracking.guardZones[0].outerNm, 4);
    // Start and end are kept in the order written and not sorted; swapped, they would describe the
    // other part of the circle.
    EXPECT_EQ(s.tracking.guardZones[0].startDeg, 300);
    EXPECT_EQ(s.tracking.guardZones[0].endDeg, 60);
    EXPECT_EQ(s.tracking.cpaLimitNm, 0.5);
    EXPECT_EQ(s.tracking.tcpaLimitMin, 6);
    EXPECT_EQ(s.tracking.vectorMin, 12);
    // "true" is a string here, the opposite of "relative", and not the TOML boolean.
    EXPECT_EQ(s.tracking.vectors, MotionReference::True);
    EXPECT_EQ(s.tracking.trails, MotionReference::True);
    // Trails without an end are stored as 0, which is not one of the lengths the key accepts as a
    // number, so the two cannot be confused.
    EXPECT_EQ(s.tracking.trailMin, 0);
    EXPECT_EQ(ParseScenario(kRadar + "[tracking]\ntrail_min = 0.5\n", "x.toml").tracking.trailMin, 0.5);
    EXPECT_TRUE(defaults.tracking.exclusions.empty());
    // An exclusion takes one of two forms, a sector of ranges and bearings or a polygon of
    // positions. isPolygon tells which one was given and so which member holds the data.
    const Scenario e = ParseScenario(kRadar + "[tracking]\nexclusion = [{range_nm = [0, 0.5], bearing = [90, 270]}, "
                                              "{polygon = [[51.1, 1.2], [51.2, 1.3], [51, 1.4]]}]\n",
                                     "x.toml");
    ASSERT_EQ(e.tracking.exclusions.size(), 2u);
    EXPECT_FALSE(e.tracking.exclusions[0].isPolygon());
    EXPECT_EQ(e.tracking.exclusions[0].sector.outerNm, 0.5);
    EXPECT_EQ(e.tracking.exclusions[0].sector.startDeg, 90);
    EXPECT_EQ(e.tracking.exclusions[0].sector.endDeg, 270);
    ASSERT_EQ(e.tracking.exclusions[1].polygon.size(), 3u);
    EXPECT_EQ(e.tracking.exclusions[1].polygon[1].latitude, 51.2);
    EXPECT_EQ(e.tracking.exclusions[1].polygon[1].longitude, 1.3);

    const std::pair<std::string, std::string> cases[] = {
        {"[tracking]\ncpa_limit_nm = 0\n", "bad.toml:5:16: cpa_limit_nm must be above 0 and at most 20 (got 0)"},
        {"[tracking]\ntcpa_limit_min = -1\n", "bad.toml:5:18: tcpa_limit_min must be above 0 and at most 60 (got -1)"},
        {"[tracking]\nvectors = \"up\"\n", "bad.toml:5:11: vectors must be \"relative\" or \"true\" (got \"up\")"},
        {"[tracking]\ntrail_min = 2\n",
         "bad.toml:5:13: trail_min must be 0.5, 1, 3, 6, 12 or \"continuous\" (got 2)"},
        {"[tracking]\ntrail_min = \"long\"\n",
         "bad.toml:5:13: trail_min must be 0.5, 1, 3, 6, 12 or \"continuous\" (got \"long\")"},
        {"[tracking]\nguard_zone = [{range_nm = [4, 2], bearing = [0, 90]}]\n",
         "bad.toml:5:27: [tracking] guard_zone 1: range_nm must be [inner, outer] with inner below outer (got [4, 2])"},
        {"[tracking]\nguard_zone = [{range_nm = [1, 2], bearing = [0, 400]}]\n",
         "bad.toml:5:49: [tracking] guard_zone 1: bearing must be between 0 and 360 (got 400)"},
        {"[tracking]\nguard_zone = [{range_nm = [1, 2]}]\n",
         "bad.toml:5:15: missing required key 'bearing' in [tracking] guard_zone 1"},
        {"[tracking]\nguard_zone = [{range_nm = [1, 2], bearing = [0, 1], x = 1}]\n",
         "bad.toml:5:53: unknown key 'x' in [tracking] guard_zone 1"},
        {"[tracking]\nguard_zone = [{range_nm = [1, 2], bearing = [0, 1]}, {range_nm = [1, 2], bearing = [0, 1]}, "
         "{range_nm = [1, 2], bearing = [0, 1]}]\n",
         "bad.toml:5:93: guard_zone holds at most 2 zones (got 3)"},
        {"[tracking]\nguard_zone = 3\n", "bad.toml:5:14: guard_zone must be an array of tables (got an integer)"},
        {"[tracking]\nexclusion = {polygon = []}\n",
         "bad.toml:5:13: exclusion must be an array of tables (got a table)"},
        {"[tracking]\nexclusion = [{polygon = [[51, 1], [52, 1]]}]\n",
         "bad.toml:5:25: [tracking] exclusion 1: polygon must have 3 to 100 corners (got 2)"},
        {"[tracking]\nexclusion = [{polygon = [[51, 1], [52, 1], [91, 2]]}]\n",
         "bad.toml:5:45: [tracking] exclusion 1: corner 3's latitude must be between -90 and 90 (got 91)"},
        {"[tracking]\nexclusion = [{polygon = [[51, 1], [52, 1], 3]}]\n",
         "bad.toml:5:44: [tracking] exclusion 1: polygon must be an array of [latitude, longitude] pairs (corner 3 "
         "is not)"},
        {"[tracking]\nexclusion = [{polygon = [[51, 1], [52, 1], [53, 1]], range_nm = [0, 1]}]\n",
         "bad.toml:5:25: [tracking] exclusion 1: give polygon or range_nm and bearing, not both"},
        {"[tracking]\nexclusion = [{range_nm = [2, 1], bearing = [0, 0]}]\n",
         "bad.toml:5:26: [tracking] exclusion 1: range_nm must be [inner, outer] with inner below outer (got [2, 1])"},
        {"[tracking]\nexclusion = [{}]\n",
         "bad.toml:5:14: [tracking] exclusion 1 must give polygon, or range_nm and bearing"},
        {"[[target]]\nlatitude = 0\nlongitude = 0\nacquire = 1\n",
         "bad.toml:7:11: [[target]] 1: acquire must be true or false (got an integer)"},
    };
    // Each text begins with a table header of its own, which ends the [radar] table that kRadar
    // leaves open. A text that parsed would give an empty message and fail the comparison.
    for (const auto& [text, message] : cases)
        EXPECT_EQ(errorOf(kRadar + text), message) << text;
}
