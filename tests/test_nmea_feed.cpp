// --nmea: a scenario rendered by the real program sends its own ship's
// sentences and its ships' AIS. Every AIS line is decoded by gpsd's own
// decoder (gpsdecode, from gpsd-clients) and held against the scene: the
// positions where the scene puts each ship at the sentence's time, the
// reporting intervals by speed, the static data and the UTC clock from the
// scenario's start_time. The same run over UDP to a loopback socket sends
// the very sentences of the file.
#include "scene.h"

#include "gui_support.h"
#include "program_run.h"

#include <QProcessEnvironment>

#include "gpsdecode.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string readFile(const std::string& name)
{
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

void writeFile(const std::string& name, const std::string& text)
{
    std::ofstream(name, std::ios::binary) << text;
}

// 2024-02-29T23:59:50Z: the run passes midnight into March ten seconds in.
constexpr int64_t kStart = 1709251190;

// Own ship under way; AIS ships at each reporting rate of class A, one at
// anchor, a ferry whose route ends within the run, a class B yacht; and two
// targets that send nothing by default (a buoy, a boat under 20 m).
const char* const kScenario = R"(title = "Feed"
start_time = "2024-02-29T23:59:50Z"
[radar]
latitude = 50.95
longitude = 1.45
course = 120
speed_kn = 12
time_factor = 60
[coast]
map = "none"
[[target]]
name = "coaster"
latitude = 50.93
longitude = 1.38
course = 45
speed_kn = 10
length_m = 90
mmsi = 235012345
callsign = "mabc7"
ship_type = 70
[[target]]
name = "ferry outbound"
latitude = 51.09
longitude = 1.38
course = 120
speed_kn = 21
length_m = 180
[[target]]
name = "fast craft"
latitude = 50.99
longitude = 1.72
course = 300
speed_kn = 30
length_m = 40
[[target]]
name = "anchored tanker"
latitude = 50.97
longitude = 1.49
length_m = 250
ais = true
[[target]]
name = "ferry inbound"
route = [[51.0, 1.60], [51.0, 1.62]]
speed_kn = 20
length_m = 120
[[target]]
name = "yacht"
latitude = 51.02
longitude = 1.50
course = 200
speed_kn = 8
length_m = 25
ais_class = "B"
[[target]]
name = "buoy"
latitude = 51.0
longitude = 1.5
length_m = 3
[[target]]
name = "rib"
latitude = 51.0
longitude = 1.4
speed_kn = 25
length_m = 8
)";

// 1000 ticks of 10 ms at 60 times real speed.
constexpr int kTicks = 1000;
constexpr int64_t kRunSeconds = 600;

// Lines with their CR LF, as written.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        const size_t end = text.find('\n', from);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(from, next - from));
        from = next;
    }
    return lines;
}

// The fields of a sentence between its start character and '*'.
std::vector<std::string> fieldsOf(const std::string& line)
{
    std::vector<std::string> fields;
    std::stringstream body(line.substr(1, line.find('*') - 1));
    for (std::string field; std::getline(body, field, ',');)
        fields.push_back(field);
    if (!line.empty() && line[line.find('*') - 1] == ',')
        fields.push_back("");
    return fields;
}

// ddmm.mmmm or dddmm.mmmm with its hemisphere, in degrees.
double degreesOf(const std::string& value, const std::string& hemisphere)
{
    const double raw = std::stod(value);
    const double degrees = std::floor(raw / 100) + std::fmod(raw, 100) / 60;
    return hemisphere == "S" || hemisphere == "W" ? -degrees : degrees;
}

// hhmmss.ss and ddmmyy as seconds since 1970.
double unixTimeOf(const std::string& time, const std::string& date)
{
    using namespace std::chrono;
    const year_month_day day{year(2000 + std::stoi(date.substr(4, 2))), month(std::stoi(date.substr(2, 2))),
                             std::chrono::day(std::stoi(date.substr(0, 2)))};
    return static_cast<double>(sys_days(day).time_since_epoch().count()) * 86400 + std::stoi(time.substr(0, 2)) * 3600 +
           std::stoi(time.substr(2, 2)) * 60 + std::stod(time.substr(4));
}

// One AIS message as sent: its sentences, the channel, the sequential id of
// a multi-sentence one, and the simulated second of the $GPRMC before it.
struct SentMessage {
    std::vector<std::string> lines;
    char channel = 0;
    std::string sequenceId;
    int64_t second = 0;
};

// The stated class A rates: 3 minutes stopped, else 10 s up to 14 kn, 6 s
// up to 23 kn and 2 s above; class B 30 s over 2 kn, else 3 minutes.
int64_t expectedInterval(bool classA, double speedKn)
{
    if (!classA)
        return speedKn > 2 ? 30 : 180;
    if (speedKn < 0.5)
        return 180;
    return speedKn <= 14 ? 10 : speedKn <= 23 ? 6 : 2;
}

class NmeaFeed : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::copy_file(fs::path(TARNSCOPE_DATA_DIR) / "fade2.pal", fs::path(dir.path()) / "fade2.pal");
        writeFile(dir.file("feed.toml"), kScenario);
    }
    // The program's sentences for kTicks ticks of the scenario, sent to target.
    ProgramRun render(const std::string& target, int ticks = kTicks)
    {
        return runProgram(dir.path(), {"--scenario", "feed.toml", "--render", QString::number(ticks), "--output",
                                       "feed.png", "--nmea", QString::fromStdString(target)});
    }
    ScratchDir dir;
};

}  // namespace

TEST_F(NmeaFeed, FileHoldsOwnShipAndAisWhereAndWhenTheSceneHasThem)
{
    const ProgramRun run = render("out.nmea");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    const std::vector<std::string> lines = linesOf(readFile(dir.file("out.nmea")));
    ASSERT_FALSE(lines.empty());

    const Scenario scenario = ParseScenario(kScenario, "feed.toml");
    const Scene scene(scenario);

    // Every line a whole sentence with its checksum.
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        ASSERT_GE(line.size(), 6u);
        ASSERT_TRUE(line[0] == '$' || line[0] == '!');
        ASSERT_EQ(line.substr(line.size() - 2), "\r\n");
        const size_t star = line.find('*');
        ASSERT_EQ(star, line.size() - 5);
        unsigned sum = 0;
        for (size_t i = 1; i < star; ++i)
            sum ^= static_cast<unsigned char>(line[i]);
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", sum);
        EXPECT_EQ(line.substr(star + 1, 2), hex);
    }

    // Own ship: $GPRMC, $GPVTG, $HEHDT, $GPGGA every simulated second from
    // start_time on, at the scene's position; the heading is the course.
    std::vector<SentMessage> sent;
    int64_t second = -1;
    std::vector<std::string> pending;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("$GPRMC,", 0) == 0) {
            ++second;
            SCOPED_TRACE("second " + std::to_string(second));
            const std::vector<std::string> rmc = fieldsOf(line);
            ASSERT_EQ(rmc.size(), 13u) << line;
            EXPECT_EQ(unixTimeOf(rmc[1], rmc[9]), static_cast<double>(kStart + second)) << line;
            const GeoPoint own = scene.world().ownShipPosition(static_cast<double>(second));
            EXPECT_NEAR(degreesOf(rmc[3], rmc[4]), own.latitude, 0.5 / 600000 + 1e-9) << line;
            EXPECT_NEAR(degreesOf(rmc[5], rmc[6]), own.longitude, 0.5 / 600000 + 1e-9) << line;
            EXPECT_EQ(rmc[7], "12.0");
            ASSERT_LT(i + 3, lines.size());
            EXPECT_EQ(lines[i + 1].rfind("$GPVTG," + rmc[8] + ",T,", 0), 0u) << lines[i + 1];
            EXPECT_EQ(lines[i + 2].rfind("$HEHDT," + rmc[8] + ",T*", 0), 0u) << lines[i + 2];
            const std::vector<std::string> gga = fieldsOf(lines[i + 3]);
            ASSERT_EQ(gga.size(), 15u) << lines[i + 3];
            EXPECT_EQ(gga[0], "GPGGA");
            EXPECT_EQ(gga[1], rmc[1]);
            EXPECT_EQ(gga[2] + gga[3] + gga[4] + gga[5], rmc[3] + rmc[4] + rmc[5] + rmc[6]);
            i += 3;
            continue;
        }
        // The radar's tracker speaks too, each scan (test_tracking_window).
        if (line.rfind("$RATTM,", 0) == 0 || line.rfind("$RATLL,", 0) == 0 || line.rfind("$RAOSD,", 0) == 0)
            continue;
        ASSERT_EQ(line.rfind("!AIVDM,", 0), 0u) << line;
        ASSERT_GE(second, 0) << "AIS before the first $GPRMC";
        const std::vector<std::string> f = fieldsOf(line);
        ASSERT_EQ(f.size(), 7u) << line;
        pending.push_back(line);
        if (f[2] != f[1])
            continue;
        sent.push_back({pending, f[4].empty() ? char(0) : f[4][0], f[3], second});
        pending.clear();
    }
    EXPECT_TRUE(pending.empty()) << "a message left incomplete";
    EXPECT_EQ(second, kRunSeconds);
    // The midnight passed: the date of the last fix is the 1st of March.
    EXPECT_NE(lines[lines.size() - 4].find(",010324,"), std::string::npos) << lines[lines.size() - 4];

    // Multi-sentence messages turn their ids over.
    int expectedId = 0;
    for (size_t k = 0; k < sent.size(); ++k) {
        if (sent[k].lines.size() > 1) {
            EXPECT_EQ(sent[k].sequenceId, std::to_string(expectedId)) << k;
            expectedId = (expectedId + 1) % 10;
        } else {
            EXPECT_EQ(sent[k].sequenceId, "") << k;
        }
    }

    // gpsdecode takes every message.
    std::vector<std::string> aisLines;
    for (const SentMessage& m : sent)
        aisLines.insert(aisLines.end(), m.lines.begin(), m.lines.end());
    const std::vector<json> decoded = Gpsdecode(aisLines);
    ASSERT_EQ(decoded.size(), sent.size()) << "gpsdecode did not decode every message";

    // The channel alternates from one transmission to the next; a 24B goes out
    // on its 24A's channel, where a receiver pairs the two.
    char expectedChannel = 'A';
    for (size_t k = 0; k < sent.size(); ++k) {
        const bool partB = decoded[k].value("type", 0) == 24 && decoded[k].value("part", "") != "A";
        if (partB) {
            ASSERT_GT(k, 0u);
            EXPECT_EQ(sent[k].channel, sent[k - 1].channel) << k;
            EXPECT_EQ(decoded[k - 1].value("part", ""), "A") << k;
            EXPECT_EQ(decoded[k - 1].value("mmsi", 0u), decoded[k].value("mmsi", 0u)) << k;
            continue;
        }
        EXPECT_EQ(sent[k].channel, expectedChannel) << k;
        expectedChannel = expectedChannel == 'A' ? 'B' : 'A';
    }

    // Which target each MMSI is: the coaster's own, the rest 200000000 + their
    // number; the buoy and the rib send nothing.
    const std::map<uint32_t, size_t> targetOf = {{235012345, 0}, {200000002, 1}, {200000003, 2},
                                                 {200000004, 3}, {200000005, 4}, {200000006, 5}};
    std::map<uint32_t, std::vector<std::pair<int64_t, double>>> reports;  // second, speed
    std::map<uint32_t, std::vector<int64_t>> statics;
    for (size_t k = 0; k < decoded.size(); ++k) {
        const json& j = decoded[k];
        const uint32_t mmsi = j.value("mmsi", 0u);
        const int type = j.value("type", 0);
        SCOPED_TRACE(sent[k].lines.front() + "at second " + std::to_string(sent[k].second));
        ASSERT_EQ(j.value("class", ""), "AIS");
        ASSERT_TRUE(targetOf.count(mmsi)) << mmsi;
        const size_t i = targetOf.at(mmsi);
        const TargetSettings& target = scenario.targets[i];
        const bool classA = target.aisClass == AisClass::A;
        const double t = static_cast<double>(sent[k].second);
        if (type == 1 || type == 18) {
            EXPECT_EQ(type, classA ? 1 : 18);
            EXPECT_EQ(j.value("second", -1), (kStart + sent[k].second) % 60);
            // Sentences carry whole seconds: the position is the scene's at
            // that second, to the message's 1/10000 minute.
            const GeoPoint at = scene.world().targetPosition(i, t);
            EXPECT_NEAR(j.value("lat", 0) / 600000.0, at.latitude, 0.5 / 600000 + 1e-9);
            EXPECT_NEAR(j.value("lon", 0) / 600000.0, at.longitude, 0.5 / 600000 + 1e-9);
            const double course = std::fmod(scene.world().targetCourse(i, t) + 360, 360);
            EXPECT_NEAR(j.value("course", -1) / 10.0, course, 0.05 + 1e-9);
            // A route without loop ends with the ship stopped at its last waypoint.
            const bool arrived = !target.route.empty() && at.latitude == target.route.back().latitude &&
                                 at.longitude == target.route.back().longitude;
            const double speed = arrived ? 0 : target.speedKn;
            EXPECT_EQ(j.value("speed", -1), std::lround(speed * 10));
            if (classA) {
                EXPECT_EQ(j.value("status", -1), speed == 0 ? 1 : 0);  // at anchor, or under way using engine
            }
            reports[mmsi].push_back({sent[k].second, speed});
        } else if (type == 5 || type == 24) {
            EXPECT_EQ(type, classA ? 5 : 24);
            if (type == 5 || j.value("part", "") == "A") {
                std::string upper = target.name;
                std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
                EXPECT_EQ(j.value("shipname", "-"), upper);
            }
            // gpsdecode leaves the part out of a 24B it joined to its 24A.
            if (type == 5 || j.value("part", "") != "A") {
                EXPECT_EQ(j.value("callsign", "-"), target.callSign);
                EXPECT_EQ(j.value("shiptype", -1), target.shipType);
                EXPECT_EQ(j.value("to_bow", 0) + j.value("to_stern", 0), std::lround(target.lengthM));
            }
            if (type == 5 || j.value("part", "") == "A")
                statics[mmsi].push_back(sent[k].second);
        } else {
            ADD_FAILURE() << "message type " << type;
        }
    }

    // First reports staggered by MMSI over ten seconds, then at the stated
    // interval for the speed; static data with the first and every 6 minutes.
    ASSERT_EQ(reports.size(), targetOf.size());
    for (const auto& [mmsi, list] : reports) {
        SCOPED_TRACE(mmsi);
        const bool classA = scenario.targets[targetOf.at(mmsi)].aisClass == AisClass::A;
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.front().first, static_cast<int64_t>(mmsi % 10));
        for (size_t r = 1; r < list.size(); ++r)
            EXPECT_EQ(list[r].first - list[r - 1].first, expectedInterval(classA, list[r - 1].second))
                << "after the report at second " << list[r - 1].first;
        // The run ends before another report is due.
        EXPECT_GT(list.back().first + expectedInterval(classA, list.back().second), kRunSeconds);
        EXPECT_EQ(statics[mmsi], (std::vector<int64_t>{list.front().first, list.front().first + 360}));
    }
    // A receiver that joins the parts, as gpsd does, shows the class B
    // yacht's name with its call sign: one report for each 24A and 24B.
    std::vector<std::string> class24;
    for (size_t k = 0; k < sent.size(); ++k)
        if (decoded[k].value("type", 0) == 24)
            class24.insert(class24.end(), sent[k].lines.begin(), sent[k].lines.end());
    const std::vector<json> joined = Gpsdecode(class24, /*split24=*/false);
    EXPECT_EQ(joined.size(), statics[200000006].size());
    ASSERT_EQ(class24.size(), 2 * joined.size()) << "gpsdecode did not join every 24A to its 24B";
    for (const json& j : joined) {
        EXPECT_EQ(j.value("mmsi", 0u), 200000006u);
        EXPECT_EQ(j.value("shipname", "-"), "YACHT");
        EXPECT_EQ(j.value("callsign", "-"), scenario.targets[5].callSign);
        EXPECT_EQ(j.value("shiptype", -1), scenario.targets[5].shipType);
    }

    // The inbound ferry reported under way and then stopped.
    const auto& ferry = reports[200000005];
    EXPECT_GT(std::count_if(ferry.begin(), ferry.end(), [](auto& r) { return r.second > 0; }), 1);
    EXPECT_GE(std::count_if(ferry.begin(), ferry.end(), [](auto& r) { return r.second == 0; }), 2);
}

TEST_F(NmeaFeed, UdpSendsTheSentencesOfTheFileOneADatagram)
{
    // A shorter run: a loopback socket holds every datagram.
    const int ticks = 300;
    const ProgramRun toFile = render("out.nmea", ticks);
    ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
    const std::vector<std::string> expected = linesOf(readFile(dir.file("out.nmea")));
    ASSERT_GT(expected.size(), 700u);

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const int big = 16 << 20;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &big, sizeof big) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);

    // Read while the program sends, then what is left once it has ended.
    std::vector<std::string> received;
    std::atomic<bool> ended{false};
    auto readAvailable = [&](int waitMs) {
        pollfd p{fd, POLLIN, 0};
        while (::poll(&p, 1, waitMs) > 0) {
            char buffer[2048];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n < 0)
                break;
            received.emplace_back(buffer, static_cast<size_t>(n));
        }
    };
    std::thread reader([&] {
        while (!ended)
            readAvailable(50);
    });
    const ProgramRun toUdp = render("udp://127.0.0.1:" + std::to_string(port), ticks);
    ended = true;
    reader.join();
    readAvailable(0);
    ::close(fd);

    ASSERT_EQ(toUdp.exitCode, 0) << toUdp.err;
    EXPECT_EQ(toUdp.out + toUdp.err, "");
    EXPECT_EQ(received, expected);
}

// Steered by an order, own ship's sentences give the course and speed it has
// taken up: 120 to 210 degrees at 30 a minute is done after 3 minutes, 12 to
// 20 kn at 5 kn a minute after 1.6.
TEST_F(NmeaFeed, OwnShipAtTheHelmSendsItsNewCourseAndSpeed)
{
    writeFile(dir.file("feed.toml"), std::string(kScenario) + "[[order]]\ntime_s = 60\ncourse = 210\nspeed_kn = 20\n");
    const ProgramRun run = render("steered.nmea", 600);  // 360 simulated seconds
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string rmc, hdt;
    for (const std::string& line : linesOf(readFile(dir.file("steered.nmea")))) {
        if (line.rfind("$GPRMC,", 0) == 0)
            rmc = line;
        if (line.rfind("$HEHDT,", 0) == 0)
            hdt = line;
    }
    const std::vector<std::string> fields = fieldsOf(rmc);
    ASSERT_EQ(fields.size(), 13u) << rmc;
    EXPECT_EQ(fields[7], "20.0") << rmc;
    EXPECT_EQ(fields[8], "210.0") << rmc;
    EXPECT_EQ(fieldsOf(hdt).at(1), "210.0") << hdt;
}

// The window sends as it runs, on the real clock: own ship's fixes carry
// today's date and the time it started, on by the simulated seconds (a
// minute a second here, at time_factor 60: the first fixes are seconds
// apart from now).
TEST_F(NmeaFeed, TheWindowSendsOnTheRealClock)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string target = "udp://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    QProcess window;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    window.setProcessEnvironment(environment);
    window.setWorkingDirectory(QString::fromStdString(dir.path()));
    window.start(TARNSCOPE_EXE, {"--scenario", "feed.toml", "--nmea", QString::fromStdString(target)});
    ASSERT_TRUE(window.waitForStarted());
    std::vector<std::string> rmc;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (rmc.size() < 3 && std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buffer[2048];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0 && std::string(buffer, 7) == "$GPRMC,")
            rmc.emplace_back(buffer, static_cast<size_t>(n));
    }
    const std::time_t now = std::time(nullptr);
    window.kill();
    window.waitForFinished();
    ::close(fd);
    ASSERT_EQ(rmc.size(), 3u) << window.readAllStandardError().toStdString();
    const std::vector<std::string> f = fieldsOf(rmc.back());
    ASSERT_GE(f.size(), 10u) << rmc.back();
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[8];
    std::strftime(date, sizeof date, "%d%m%y", &utc);
    const int sent =
        std::stoi(f[1].substr(0, 2)) * 3600 + std::stoi(f[1].substr(2, 2)) * 60 + std::stoi(f[1].substr(4, 2));
    const int seconds = utc.tm_hour * 3600 + utc.tm_min * 60 + utc.tm_sec;
    const int apart = std::abs(seconds - sent);
    EXPECT_LE(std::min(apart, 86400 - apart), 5) << rmc.back();
    if (apart < 60) {
        EXPECT_EQ(f[9], date) << rmc.back();
    }
}

// The window's log is not lost however the window ends: SIGTERM and Ctrl-C
// close it and write the log whole, through the safe writer (no FILE.part
// left); kill -9 leaves FILE.part with every whole sentence of all but the
// last second.
TEST_F(NmeaFeed, TheWindowsLogSurvivesSignals)
{
    const auto readAll = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const auto wholeSentences = [](const std::string& text) {
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n');
        std::stringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_TRUE(line[0] == '$' || line[0] == '!') << line;
            EXPECT_EQ(line.back(), '\r') << line;
        }
    };
    const fs::path log = fs::path(dir.path()) / "window.nmea";
    const fs::path part = fs::path(dir.path()) / "window.nmea.part";
    for (const int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        fs::remove(log);
        fs::remove(part);
        QProcess window;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        window.setProcessEnvironment(environment);
        window.setWorkingDirectory(QString::fromStdString(dir.path()));
        window.start(TARNSCOPE_EXE, {"--scenario", "feed.toml", "--nmea", "window.nmea"});
        ASSERT_TRUE(window.waitForStarted());
        // The part file grows once a second while the window runs.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until &&
               !(fs::exists(part) && readAll(part).find("$GPRMC") != std::string::npos))
            window.waitForFinished(100);
        ASSERT_EQ(window.state(), QProcess::Running) << window.readAllStandardError().toStdString();
        ASSERT_TRUE(fs::exists(part));
        window.waitForFinished(1500);
        const std::string before = readAll(part);
        ::kill(static_cast<pid_t>(window.processId()), signal);
        ASSERT_TRUE(window.waitForFinished(30000));
        if (signal == SIGKILL) {
            EXPECT_FALSE(fs::exists(log));
            const std::string kept = readAll(part);
            wholeSentences(kept);
            EXPECT_EQ(kept.rfind(before, 0), 0u);
            continue;
        }
        EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(window.exitCode(), 0) << window.readAllStandardError().toStdString();
        EXPECT_FALSE(fs::exists(part));
        const std::string written = readAll(log);
        wholeSentences(written);
        // Everything the part file had, and what came after it.
        EXPECT_EQ(written.rfind(before, 0), 0u);
        EXPECT_GE(written.size(), before.size());
    }
}
