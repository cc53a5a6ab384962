// Real traffic in: the NMEA log reader (times from tag blocks and RMC,
// validation by reason, bounded memory on a million lines), the AIS traffic
// model (lost and dropped targets, CPA, own ship from the feed) and the gpsd
// client (refused, silent and hostile servers, and a real gpsd fed by
// gpsfake). AIS lines come from our encoder and are checked with gpsd's own
// decoder, gpsdecode, where it applies.
#include "ais.h"
#include "ais_traffic.h"
#include "gpsd_client.h"
#include "nmea.h"
#include "nmea_log.h"
#include "own_ship_sentences.h"
#include "tracker.h"  // its OwnShipState beside the feed's own ship: two types, one file

#include "gpsdecode.h"
#include "gpsfake_support.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// 2024-06-01T12:00:00Z.
constexpr int64_t kT0 = 1717243200;

// Puts an NMEA TAG block before a sentence: a backslash, the body "c:" with the Unix time, "*" and
// two hex digits, and a closing backslash. The checksum covers the body alone, not the backslashes
// or the sentence, which keeps its own checksum and line end. For kT0 the body is "c:1717243200".
std::string tagged(int64_t unixTime, const std::string& sentence)
{
    const std::string body = "c:" + std::to_string(unixTime);
    char sum[8];
    std::snprintf(sum, sizeof sum, "*%02X", NmeaChecksum(body));
    std::string line = "\\";
    line += body;
    line += sum;
    line += '\\';
    line += sentence;
    return line;
}

// The tests build their class A reports here, so a bare call gives a ship under way at 12 knots on
// course 90. Several expectations below lean on that default speed, because the time until a
// target counts as lost depends on it.
AisPositionA positionA(uint32_t mmsi, double lat, double lon, double course = 90, double speedKn = 12)
{
    AisPositionA m;
    m.mmsi = mmsi;
    m.status = ais_status::UnderWayUsingEngine;
    m.motion.latitude = lat;
    m.motion.longitude = lon;
    m.motion.course = course;
    m.motion.speedKn = speedKn;
    // Rounding can reach 360, which the remainder brings back to 0: a course of 359.6 gives
    // heading 0, and 45.5 gives 46.
    m.motion.heading = std::lround(course) % 360;
    m.motion.second = 0;
    return m;
}

// A long message comes back as several sentences, and the sequence number is what ties its
// fragments together. Callers that send many long messages vary it so that neighbouring groups
// stay apart.
std::vector<std::string> sentencesOf(const AisMessage& m, char channel = 'A', int sequence = 0)
{
    return AivdmSentences(EncodeAis(m), channel, sequence);
}

// Only for messages that fit one sentence, such as position reports. For a longer one the
// remaining fragments would be silently left out, so static voyage data goes through sentencesOf
// instead.
std::string onlyLine(const AisMessage& m) { return sentencesOf(m).at(0); }

// A temporary file, removed with the object.
class TempFile {
public:
    // The process id keeps test programs running side by side apart, and the counter keeps files
    // within one process apart. The file is created even when the text is empty, so a test can ask
    // for the path and write the contents later.
    explicit TempFile(const std::string& text = {})
        : path_(fs::temp_directory_path() /
                ("tarnscope-log-" + std::to_string(::getpid()) + "-" + std::to_string(++count_) + ".nmea"))
    {
        // Binary mode keeps the CR LF ends and the raw bytes as given. The unnamed stream is
        // destroyed at the end of this statement, which flushes and closes the file before a
        // reader opens it.
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TempFile() { fs::remove(path_); }
    std::string path() const { return path_.string(); }

private:
    fs::path path_;
    static inline int count_ = 0;
};

// Returns only what this one call delivers. The reader keeps its place, so calls with rising times
// cut the log into successive slices.
std::vector<NavEvent> replay(NmeaLogReader& reader, double until)
{
    std::vector<NavEvent> events;
    reader.advanceTo(until, [&](const NavEvent& e) { events.push_back(e); });
    return events;
}

// Gives 0 for an event that is not an AIS message. That cannot be taken for a ship, since the
// reader refuses MMSI 0, as a case further down checks.
uint32_t mmsiOf(const NavEvent& e)
{
    const auto* ais = std::get_if<AisReceived>(&e.what);
    return ais ? std::visit([](const auto& m) { return m.mmsi; }, ais->message) : 0;
}

// ------------------------------------------------------------- the log's clock

TEST(NmeaLog, TakesEachLinesTimeFromItsTagBlockOrTheLastRmc)
{
    // 12:00:00 on 1 June 2024 by RMC; the AIS line before it has no time of
    // its own and plays at the log's first time.
    const OwnShipFix fix{static_cast<double>(kT0), 51.0, 1.5, 45, 10};
    OwnShipFix later = fix;
    later.unixTime = kT0 + 20;
    // Seven lines, of which six become events and one is refused. Two of the AIS lines that play
    // have to inherit a time from the line before them, one from a tag block and one from an RMC,
    // so both sources must update the same clock.
    const std::string log = onlyLine(positionA(211000001, 51.01, 1.5)) +                   // T0 (before the first time)
                            RmcSentence(fix) +                                              // T0 by RMC
                            BuildNmeaSentence('!', "AIVDM", {"1", "1", "", "A", "{}", "0"}) +  // refused, T0
                            tagged(kT0 + 5, onlyLine(positionA(211000002, 51.02, 1.5))) +  // T0 + 5 by its tag
                            onlyLine(positionA(211000003, 51.03, 1.5)) +                    // T0 + 5, the last time
                            RmcSentence(later) +                                            // T0 + 20
                            onlyLine(positionA(211000004, 51.04, 1.5));                     // T0 + 20
    // The same log is read with both line ends; dropping the CR must change neither the times nor
    // the counts.
    for (const bool lf : {false, true}) {
        SCOPED_TRACE(lf ? "LF" : "CR LF");
        std::string text = log;
        if (lf)
            std::erase(text, '\r');
        TempFile file(text);
        NmeaLogReader reader(file.path());
        ASSERT_TRUE(reader.hasTime());
        EXPECT_EQ(reader.firstTime(), kT0);
        // Stopping at 4.9 seconds leaves the line tagged T0 + 5 unread. The refused line also
        // falls in this span but gives no event, hence two and not three.
        std::vector<NavEvent> first = replay(reader, kT0 + 4.9);
        ASSERT_EQ(first.size(), 2u);  // the ship before the RMC, and the RMC itself
        EXPECT_EQ(mmsiOf(first[0]), 211000001u);
        EXPECT_EQ(first[0].unixTime, kT0);
        ASSERT_TRUE(std::holds_alternative<OwnShipReport>(first[1].what));
        EXPECT_NEAR(std::get<OwnShipReport>(first[1].what).position->latitude, 51.0, 1e-6);
        // Nothing from the first slice comes again. The second event here has no tag of its own
        // and must still carry T0 + 5.
        std::vector<NavEvent> next = replay(reader, kT0 + 19);
        ASSERT_EQ(next.size(), 2u);
        EXPECT_EQ(mmsiOf(next[0]), 211000002u);
        EXPECT_EQ(next[1].unixTime, kT0 + 5);
        EXPECT_FALSE(reader.atEnd());
        // The limit is inclusive: events at exactly T0 + 20 are delivered, and the reader is then
        // at its end.
        std::vector<NavEvent> last = replay(reader, kT0 + 20);
        ASSERT_EQ(last.size(), 2u);
        EXPECT_EQ(mmsiOf(last[1]), 211000004u);
        EXPECT_EQ(last[1].unixTime, kT0 + 20);
        EXPECT_TRUE(reader.atEnd());
        // The payload "{}" lies outside the AIS armouring alphabet. The sum leaves open whether
        // the sentence level or the AIS level counts it, as long as it is counted exactly once.
        EXPECT_EQ(reader.counts().malformed + reader.counts().ais.malformed, 1u) << reader.lastError();
    }
}

// $--VTG carries the speed twice, in knots (field 5, unit N) and in km/h
// (field 7, unit K): own ship's speed is the knots, whatever the km/h say,
// and a sentence with no knots gives no speed.
TEST(NmeaLog, ReadsVtgSpeedInKnots)
{
    // An empty optional means the report must leave that value unset, not set it to zero. The row
    // with 0.0 knots is there to keep a real zero apart from a missing speed.
    const struct {
        std::vector<std::string> fields;
        std::optional<double> course, speedKn;
    } cases[] = {
        {{"054.7", "T", "034.4", "M", "005.5", "N", "010.2", "K", "A"}, 54.7, 5.5},
        {{"270.0", "T", "", "M", "12.0", "N", "22.2", "K"}, 270.0, 12.0},
        {{"000.0", "T", "", "M", "0.0", "N", "0.0", "K", "A"}, 0.0, 0.0},
        {{"090.0", "T", "", "M", "20.0", "N", "99.9", "K", "D"}, 90.0, 20.0},  // km/h that disagree
        {{"180.0", "T", "", "M", "", "N", "18.5", "K", "A"}, 180.0, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string line = BuildNmeaSentence('$', "GPVTG", c.fields);
        SCOPED_TRACE(line);
        // A fresh input for each row, so that no course or speed can carry over from the row
        // before.
        NmeaInput input;
        const std::optional<NavEvent> event = input.feedLine(line, kT0);
        ASSERT_TRUE(event.has_value()) << input.lastError();
        ASSERT_TRUE(std::holds_alternative<OwnShipReport>(event->what));
        const OwnShipReport& report = std::get<OwnShipReport>(event->what);
        // Compared exactly, which works because the knots are taken as written. A speed converted
        // from km/h would not pass: 10.2 km/h is about 5.508 knots, not 5.5.
        EXPECT_EQ(report.course, c.course);
        EXPECT_EQ(report.speedKn, c.speedKn);
    }
}

TEST(NmeaLog, ReadsRmcDatesAndTimes)
{
    // The date is ddmmyy with a two-digit year, so 99 has to become 1999 and 24 become 2024. The
    // refused rows cover 30 February, hour 24, minute 60, a time that is too short, a missing
    // date, and characters other than digits before and after the decimal point.
    const struct {
        const char* time;
        const char* date;
        std::optional<double> unixTime;
    } cases[] = {
        {"120000", "010624", kT0},
        {"120000.25", "010624", kT0 + 0.25},
        {"235959", "311299", 946684799},  // the last second of 1999
        {"000000", "290224", 1709164800},  // a leap day
        {"000000", "010180", 315532800},   // 80 is 1980
        {"000000", "300224", std::nullopt},
        {"240000", "010624", std::nullopt},
        {"126000", "010624", std::nullopt},
        {"1200", "010624", std::nullopt},
        {"120000", "", std::nullopt},
        {"12000x", "010624", std::nullopt},
        {"120000.-1", "010624", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.time) + " " + c.date);
        NmeaSentence rmc;
        rmc.address = "GPRMC";
        // The sentence is filled in by hand, with no checksum, because RmcUnixTime works on fields
        // that are already split. The time is field 0 and the date field 8; the rest only give the
        // sentence its usual shape.
        rmc.fields = {c.time, "A", "5100.0000", "N", "00130.0000", "E", "0.0", "0.0", c.date, "", ""};
        EXPECT_EQ(RmcUnixTime(rmc), c.unixTime);
    }
}

TEST(NmeaLog, ALogWithoutTimePlaysAtOnce)
{
    // With neither a tag block nor an RMC in the log, the first time is 0 and both ships are due
    // at time 0, so a single step plays everything.
    TempFile file(onlyLine(positionA(211000001, 51, 1.5)) + onlyLine(positionA(211000002, 51, 1.5)));
    NmeaLogReader reader(file.path());
    EXPECT_FALSE(reader.hasTime());
    EXPECT_EQ(reader.firstTime(), 0);
    EXPECT_EQ(replay(reader, 0).size(), 2u);
    EXPECT_TRUE(reader.atEnd());
}

TEST(NmeaLog, RefusesWhatIsNotAReadableFile)
{
    // The constructor itself has to throw in all three cases: a missing path, a directory, and a
    // device that can be opened but is not a regular file.
    EXPECT_THROW(NmeaLogReader("/nonexistent/tarnscope.nmea"), std::runtime_error);
    EXPECT_THROW(NmeaLogReader(fs::temp_directory_path().string()), std::runtime_error);
    EXPECT_THROW(NmeaLogReader("/dev/null"), std::runtime_error);  // not a plain file
}

// ------------------------------------------------------------- validation

// Every kind of message the reader decodes, through a log, into the traffic
// model; gpsd's decoder reads the same lines to the same values.
TEST(NmeaLog, DecodesEveryTypeAndAgreesWithGpsdecode)
{
    AisPositionA a = positionA(235012345, 51.1, 1.4, 45.5, 10.2);
    AisPositionA a2 = positionA(235012346, 51.2, 1.3);
    a2.type = 2;
    AisPositionA a3 = positionA(235012347, 51.3, 1.2);
    a3.type = 3;
    AisStaticVoyage voyage;
    voyage.mmsi = 235012345;
    voyage.name = "Pride of Kent";
    voyage.callSign = "MABC7";
    voyage.shipType = 60;
    AisPositionB b;
    b.mmsi = 244000001;
    // The class B ship takes over course, speed and longitude from the class A one. Only its
    // latitude is changed, which keeps the two positions apart in the comparison with gpsdecode.
    b.motion = a.motion;
    b.motion.latitude = 50.9;
    AisExtendedB e;
    e.mmsi = 244000002;
    e.motion = b.motion;
    e.name = "Sea Swallow";
    e.shipType = 37;
    const AisStatic24A n24{0, 244000001, "Wind Dancer"};
    AisStatic24B s24;
    s24.mmsi = 244000001;
    s24.callSign = "PD1234";
    s24.shipType = 36;
    s24.vendorId = "ABC";

    std::vector<std::string> lines;
    int sequence = 0;
    // Eight messages make five targets. The voyage data joins the first class A ship, and both
    // parts of type 24 join the class B ship, because they share its MMSI.
    for (const AisMessage& m : std::vector<AisMessage>{a, a2, a3, voyage, b, e, n24, s24}) {
        const char channel = sequence % 2 ? 'B' : 'A';
        const int id = sequence % 10;
        // Raised before the lines are tagged, so the first message is at T0 + 1 and the voyage
        // data, fourth in the list, at T0 + 4. All fragments of one message get the same time.
        ++sequence;
        for (const std::string& s : sentencesOf(m, channel, id))
            lines.push_back(tagged(kT0 + sequence, s));
    }
    std::string text;
    for (const std::string& l : lines)
        text += l;
    TempFile file(text);
    NmeaLogReader reader(file.path());
    AisTraffic traffic;
    reader.advanceTo(kT0 + 100, [&](const NavEvent& ev) { traffic.apply(ev); });
    // Counts messages, not sentences: the voyage data is spread over more than one line but adds
    // one.
    EXPECT_EQ(reader.counts().aisMessages, 8u);
    EXPECT_EQ(reader.counts().refused(), 0u) << reader.lastError();

    const auto& t = traffic.targets();
    ASSERT_EQ(t.size(), 5u);
    const AisTarget& kent = t.at(235012345);
    EXPECT_FALSE(kent.classB);
    // AIS six-bit text has no lower case, so names come back in capitals however they were given
    // to the encoder.
    EXPECT_EQ(kent.name, "PRIDE OF KENT");
    EXPECT_EQ(kent.callSign, "MABC7");
    EXPECT_EQ(kent.shipType, 60);
    EXPECT_NEAR(kent.course.value_or(-1), 45.5, 1e-9);
    EXPECT_NEAR(kent.speedKn.value_or(-1), 10.2, 1e-9);
    // This is the time of the position report. The voyage data for the same ship came at T0 + 4
    // and must not make its position look newer.
    EXPECT_EQ(kent.lastReport, kT0 + 1);
    const AisTarget& dancer = t.at(244000001);
    EXPECT_TRUE(dancer.classB);
    EXPECT_EQ(dancer.name, "WIND DANCER");
    EXPECT_EQ(dancer.callSign, "PD1234");
    EXPECT_EQ(dancer.shipType, 36);
    EXPECT_EQ(t.at(244000002).name, "SEA SWALLOW");

    // gpsd reads the same MMSIs and positions from the same lines.
    std::vector<std::string> plain;
    // Only the position reports are compared, each a single sentence and without its tag block.
    for (const AisMessage& m : std::vector<AisMessage>{a, a2, a3, b, e})
        plain.push_back(onlyLine(m));
    const std::vector<nlohmann::json> theirs = Gpsdecode(plain);
    ASSERT_EQ(theirs.size(), 5u);
    for (const nlohmann::json& j : theirs) {
        SCOPED_TRACE(j.dump());
        const AisTarget& ours = t.at(j.at("mmsi").get<uint32_t>());
        // gpsdecode's figures here are the raw integers of the message: ten-thousandths of a
        // minute for positions, 600000 to a degree, and tenths of a knot for speed. Latitude 51.1
        // is thus 30660000 and 10.2 knots is 102. Comparing integers avoids any tolerance.
        EXPECT_EQ(std::lround(ours.position->latitude * 600000), j.at("lat").get<long>());
        EXPECT_EQ(std::lround(ours.position->longitude * 600000), j.at("lon").get<long>());
        EXPECT_EQ(std::lround(*ours.speedKn * 10), j.at("speed").get<long>());
    }
}

TEST(NmeaLog, DropsAndCountsBrokenAndImpossibleLines)
{
    const AisPositionA good = positionA(211000000, 51, 1.5);
    const std::string goodLine = onlyLine(good);
    std::string badSum = goodLine;
    // The line ends in two hex digits, CR and LF, so the third character from the end is the last
    // checksum digit. Replacing it with 0, or with 1 where it was 0, always makes the sum wrong.
    badSum[badSum.size() - 3] = badSum[badSum.size() - 3] == '0' ? '1' : '0';
    // Packs values straight into bits, past the message types and their encoder, so that a payload
    // can hold impossible values while its checksum, length and fill bits are right. The refusal
    // is then due to the value alone.
    auto crafted = [](std::vector<std::pair<uint32_t, int>> fields) {
        AisBitWriter w;
        for (const auto& [v, bits] : fields)
            w.put(v, bits);
        const AisArmoured p = w.armoured();
        return BuildNmeaSentence('!', "AIVDM", {"1", "1", "", "A", p.payload, std::to_string(p.fillBits)});
    };
    // The layout of a type 1 report, 168 bits in all. The masks cut a signed coordinate to its 28
    // or 27 bits in two's complement. The impossible values still fit: 95 degrees is 57000000,
    // below 2^26, and an MMSI of 1000000000 is below 2^30, so they reach the range checks
    // unaltered.
    auto position = [&](uint32_t mmsi, int32_t lon, int32_t lat) {
        return crafted({{1, 6}, {0, 2}, {mmsi, 30}, {0, 4}, {0, 8}, {0, 10}, {0, 1},
                        {static_cast<uint32_t>(lon) & 0xfffffffu, 28}, {static_cast<uint32_t>(lat) & 0x7ffffffu, 27},
                        {0, 12}, {0, 9}, {0, 6}, {0, 25}});
    };
    const std::string payload = EncodeAis(good).payload;
    AisStaticVoyage voyage;
    voyage.mmsi = 211000009;
    const std::vector<std::string> five = sentencesOf(voyage, 'A', 3);
    OwnShipFix fix{static_cast<double>(kT0), 51, 1.5, 0, 5};
    std::string badRmc = RmcSentence(fix);
    {
        // Latitude 95 with a correct checksum.
        const NmeaReadResult r = ReadNmeaLine(badRmc);
        // Takes a good RMC apart, changes one field and builds it again, so the checksum matches
        // and only the latitude is at fault.
        std::vector<std::string> f = r.sentence.fields;
        // Field 2 is the latitude as ddmm.mmmm, so this reads as 95 degrees and 0 minutes.
        f[2] = "9500.0000";
        badRmc = BuildNmeaSentence('$', "GPRMC", f);
    }

    const struct {
        const char* what;
        std::vector<std::string> lines;
        // Each row sets exactly one of these two pointers to members and leaves the other null.
        // The first picks a counter of the sentence level, the second a counter of the AIS level
        // inside it.
        uint64_t NmeaInputCounts::*counter;
        uint64_t AisRejects::*aisCounter;
    } cases[] = {
        {"bad checksum", {badSum}, &NmeaInputCounts::badChecksum, nullptr},
        {"payload a character short",
         {BuildNmeaSentence('!', "AIVDM", {"1", "1", "", "A", payload.substr(1), "0"})}, nullptr,
         &AisRejects::badLength},
        {"latitude 95", {position(211000001, 0, 95 * 600000)}, nullptr, &AisRejects::badValue},
        {"longitude 200", {position(211000001, 200 * 600000, 0)}, nullptr, &AisRejects::badValue},
        {"latitude 91, not available", {position(211000001, 0, 91 * 600000)}, nullptr, &AisRejects::noPosition},
        {"MMSI 0", {position(0, 0, 0)}, nullptr, &AisRejects::badValue},
        {"MMSI of ten digits", {position(1000000000, 0, 0)}, nullptr, &AisRejects::badValue},
        {"second fragment alone", {five[1]}, nullptr, &AisRejects::fragments},
        {"fragments out of order", {five[1], five[0]}, nullptr, &AisRejects::fragments},
        {"a group left incomplete by the next", {five[0], five[0]}, nullptr, &AisRejects::fragments},
        {"line too long", {std::string(kMaxNmeaLineBytes + 1, 'x') + "\r\n"}, &NmeaInputCounts::tooLong, nullptr},
        {"garbage", {std::string("\x01\xff\x80 $GP\0", 9) + "\n"}, &NmeaInputCounts::malformed, nullptr},
        {"RMC at latitude 95", {badRmc}, &NmeaInputCounts::badOwnShip, nullptr},
        {"HDT of 400 degrees", {BuildNmeaSentence('$', "HEHDT", {"400.0", "T"})}, &NmeaInputCounts::badOwnShip,
         nullptr},
        {"VTG at minus 5 knots", {BuildNmeaSentence('$', "GPVTG", {"10.0", "T", "", "M", "-5", "N", "", "K"})},
         &NmeaInputCounts::badOwnShip, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text;
        for (const std::string& l : c.lines)
            text += l;
        text += goodLine;  // and reading goes on
        TempFile file(text);
        NmeaLogReader reader(file.path());
        AisTraffic traffic;
        // A limit beyond any time in the log, so the whole file is read in one step.
        reader.advanceTo(1e18, [&](const NavEvent& ev) { traffic.apply(ev); });
        const NmeaInputCounts& n = reader.counts();
        // Exactly one refusal, even where a row has two lines. With the fragments out of order,
        // the second is refused and the first opens a group that merely stays open; with the first
        // sent twice, only the group it replaces is counted.
        EXPECT_EQ(c.counter ? n.*c.counter : n.ais.*c.aisCounter, 1u) << reader.lastError();
        EXPECT_EQ(n.aisMessages, 1u);
        // Refused lines count as lines too: two fragments and the good line make three.
        EXPECT_EQ(n.lines, c.lines.size() + 1);
        // Only the good ship is shown, and own ship is never placed at 95 N.
        ASSERT_EQ(traffic.targets().size(), 1u);
        EXPECT_EQ(traffic.targets().begin()->first, 211000000u);
        EXPECT_FALSE(traffic.ownShipFromFeed());
        EXPECT_EQ(DescribeCounts(n).find('\n'), std::string::npos);
    }
}

TEST(NmeaLog, ReadsPublishedSentencesBehindTagBlocks)
{
    // From gpsd's AIVDM notes, with the values its decoder gives.
    TempFile file("\\s:r3669961,c:1241544035*7F\\!AIVDM,1,1,,B,177KQJ5000G?tO`K>RA1wUbN0TKH,0*5C\r\n"
                  "!AIVDM,2,1,3,B,55P5TL01VIaAL@7WKO@mBplU@<PDhh000000001S;AJ::4A80?4i@E53,0*3E\r\n"
                  "!AIVDM,2,2,3,B,1@0000000000000,2*55\r\n");
    NmeaLogReader reader(file.path());
    EXPECT_EQ(reader.firstTime(), 1241544035);
    AisTraffic traffic;
    // The two fragments have no tag block and take the time of the tagged line before them, so one
    // step up to that time plays all three lines.
    reader.advanceTo(1241544035, [&](const NavEvent& ev) { traffic.apply(ev); });
    ASSERT_EQ(traffic.targets().size(), 2u);
    const AisTarget& moored = traffic.targets().at(477553000);
    EXPECT_NEAR(moored.position->latitude, 47.582833, 1e-6);
    EXPECT_NEAR(moored.position->longitude, -122.345833, 1e-6);
    EXPECT_EQ(moored.status, ais_status::Moored);
    EXPECT_EQ(traffic.targets().at(369190000).name, "MT.MITCHELL");
    // Static data alone is enough to create a target. Its position stays unset, so code that uses
    // targets has to check for one first.
    EXPECT_FALSE(traffic.targets().at(369190000).position);
}

// A million lines, read as a replay would: the reader's state stays within a
// fixed size however far it has read, and every line is accounted for.
TEST(NmeaLog, AMillionLineLogReplaysInBoundedMemory)
{
    constexpr int kLines = 1000000;
    TempFile file;
    {
        // Opens the empty temporary file again and fills it. The enclosing block closes the
        // stream, so everything is on disk before the reader starts.
        std::ofstream out(file.path(), std::ios::binary);
        AisStaticVoyage voyage;
        voyage.mmsi = 211000000;
        // The fragment is parsed once, so that the loop can change its id and channel and have a
        // fresh checksum computed for each copy.
        const NmeaReadResult first = ReadNmeaLine(sentencesOf(voyage, 'A', 0)[0]);
        const std::string longLine = std::string(2000, '!') + "\r\n";
        std::vector<std::string> ships;
        for (uint32_t i = 0; i < 50000; ++i)
            ships.push_back(onlyLine(positionA(200000000 + i, 51, 1.5)));
        for (int i = 0; i < kLines; ++i) {
            // A hundred lines to the second, so the million lines span 10000 seconds of log time.
            const int64_t t = kT0 + i / 100;
            switch (i % 5) {
            case 0: {  // a first fragment whose second never comes, under ever other ids and channels
                std::vector<std::string> f = first.sentence.fields;
                // Here i is a multiple of 5, so the id is 0 or 5, and the channel runs through 26
                // letters. That makes 52 different open groups, which come round again every 260
                // lines.
                f[2] = std::to_string(i % 10);
                f[3] = std::string(1, static_cast<char>('A' + (i / 10) % 26));
                out << tagged(t, BuildNmeaSentence('!', "AIVDM", f));
                break;
            }
            case 1:
                out << longLine;
                break;
            default:
                // As 50000 divides by 5, only indices with remainder 2, 3 or 4 are reached: 30000
                // different ships, each heard again every 500 seconds.
                out << tagged(t, ships[static_cast<size_t>(i % 50000)]);
            }
        }
    }
    NmeaLogReader reader(file.path());
    AisTraffic traffic;
    size_t largest = 0;
    uint64_t events = 0;
    // The last line is at T0 + 9999, so 21 steps, from T0 to T0 + 10000, reach the end.
    for (double t = kT0; !reader.atEnd(); t += 500) {
        reader.advanceTo(t, [&](const NavEvent& ev) {
            ++events;
            traffic.apply(ev);
        });
        traffic.expire(t);
        // Sampled after each step, while groups of fragments are still open. The overlong lines
        // alone come to about 400 MB, so a reader that kept what it had read would go far past the
        // limit below.
        largest = std::max(largest, reader.stateBytes());
    }
    EXPECT_LE(largest, size_t(256) * 1024);
    EXPECT_EQ(reader.counts().lines, static_cast<uint64_t>(kLines));
    EXPECT_EQ(reader.counts().tooLong, static_cast<uint64_t>(kLines / 5));
    // Three lines in five are ships, 600000 events. The lone fragments and the overlong lines must
    // give none.
    EXPECT_EQ(events, static_cast<uint64_t>(kLines / 5 * 3));
    EXPECT_LE(traffic.targets().size(), kMaxAisTargets);
}

// ---------------------------------------------------------------- traffic

TEST(AisTraffic, LosesAndDropsSilentTargetsByTheirClassAndSpeed)
{
    const struct {
        const char* what;
        AisMessage message;
        // The expected seconds between reports. The stopped class A ship still has the status
        // under way, so its 180 seconds must follow from the speed.
        double interval;
    } cases[] = {
        {"class A at 12 kn", positionA(211000001, 51, 1.5, 90, 12), 10},
        {"class A at 20 kn", positionA(211000001, 51, 1.5, 90, 20), 6},
        {"class A at 30 kn", positionA(211000001, 51, 1.5, 90, 30), 2},
        {"class A stopped", positionA(211000001, 51, 1.5, 90, 0), 180},
        {"class B at 8 kn", AisPositionB{0, 211000001, positionA(1, 51, 1.5, 90, 8).motion}, 30},
        {"class B at 1 kn", AisPositionB{0, 211000001, positionA(1, 51, 1.5, 90, 1).motion}, 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AisTraffic traffic;
        traffic.apply({1000.0, AisReceived{c.message, std::nullopt, 'A'}});
        const AisTarget& t = traffic.targets().at(211000001);
        EXPECT_EQ(t.reportInterval(), c.interval);
        // A target is lost after three and a half missed intervals and dropped 360 seconds later.
        // At 12 knots the interval is 10 seconds: last heard at 1000, lost after 1035, dropped
        // after 1395. Both limits are strict, so the target is still held at exactly the limit and
        // gone a hundredth of a second later.
        const double lostAt = 1000 + 3.5 * c.interval;
        EXPECT_FALSE(t.lost(lostAt));
        EXPECT_TRUE(t.lost(lostAt + 0.01));
        traffic.expire(lostAt + 360);
        ASSERT_EQ(traffic.targets().size(), 1u);
        traffic.expire(lostAt + 360.01);
        EXPECT_TRUE(traffic.targets().empty());
    }
}

TEST(AisTraffic, AReportBringsALostTargetBack)
{
    AisTraffic traffic;
    traffic.apply({0.0, AisReceived{positionA(211000001, 51, 1.5), std::nullopt, 'A'}});
    // At the default 12 knots a target is lost after 35 seconds of silence, well before 100.
    EXPECT_TRUE(traffic.targets().at(211000001).lost(100));
    traffic.apply({100.0, AisReceived{positionA(211000001, 51.01, 1.5), std::nullopt, 'A'}});
    EXPECT_FALSE(traffic.targets().at(211000001).lost(100));
    EXPECT_NEAR(traffic.targets().at(211000001).position->latitude, 51.01, 1e-6);
}

TEST(AisTraffic, RefusesNewTargetsWhenFullUntilLostOnesAreDropped)
{
    AisTraffic traffic;
    // Runs to the limit inclusive, one ship more than fits; the last is the one refused.
    for (uint32_t i = 0; i <= kMaxAisTargets; ++i)
        traffic.apply({0.0, AisReceived{positionA(200000001 + i, 51, 1.5), std::nullopt, 'A'}});
    EXPECT_EQ(traffic.targets().size(), kMaxAisTargets);
    EXPECT_EQ(traffic.refused(), 1u);
    // Long after, the old ones have gone and a new one is taken.
    traffic.apply({10000.0, AisReceived{positionA(300000001, 51, 1.5), std::nullopt, 'A'}});
    // There is no call to expire here: applying the new report has to clear the old targets by
    // itself. They were last heard at 0 and are due to be dropped after 395 seconds.
    EXPECT_EQ(traffic.targets().size(), 1u);
}

TEST(AisTraffic, CpaAgainstOwnShip)
{
    // Own ship north at 10 kn; a target 2 nm east steering west at 10 kn:
    // relative motion south-west at 14.14 kn, closest 1.414 nm in 6 minutes.
    const GeoPoint own{50.0, -20.0};
    double eastLat = 0, eastLon = 0;
    // Places the target on the ellipsoid due east of own ship, so the test geometry does not rest
    // on a flat approximation.
    GeographicLib::Geodesic::WGS84().Direct(own.latitude, own.longitude, 90, 2 * kMetresPerNm, eastLat, eastLon);
    AisTarget target;
    target.position = GeoPoint{eastLat, eastLon};
    target.course = 270;
    target.speedKn = 10;
    // The same time as own ship's below, so the first CPA needs no dead reckoning on either side.
    target.lastReport = 500;
    const FeedOwnShip ship{own, 0, 10, std::nullopt, 500};
    const std::optional<CpaTcpa> now = TargetCpa(target, ship, 500);
    ASSERT_TRUE(now);
    // Seen from own ship, the target starts at (2, 0) and moves by (-10, -10) knots. It is closest
    // after 20 / 200 = 0.1 hours, at (1, -1), which is the square root of 2 away.
    EXPECT_NEAR(now->cpaNm, std::sqrt(2.0), 0.002);
    EXPECT_NEAR(now->tcpaMin, 6, 0.01);
    // Three minutes on, both dead reckoned: the same CPA, half the time.
    const std::optional<CpaTcpa> later = TargetCpa(target, ship, 680);
    ASSERT_TRUE(later);
    EXPECT_NEAR(later->cpaNm, std::sqrt(2.0), 0.002);
    EXPECT_NEAR(later->tcpaMin, 3, 0.01);
    // Without a speed the target's motion is unknown, so there is no CPA at all, not one computed
    // for a stationary ship.
    target.speedKn.reset();
    EXPECT_FALSE(TargetCpa(target, ship, 500));
}

TEST(AisTraffic, OwnShipFromTheFeed)
{
    NmeaInput input;
    AisTraffic traffic;
    // Does what a live feed does: each line goes through the reader with its time of arrival, and
    // only a line that yields an event reaches the traffic model.
    auto feed = [&](const std::string& line, double t) {
        if (std::optional<NavEvent> e = input.feedLine(line, t))
            traffic.apply(*e);
    };
    feed(VtgSentence({0, 0, 0, 123.4, 7.5}), 10);
    EXPECT_FALSE(traffic.ownShipFromFeed());  // no position yet
    feed(BuildNmeaSentence('$', "GPRMC", {"120000", "V", "", "", "", "", "", "", "010624", "", ""}), 11);
    EXPECT_FALSE(traffic.ownShipFromFeed());  // a void fix
    feed(RmcSentence({12, -33.8568, 151.2153, 200, 8}), 12);
    feed(HdtSentence(205.5), 12.5);
    ASSERT_TRUE(traffic.ownShipFromFeed());
    const FeedOwnShip& own = *traffic.ownShipFromFeed();
    EXPECT_NEAR(own.position.latitude, -33.8568, 1e-6);
    EXPECT_NEAR(own.position.longitude, 151.2153, 1e-6);
    // The course is that of the RMC, not the 123.4 of the VTG sent earlier.
    EXPECT_NEAR(own.course, 200, 1e-9);
    EXPECT_NEAR(own.speedKn, 8, 1e-9);
    EXPECT_NEAR(own.heading.value_or(-1), 205.5, 1e-9);
    // The time stays that of the position. The heading at 12.5 is taken over without making the
    // position look newer.
    EXPECT_EQ(own.time, 12);
    // VTG, void RMC, valid RMC and HDT. The void fix is a well-formed own ship sentence and
    // counts, although it gives no position.
    EXPECT_EQ(input.counts().ownShip, 4u);
}

// ------------------------------------------------------------------- gpsd

TEST(GpsdAddress, ParsesHostAndPort)
{
    // A bare IPv6 address is refused because its colons cannot be told from the one before a port;
    // in brackets it is accepted. Ports must lie between 1 and 65535, and a colon with nothing
    // after it is an error, not the default port.
    const struct {
        const char* text;
        const char* host;  // nullptr: refused
        uint16_t port;
    } cases[] = {
        {"", "localhost", 2947},          {"localhost", "localhost", 2947}, {"gps.local:3000", "gps.local", 3000},
        {"127.0.0.1:2948", "127.0.0.1", 2948}, {"[::1]", "::1", 2947}, {"[::1]:10", "::1", 10},
        {"::1", nullptr, 0},              {"host:0", nullptr, 0},           {"host:70000", nullptr, 0},
        {"host:", nullptr, 0},            {"ho st", nullptr, 0},            {"host:12x", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        const std::optional<GpsdAddress> a = ParseGpsdAddress(c.text, &why);
        if (!c.host) {
            EXPECT_FALSE(a);
            EXPECT_FALSE(why.empty());
            continue;
        }
        ASSERT_TRUE(a) << why;
        EXPECT_EQ(a->host, c.host);
        EXPECT_EQ(a->port, c.port);
    }
    // The brackets come back when formatting, so the text can be parsed again.
    EXPECT_EQ(FormatGpsdAddress({"::1", 2947}), "[::1]:2947");
}

// Polls, a little real time apart, until done says so or ten seconds pass.
template <class Done>
bool pollUntil(GpsdClient& client, double now, Done done, const std::function<void(const NavEvent&)>& sink = {})
{
    // Real time passes so that the sockets can make progress, but the client is given the same
    // time on every turn. Its retry and silence timers therefore cannot run out while a test
    // waits.
    for (int i = 0; i < 1000 && !done(); ++i) {
        // Calling an empty std::function throws, so a missing sink is replaced by one that ignores
        // its events.
        client.poll(now, sink ? sink : std::function<void(const NavEvent&)>([](const NavEvent&) {}));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

TEST(GpsdClient, NobodyListeningGivesOneLineAndRetries)
{
    const uint16_t port = freePort();
    GpsdClient client({"127.0.0.1", port}, 5, 15);
    // The attempt is counted as soon as it starts. Its failure only shows in later polls, which is
    // why the status is waited for below.
    client.poll(100, {});
    EXPECT_EQ(client.attempts(), 1);
    ASSERT_TRUE(pollUntil(client, 100, [&] { return client.status().find("cannot connect") != std::string::npos; }))
        << client.status();
    EXPECT_EQ(client.status().find('\n'), std::string::npos);
    EXPECT_NE(client.status().find("127.0.0.1:" + std::to_string(port)), std::string::npos);
    // The retry delay is 5 seconds from time 100: nothing happens at 104.9, and the second attempt
    // starts at exactly 105.
    client.poll(104.9, {});
    EXPECT_EQ(client.attempts(), 1);
    client.poll(105, {});
    EXPECT_EQ(client.attempts(), 2);
    EXPECT_FALSE(client.connected());
}

// A server of the test's own: takes one connection and sends what it is told.
class FakeServer {
public:
    // The address leaves the port at 0, so the system picks a free one, and getsockname then tells
    // which. As the socket is already listening, a client can complete its connection before
    // accept is called.
    FakeServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 4);
        socklen_t length = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length);
        port_ = ntohs(a.sin_port);
    }
    ~FakeServer()
    {
        if (peer_ >= 0)
            ::close(peer_);
        ::close(listener_);
    }
    uint16_t port() const { return port_; }
    // Blocks until a connection is there, so the tests first wait for the client to report that it
    // is connected.
    void accept() { peer_ = ::accept(listener_, nullptr, nullptr); }
    // MSG_NOSIGNAL turns a closed connection into a failed assertion; otherwise SIGPIPE would end
    // the whole test program.
    void send(const std::string& bytes) { ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size())); }
    void hangUp()
    {
        ::close(peer_);
        // Marks the connection as closed, so the destructor does not close the same descriptor
        // again, which by then could belong to something else.
        peer_ = -1;
    }

private:
    int listener_ = -1, peer_ = -1;
    uint16_t port_ = 0;
};

TEST(GpsdClient, ReadsAHostileServerAndGivesUpOnASilentOne)
{
    FakeServer server;
    GpsdClient client({"127.0.0.1", server.port()}, 5, 15);
    ASSERT_TRUE(pollUntil(client, 0, [&] { return client.connected(); })) << client.status();
    server.accept();
    std::vector<NavEvent> events;
    auto sink = [&](const NavEvent& e) { events.push_back(e); };
    // gpsd's JSON greeting, garbage, an endless line, then a ship.
    server.send("{\"class\":\"VERSION\",\"release\":\"3.22\"}\r\n\x01\xff garbage\r\n" + std::string(100000, 'x') +
                "\r\n" + onlyLine(positionA(211000001, 51, 1.5)));
    ASSERT_TRUE(pollUntil(client, 1, [&] { return !events.empty(); }, sink)) << client.status();
    EXPECT_EQ(mmsiOf(events[0]), 211000001u);
    // The line has no time of its own, so it gets the time passed to poll.
    EXPECT_EQ(events[0].unixTime, 1);
    EXPECT_EQ(client.counts().tooLong, 1u);
    EXPECT_EQ(client.counts().malformed, 1u);
    EXPECT_EQ(client.counts().lines, 3u);  // the JSON is gpsd's own, not a line of the feed

    // Fifteen seconds of nothing: given up, and tried again five later.
    client.poll(15.5, sink);
    EXPECT_TRUE(client.connected());
    // The last bytes came at 1, so the limit of 15 seconds is reached at 16: the poll at 15.5
    // keeps the connection and this one gives it up. The retry is then due 5 seconds after 16.5.
    client.poll(16.5, sink);
    EXPECT_FALSE(client.connected());
    EXPECT_NE(client.status().find("silent"), std::string::npos) << client.status();
    const int attempts = client.attempts();
    client.poll(21.5, sink);
    EXPECT_EQ(client.attempts(), attempts + 1);
    ASSERT_TRUE(pollUntil(client, 21.5, [&] { return client.connected(); })) << client.status();

    // A server that hangs up.
    server.accept();
    server.hangUp();
    ASSERT_TRUE(pollUntil(client, 22, [&] { return !client.connected(); })) << client.status();
    // Closed, or reset for the watch request it left unread.
    EXPECT_NE(client.status().find("the connection"), std::string::npos) << client.status();
}

TEST(GpsdClient, ReadsOwnShipAndShipsThroughARealGpsd)
{
    const uint16_t port = freePort();
    std::string log;
    // Each round repeats the same ships, so a client that joins late, or in the middle of a
    // message, still hears everything in a later round.
    for (int second = 0; second < 20; ++second) {
        OwnShipFix fix{static_cast<double>(kT0 + second), 51.0, 1.5, 45, 10};
        log += RmcSentence(fix);
        log += onlyLine(positionA(235000001, 51.05, 1.55));
        log += "$GPRMC,broken*00\r\n";
        AisStaticVoyage voyage;
        voyage.mmsi = 235000002;
        voyage.name = "gpsfake star";
        for (const std::string& s : sentencesOf(voyage, 'B', second % 10))
            log += s;
        log += onlyLine(positionA(235000002, 50.95, 1.45));
    }
    TempFile file(log);
    Gpsfake fake(file.path(), port);
    if (!fake.started())
        GTEST_SKIP() << "gpsfake (package gpsd-clients) could not be started";
    AisTraffic traffic;
    // A short retry delay, since the first attempts may well come before gpsd is listening.
    GpsdClient client({"127.0.0.1", port}, 0.2, 15);
    const auto start = std::chrono::steady_clock::now();
    // The feed holds just two ships, so once there are two targets both lookups by MMSI succeed.
    // The size must be tested first, because at throws for a missing key.
    auto done = [&] {
        return traffic.targets().size() == 2 && !traffic.targets().at(235000002).name.empty() &&
               traffic.ownShipFromFeed();
    };
    // gpsfake needs a moment before its gpsd listens; the client retries.
    while (!done() && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
        if (!fake.running())
            GTEST_SKIP() << "gpsfake ended at once: it cannot run here (it needs gpsd and a pseudo-terminal)";
        // The client's clock is the real time since the start, so its delays run for real here,
        // unlike in the tests above.
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        client.poll(now, [&](const NavEvent& e) { traffic.apply(e); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(done()) << client.status() << "; " << DescribeCounts(client.counts()) << "; "
                        << traffic.targets().size() << " targets";
    EXPECT_EQ(traffic.targets().at(235000002).name, "GPSFAKE STAR");
    EXPECT_NEAR(traffic.targets().at(235000001).position->latitude, 51.05, 1e-6);
    EXPECT_NEAR(traffic.ownShipFromFeed()->position.latitude, 51.0, 1e-6);
    EXPECT_NEAR(traffic.ownShipFromFeed()->course, 45, 1e-9);
    EXPECT_NEAR(traffic.ownShipFromFeed()->speedKn, 10, 1e-9);
    // gpsd drops what it cannot frame (the broken RMC) and may start the feed
    // between two fragments of a message; nothing else of ours is refused.
    const NmeaInputCounts& n = client.counts();
    // Any number of refused fragments is accepted, but a refusal for another reason makes the two
    // sides differ.
    EXPECT_EQ(n.refused(), n.ais.fragments) << DescribeCounts(n);
}

}  // namespace
