// --replay and --gpsd on the real program: a render of a scenario with a log
// shows the AIS symbols where the log puts the ships, at the log's time on
// the scenario's clock (a ship not heard from yet is not there, a silent one
// is crossed, a line with a bad checksum is never shown), the same bytes on
// every run; and the command line refuses what does not fit together.
#include "ais.h"
#include "nmea.h"
#include "own_ship_sentences.h"
#include "projection.h"

#include "gui_support.h"
#include "program_run.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kAisCode = 191;
constexpr int64_t kT0 = 1717243200;  // the scenario's start_time, 2024-06-01T12:00:00Z

// Open sea, no echoes: only the rings and the symbols in their classes.
const char* const kScenario = R"(title = "Replay"
start_time = 2024-06-01T12:00:00Z
[radar]
latitude = 50.0
longitude = -20.0
range_nm = 6
[coast]
map = "none"
)";

std::string readFile(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void writeFile(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

GeoPoint offset(double bearing, double nm)
{
    double lat = 0, lon = 0;
    GeographicLib::Geodesic::WGS84().Direct(50.0, -20.0, bearing, nm * kMetresPerNm, lat, lon);
    return {lat, lon};
}

std::string report(int64_t t, uint32_t mmsi, GeoPoint where)
{
    AisPositionA m;
    m.mmsi = mmsi;
    m.status = ais_status::UnderWayUsingEngine;
    m.motion.latitude = where.latitude;
    m.motion.longitude = where.longitude;
    m.motion.course = 90;
    m.motion.heading = 90;
    m.motion.speedKn = 12;
    m.motion.second = static_cast<int>(t % 60);
    const std::string body = "c:" + std::to_string(t);
    char sum[8];
    std::snprintf(sum, sizeof sum, "*%02X", NmeaChecksum(body));
    std::string line = "\\";
    line += body;
    line += sum;
    line += '\\';
    line += AivdmSentences(EncodeAis(m), 'A', 0).at(0);
    return line;
}

// The symbol's pixels within 6 of where the projection puts point.
int symbolPixelsNear(const QImage& png, GeoPoint point, bool* centre = nullptr)
{
    const PagePoint p = Projection({50.0, -20.0}, 6).toPage(point);
    const int x = static_cast<int>(std::lround(p.x)), y = static_cast<int>(std::lround(p.y));
    int n = 0;
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx)
            n += png.pixelIndex(x + dx, 399 - (y + dy)) == kAisCode;
    if (centre)
        *centre = png.pixelIndex(x, 399 - y) == kAisCode;
    return n;
}

class Replay : public ::testing::Test {
protected:
    void SetUp() override { writeFile(dir.file("s.toml"), kScenario); }
    ScratchDir dir;
};

TEST_F(Replay, ShowsTheLogsShipsWhereAndWhenItPutsThem)
{
    const GeoPoint north = offset(0, 2), east = offset(90, 3), south = offset(180, 2), west = offset(270, 1);
    std::string log;
    // North reports every 10 s; east once, at the start (lost 35 s later);
    // south first at 100 s, after the render's 50 s; west only with a bad checksum.
    std::string bad = report(kT0, 211000004, west);
    bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
    log += report(kT0, 211000002, east) + bad;
    for (int64_t t = kT0; t <= kT0 + 120; t += 10) {
        log += report(t, 211000001, north);
        if (t == kT0 + 100)
            log += report(t, 211000003, south);
    }
    writeFile(dir.file("traffic.nmea"), log);

    const QStringList args{"--scenario", "s.toml", "--replay", "traffic.nmea", "--render", "5000", "--output", "r.png"};
    const ProgramRun run = runProgram(dir.path(), args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The refused line is counted, in one line.
    EXPECT_NE(run.err.find("1 with a bad checksum"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    const QImage png(QString::fromStdString(dir.file("r.png")));
    ASSERT_EQ(png.size(), QSize(400, 400));

    bool centre = false;
    EXPECT_GE(symbolPixelsNear(png, north, &centre), 8);
    EXPECT_FALSE(centre) << "a hollow triangle for a ship heard from";
    EXPECT_GE(symbolPixelsNear(png, east, &centre), 8);
    EXPECT_TRUE(centre) << "crossed: silent for 50 s at 12 kn";
    EXPECT_EQ(symbolPixelsNear(png, south), 0) << "not heard from yet";
    EXPECT_EQ(symbolPixelsNear(png, west), 0) << "its only line has a bad checksum";

    // Deterministic, and without --replay nothing of the symbols' code.
    const std::string first = readFile(dir.file("r.png"));
    ASSERT_EQ(runProgram(dir.path(), args).exitCode, 0);
    EXPECT_EQ(readFile(dir.file("r.png")), first);
    ASSERT_EQ(runProgram(dir.path(), {"--scenario", "s.toml", "--render", "5000", "--output", "plain.png"}).exitCode,
              0);
    const QImage plain(QString::fromStdString(dir.file("plain.png")));
    int symbols = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            symbols += plain.pixelIndex(x, y) == kAisCode;
    EXPECT_EQ(symbols, 0);
}

// [live] own_ship = "gpsd" with a log: own ship goes where the log's fixes
// put it, a mile north of the scenario's place and east at 12 kn, and the
// sentences the program sends of own ship say so, second by second.
TEST_F(Replay, OwnShipFollowsTheFeedsFixes)
{
    writeFile(dir.file("live.toml"), std::string(kScenario) + "[live]\nown_ship = \"gpsd\"\n");
    const GeoPoint start = offset(0, 1);
    const auto truth = [&](double seconds) {
        double lat = 0, lon = 0;
        GeographicLib::Geodesic::WGS84().Direct(start.latitude, start.longitude, 90,
                                                 12 * kMetresPerSecondPerKnot * seconds, lat, lon);
        return GeoPoint{lat, lon};
    };
    std::string log;
    for (int k = 0; k <= 40; ++k) {
        const GeoPoint at = truth(k);
        log += RmcSentence({static_cast<double>(kT0 + k), at.latitude, at.longitude, 90, 12});
    }
    writeFile(dir.file("fixes.nmea"), log);
    const ProgramRun run = runProgram(dir.path(), {"--scenario", "live.toml", "--replay", "fixes.nmea", "--render",
                                                   "3000", "--output", "o.png", "--nmea", "out.nmea"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::ifstream out(dir.file("out.nmea"));
    int checked = 0;
    for (std::string line; std::getline(out, line);) {
        if (line.rfind("$GPRMC,", 0) != 0)
            continue;
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');)
            f.push_back(field);
        ASSERT_GE(f.size(), 8u) << line;
        const int second = std::stoi(f[1].substr(4, 2));
        if (second < 2)
            continue;  // before the first frame has taken the first fix
        const double lat = std::stod(f[3].substr(0, 2)) + std::stod(f[3].substr(2)) / 60;
        const double lon = -(std::stod(f[5].substr(0, 3)) + std::stod(f[5].substr(3)) / 60);
        double metres = 0;
        const GeoPoint want = truth(second);
        GeographicLib::Geodesic::WGS84().Inverse(lat, lon, want.latitude, want.longitude, metres);
        EXPECT_LT(metres, 10) << line;
        EXPECT_EQ(f[7], "12.0") << line;
        ++checked;
    }
    EXPECT_GE(checked, 27);

    // A render takes no live gpsd, and says so.
    writeFile(dir.file("gpsd.toml"), std::string(kScenario) + "[live]\ngpsd = \"localhost\"\n");
    const ProgramRun alone =
        runProgram(dir.path(), {"--scenario", "gpsd.toml", "--render", "10", "--output", "g.png"});
    EXPECT_EQ(alone.exitCode, 0);
    EXPECT_NE(alone.err.find("[live] takes gpsd in the window only"), std::string::npos) << alone.err;
}

TEST_F(Replay, RefusesWhatDoesNotFitTogether)
{
    writeFile(dir.file("t.nmea"), "");
    writeFile(dir.file("badhost.toml"), std::string(kScenario) + "[live]\ngpsd = \"::1\"\n");
    writeFile(dir.file("badship.toml"), std::string(kScenario) + "[live]\nown_ship = \"ais\"\n");
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"--scenario", "s.toml", "--gpsd", "--render", "1", "--output", "o.png"}, "window only"},
        {{"--scenario", "s.toml", "--gpsd", "localhost:2947", "--record", "2", "--output", "o.gif"}, "window only"},
        {{"--gpsd", "--render", "1", "--output", "o.png"}, "window only"},
        {{"--replay", "t.nmea", "--render", "1", "--output", "o.png"}, "only with --scenario"},
        {{"--scenario", "s.toml", "--replay", "missing.nmea", "--render", "1", "--output", "o.png"}, "missing.nmea"},
        {{"--scenario", "s.toml", "--replay", "--render", "1", "--output", "o.png"}, "needs a file name"},
        {{"--scenario", "s.toml", "--replay", "t.nmea", "--gpsd"}, "cannot be used together"},
        {{"--scenario", "s.toml", "--gpsd", "::1"}, "brackets"},
        {{"--scenario", "s.toml", "--gpsd", "host:99999"}, "--gpsd"},
        {{"--scenario", "s.toml", "--gpsd", "--gpsd"}, "twice"},
        {{"--scenario", "badhost.toml"}, "[live] gpsd \"::1\": "},
        {{"--scenario", "badship.toml"}, "own_ship must be \"scenario\" or \"gpsd\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProgramRun run = runProgram(dir.path(), c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(QFile::exists(QString::fromStdString(dir.file("o.png"))));
    }
}

}  // namespace
