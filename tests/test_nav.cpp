// The navigation library: NMEA sentences built and read, the own ship's
// sentences against hand-worked lines, the AIS encoder against gpsd's own
// decoder (gpsdecode, from gpsd-clients) and our AIS decoder on the same
// sentences, on published ones and on broken ones.
#include "ais.h"
#include "ais_intervals.h"
#include "nmea.h"
#include "own_ship_sentences.h"

#include "gpsdecode.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;


// ---------------------------------------------------------------- the ships

// Ships to send; the "shown" values are worked by hand from what the
// messages can hold (positions are compared within their resolution).
struct Ship {
    const char* where;
    uint32_t mmsi;
    double latitude;
    double longitude;
    double shownLongitude;  // in -180 .. 180
    std::optional<double> speedKn;
    std::optional<double> course;
    std::optional<double> heading;
    std::optional<double> rateOfTurn;  // deg/min
    int turnField;                     // round(4.733 sqrt(|rate|)), signed; -128 not available
    int status;
    const char* name;
    const char* shownName;  // upper case, 20 characters at most, '?' for what the set lacks
    const char* callSign;
    const char* shownCallSign;
    int shipType;
    AisDimensions dimensions;
};

const Ship kShips[] = {
    {"north-east", 276123456, 59.437222, 24.745278, 24.745278, 12.3, 45.6, 44, 10, 15, ais_status::UnderWayUsingEngine,
     "Tallinn Express", "TALLINN EXPRESS", "ESAB", "ESAB", 60, {120, 30, 12, 13}},
    {"south-east, stopped", 503000001, -33.8568, 151.2153, 151.2153, 0, 0, 0, 0, 0, ais_status::Moored,
     "Ørsted Ocean Explorer Maximus", "?RSTED OCEAN EXPLORE", "vjk1234", "VJK1234", 70, {200, 80, 20, 22}},
    {"south-west, very fast", 725000002, -55.98, -67.27, -67.27, 150, 359.96, std::nullopt, -3, -8, 0,
     "señora de la paz {2}", "SE?ORA DE LA PAZ ?2?", "CA#1_&!", "CA#1_&!", 40, {10, 5, 2, 3}},
    {"north-west", 366999003, 40.6892, -74.0445, -74.0445, 8.5, 270, 271, std::nullopt, -128, 0, "name@with~tilde",
     "NAME?WITH?TILDE", "", "", 52, {}},
    {"near the north pole", 257000004, 89.99999, 10.0, 10.0, std::nullopt, std::nullopt, std::nullopt, 1000, 126, 15,
     "", "", "LAHW3X9Y", "LAHW3X9", 0, {600, 600, 70, 70}},
    {"near the south pole", 201000005, -89.99995, -120.5, -120.5, 0.04, 180, 180, -720, -126, 1, "POLAR STAR",
     "POLAR STAR", "P1", "P1", 30, {50, 50, 10, 10}},
    {"east of the antimeridian", 512000006, 65.5, 179.99999, 179.99999, 19.95, 90, 90, std::nullopt, -128, 0,
     "Kamchatka", "KAMCHATKA", "UBCD", "UBCD", 80, {1, 1, 1, 1}},
    {"west of the antimeridian", 512000007, -16.5, -179.99999, -179.99999, 102.2, 269.9, 359.6, std::nullopt, -128,
     0, "Fiji Star", "FIJI STAR", "3DAB", "3DAB", 69, {90, 10, 5, 5}},
    {"on the antimeridian", 512000008, 0.0, 180.0, 180.0, 5, 0.04, 0.4, std::nullopt, -128, 0, "DATELINE",
     "DATELINE", "X", "X", 31, {}},
    {"past the antimeridian", 983123456, 52.0, 181.5, -178.5, 3, 10, 10, std::nullopt, -128, 0,
     "Tender of the Kamchatka", "TENDER OF THE KAMCHA", "TEND", "TEND", 52, {}},
    {"just south-west of 0, 0", 224000009, -0.0000001, -0.0000009, -0.0000009, 0.05, 0.0, 0, std::nullopt, -128, 0,
     "Null Island", "NULL ISLAND", "EA0", "EA0", 37, {3, 4, 1, 1}},
};

AisMotion motionOf(const Ship& s)
{
    AisMotion m;
    m.speedKn = s.speedKn;
    m.latitude = s.latitude;
    m.longitude = s.longitude;
    m.course = s.course;
    m.heading = s.heading;
    m.second = static_cast<int>(s.mmsi % 60);
    return m;
}

AisPositionA positionA(const Ship& s)
{
    AisPositionA m;
    m.mmsi = s.mmsi;
    m.status = s.status;
    m.rateOfTurn = s.rateOfTurn;
    m.motion = motionOf(s);
    return m;
}

AisPositionB positionB(const Ship& s)
{
    AisPositionB m;
    m.mmsi = s.mmsi;
    m.motion = motionOf(s);
    return m;
}

AisStatic24A static24A(const Ship& s)
{
    return {0, s.mmsi, s.name};
}

AisStatic24B static24B(const Ship& s)
{
    AisStatic24B m;
    m.mmsi = s.mmsi;
    m.shipType = s.shipType;
    m.vendorId = "TSC";
    m.unitModel = 7;
    m.serial = s.mmsi % (1 << 20);
    m.callSign = s.callSign;
    m.dimensions = s.dimensions;
    m.mothershipMmsi = 276123456;
    return m;
}

AisExtendedB extendedB(const Ship& s)
{
    AisExtendedB m;
    m.mmsi = s.mmsi;
    m.motion = motionOf(s);
    m.name = s.name;
    m.shipType = s.shipType;
    m.dimensions = s.dimensions;
    m.epfd = 1;
    return m;
}

AisStaticVoyage voyageOf(uint32_t mmsi, const std::string& name = "")
{
    AisStaticVoyage m;
    m.mmsi = mmsi;
    m.name = name;
    return m;
}

std::vector<std::string> sentencesOf(const AisMessage& m, int sequenceId = 0)
{
    return AivdmSentences(EncodeAis(m), 'B', sequenceId);
}

// The dimensions a message can hold: bow and stern up to 511, sides up to 63.
AisDimensions shownDimensions(const AisDimensions& d)
{
    return {std::min(d.toBow, 511), std::min(d.toStern, 511), std::min(d.toPort, 63), std::min(d.toStarboard, 63)};
}

// Angles compared the short way round.
double angleDifference(double a, double b)
{
    return std::remainder(a - b, 360.0);
}

// ------------------------------------------------ expectations on the fields

// What a receiver must read back, as field values (unscaled) or, for our
// decoder, as the optional physical values; one set of expectations for both.
void expectSpeedField(int64_t field, const std::optional<double>& kn)
{
    if (!kn)
        EXPECT_EQ(field, 1023);
    else if (*kn >= 102.2)
        EXPECT_EQ(field, 1022);
    else
        EXPECT_NEAR(field / 10.0, *kn, 0.05 + 1e-9);
}

void expectPositionFields(int64_t lonField, int64_t latField, const Ship& s)
{
    // 1/10000 minute: within half a step of the position sent.
    EXPECT_NEAR(latField / 600000.0, s.latitude, 0.5 / 600000);
    EXPECT_NEAR(lonField / 600000.0, s.shownLongitude, 0.5 / 600000);
}

void expectCourseField(int64_t field, const std::optional<double>& course)
{
    if (!course) {
        EXPECT_EQ(field, 3600);
        return;
    }
    EXPECT_LT(field, 3600);
    EXPECT_NEAR(angleDifference(field / 10.0, *course), 0, 0.05 + 1e-9);
}

void expectHeadingField(int64_t field, const std::optional<double>& heading)
{
    if (!heading) {
        EXPECT_EQ(field, 511);
        return;
    }
    EXPECT_LT(field, 360);
    EXPECT_NEAR(angleDifference(static_cast<double>(field), *heading), 0, 0.5 + 1e-9);
}

void expectDimensions(const json& j, const AisDimensions& sent)
{
    const AisDimensions d = shownDimensions(sent);
    EXPECT_EQ(j.value("to_bow", -1), d.toBow);
    EXPECT_EQ(j.value("to_stern", -1), d.toStern);
    EXPECT_EQ(j.value("to_port", -1), d.toPort);
    EXPECT_EQ(j.value("to_starboard", -1), d.toStarboard);
}

std::vector<json> decodeEach(const std::vector<AisMessage>& messages)
{
    std::vector<std::string> lines;
    int sequence = 0;
    for (const AisMessage& m : messages)
        for (const std::string& s : sentencesOf(m, sequence++ % 10))
            lines.push_back(s);
    std::vector<json> decoded = Gpsdecode(lines);
    if (decoded.size() != messages.size()) {
        ADD_FAILURE() << "gpsdecode read " << decoded.size() << " messages of the " << messages.size() << " sent";
        return {};
    }
    return decoded;
}

// ------------------------------------------------- the encoder, by gpsdecode

TEST(AisEncoderByGpsd, ClassAPositionReports)
{
    std::vector<AisMessage> messages;
    for (const Ship& s : kShips)
        messages.push_back(positionA(s));
    const std::vector<json> decoded = decodeEach(messages);
    for (size_t i = 0; i < decoded.size(); ++i) {
        const Ship& s = kShips[i];
        const json& j = decoded[i];
        SCOPED_TRACE(s.where);
        EXPECT_EQ(j.value("type", 0), 1);
        EXPECT_EQ(j.value("mmsi", 0u), s.mmsi);
        EXPECT_EQ(j.value("status", -1), s.status);
        EXPECT_EQ(j.value("turn", 0), s.turnField);
        expectSpeedField(j.value("speed", -1), s.speedKn);
        expectPositionFields(j.value("lon", 0), j.value("lat", 0), s);
        expectCourseField(j.value("course", -1), s.course);
        expectHeadingField(j.value("heading", -1), s.heading);
        EXPECT_EQ(j.value("second", -1), static_cast<int>(s.mmsi % 60));
    }
}

TEST(AisEncoderByGpsd, ClassBPositionReports)
{
    // 18, and 19 (the extended report) with the same motion.
    std::vector<AisMessage> messages;
    for (const Ship& s : kShips) {
        messages.push_back(positionB(s));
        messages.push_back(extendedB(s));
    }
    const std::vector<json> decoded = decodeEach(messages);
    for (size_t i = 0; i < decoded.size(); ++i) {
        const Ship& s = kShips[i / 2];
        const json& j = decoded[i];
        const bool extended = i % 2 == 1;
        SCOPED_TRACE(std::string(s.where) + (extended ? ", message 19" : ", message 18"));
        EXPECT_EQ(j.value("type", 0), extended ? 19 : 18);
        EXPECT_EQ(j.value("mmsi", 0u), s.mmsi);
        expectSpeedField(j.value("speed", -1), s.speedKn);
        expectPositionFields(j.value("lon", 0), j.value("lat", 0), s);
        expectCourseField(j.value("course", -1), s.course);
        expectHeadingField(j.value("heading", -1), s.heading);
        EXPECT_EQ(j.value("second", -1), static_cast<int>(s.mmsi % 60));
        if (extended) {
            EXPECT_EQ(j.value("shipname", "-"), s.shownName);
            EXPECT_EQ(j.value("shiptype", -1), s.shipType);
            expectDimensions(j, s.dimensions);
        } else {
            EXPECT_TRUE(j.value("cs", false));
            EXPECT_EQ(j.value("radio", 0u), 393222u);  // 1100000000000000110
        }
    }
}

TEST(AisEncoderByGpsd, ClassBStaticData)
{
    std::vector<AisMessage> messages;
    for (const Ship& s : kShips) {
        messages.push_back(static24A(s));
        messages.push_back(static24B(s));
    }
    const std::vector<json> decoded = decodeEach(messages);
    for (size_t i = 0; i < decoded.size(); ++i) {
        const Ship& s = kShips[i / 2];
        const json& j = decoded[i];
        SCOPED_TRACE(std::string(s.where) + (i % 2 ? ", 24B" : ", 24A"));
        EXPECT_EQ(j.value("type", 0), 24);
        EXPECT_EQ(j.value("mmsi", 0u), s.mmsi);
        EXPECT_EQ(j.value("shipname", "-"), s.shownName);  // gpsdecode carries the name into B
        if (i % 2 == 0) {
            EXPECT_EQ(j.value("part", ""), "A");
            continue;
        }
        EXPECT_EQ(j.value("shiptype", -1), s.shipType);
        // This gpsdecode reads the vendor id as the older 7-character field,
        // which the model and serial number now share.
        EXPECT_EQ(j.value("vendorid", "").substr(0, 3), "TSC");
        EXPECT_EQ(j.value("model", -1), 7);
        EXPECT_EQ(j.value("serial", 0u), s.mmsi % (1 << 20));
        EXPECT_EQ(j.value("callsign", "-"), s.shownCallSign);
        if (s.mmsi / 10000000 == 98)
            EXPECT_EQ(j.value("mothership_mmsi", 0u), 276123456u);
        else
            expectDimensions(j, s.dimensions);
    }
}

// Message 5's voyage data: ordinary values, "not available" ones, and values
// past their fields' room.
struct Voyage {
    const char* what;
    uint32_t imo;
    AisEta eta;
    const char* shownEta;  // as gpsdecode writes it
    double draughtM;
    int draughtField;  // 1/10 m, 255 for 25.5 m or more
    const char* destination;
    const char* shownDestination;
    bool dteReady;
};

const Voyage kVoyages[] = {
    {"ordinary", 9074729, {6, 15, 14, 30}, "06-15T14:30Z", 7.46, 75, "Hamburg, Germany", "HAMBURG, GERMANY", true},
    {"not available", 0, {}, "00-00T24:60Z", 0, 0, "", "", false},
    {"past the fields", 999999999, {12, 31, 23, 59}, "12-31T23:59Z", 30, 255,
     "Port Moresby (Papua New Guinea)", "PORT MORESBY (PAPUA", false},
};

TEST(AisEncoderByGpsd, StaticAndVoyageData)
{
    std::vector<AisMessage> messages;
    for (const Ship& s : kShips)
        for (const Voyage& v : kVoyages) {
            AisStaticVoyage m;
            m.mmsi = s.mmsi;
            m.imo = v.imo;
            m.callSign = s.callSign;
            m.name = s.name;
            m.shipType = s.shipType;
            m.dimensions = s.dimensions;
            m.epfd = 1;
            m.eta = v.eta;
            m.draughtM = v.draughtM;
            m.destination = v.destination;
            m.dteReady = v.dteReady;
            messages.push_back(m);
        }
    std::vector<std::string> lines;
    for (size_t i = 0; i < messages.size(); ++i) {
        const std::vector<std::string> two = sentencesOf(messages[i], static_cast<int>(i % 10));
        ASSERT_EQ(two.size(), 2u) << "message 5 takes two sentences";
        for (const std::string& line : two)
            EXPECT_LE(line.size(), 82u) << line;
        lines.insert(lines.end(), two.begin(), two.end());
    }
    std::vector<json> decoded = Gpsdecode(lines);
    ASSERT_EQ(decoded.size(), messages.size());
    for (size_t i = 0; i < decoded.size(); ++i) {
        const Ship& s = kShips[i / std::size(kVoyages)];
        const Voyage& v = kVoyages[i % std::size(kVoyages)];
        const json& j = decoded[i];
        SCOPED_TRACE(std::string(s.where) + ", " + v.what);
        EXPECT_EQ(j.value("type", 0), 5);
        EXPECT_EQ(j.value("mmsi", 0u), s.mmsi);
        EXPECT_EQ(j.value("imo", 1u), v.imo);
        EXPECT_EQ(j.value("callsign", "-"), s.shownCallSign);
        EXPECT_EQ(j.value("shipname", "-"), s.shownName);
        EXPECT_EQ(j.value("shiptype", -1), s.shipType);
        expectDimensions(j, s.dimensions);
        EXPECT_EQ(j.value("epfd", -1), 1);
        EXPECT_EQ(j.value("eta", ""), v.shownEta);
        EXPECT_EQ(j.value("draught", -1), v.draughtField);
        EXPECT_EQ(j.value("destination", "-"), v.shownDestination);
        EXPECT_EQ(j.value("dte", -1), v.dteReady ? 0 : 1);
    }
}

TEST(AisEncoder, RefusesWhatAMessageCannotCarry)
{
    const Ship& s = kShips[0];
    AisPositionA noMmsi = positionA(s);
    noMmsi.mmsi = 0;
    AisPositionA tenDigits = positionA(s);
    tenDigits.mmsi = 1000000000;
    AisPositionA pastThePole = positionA(s);
    pastThePole.motion.latitude = 90.5;
    AisPositionB notANumber = positionB(s);
    notANumber.motion.longitude = std::nan("");
    AisPositionB backwards = positionB(s);
    backwards.motion.speedKn = -1;
    AisPositionA badStatus = positionA(s);
    badStatus.status = 16;
    for (const AisMessage& m : std::vector<AisMessage>{noMmsi, tenDigits, pastThePole, notANumber, backwards, badStatus})
        EXPECT_THROW(EncodeAis(m), std::invalid_argument);
}

// ------------------------------------------------------------- our decoder

// Feeds lines; the messages that come out.
std::vector<AisReceived> feed(AisDecoder& decoder, const std::vector<std::string>& lines)
{
    std::vector<AisReceived> out;
    for (const std::string& line : lines)
        if (std::optional<AisReceived> r = decoder.feedLine(line))
            out.push_back(*r);
    return out;
}

void expectMotion(const AisMotion& m, const Ship& s)
{
    expectSpeedField(m.speedKn ? std::lround(*m.speedKn * 10) : 1023, s.speedKn);
    ASSERT_TRUE(m.latitude && m.longitude);
    expectPositionFields(std::lround(*m.longitude * 600000), std::lround(*m.latitude * 600000), s);
    expectCourseField(m.course ? std::lround(*m.course * 10) : 3600, s.course);
    expectHeadingField(m.heading ? std::lround(*m.heading) : 511, s.heading);
    EXPECT_EQ(m.second, static_cast<int>(s.mmsi % 60));
}

TEST(AisDecoder, ReadsBackEveryMessageOfEveryShip)
{
    AisDecoder decoder;
    int sequence = 0;
    for (const Ship& s : kShips) {
        SCOPED_TRACE(s.where);
        AisStaticVoyage voyage;
        voyage.mmsi = s.mmsi;
        voyage.name = s.name;
        voyage.callSign = s.callSign;
        voyage.dimensions = s.dimensions;
        voyage.eta = kVoyages[0].eta;
        voyage.destination = kVoyages[0].destination;
        voyage.draughtM = kVoyages[0].draughtM;
        std::vector<std::string> lines;
        for (const AisMessage& m : std::vector<AisMessage>{positionA(s), voyage, positionB(s), extendedB(s),
                                                           static24A(s), static24B(s)})
            for (const std::string& line : sentencesOf(m, sequence++ % 10))
                lines.push_back(line);
        const std::vector<AisReceived> got = feed(decoder, lines);
        ASSERT_EQ(got.size(), 6u) << decoder.lastError();

        const auto& a = std::get<AisPositionA>(got[0].message);
        EXPECT_EQ(a.mmsi, s.mmsi);
        EXPECT_EQ(a.status, s.status);
        expectMotion(a.motion, s);
        if (s.turnField == -128)
            EXPECT_FALSE(a.rateOfTurn);
        else  // the rate the field stands for, (field / 4.733)^2
            EXPECT_NEAR(a.rateOfTurn.value_or(1e9), std::copysign(std::pow(s.turnField / 4.733, 2), s.turnField),
                        1e-9);

        const auto& v = std::get<AisStaticVoyage>(got[1].message);
        EXPECT_EQ(v.mmsi, s.mmsi);
        EXPECT_EQ(v.name, s.shownName);
        EXPECT_EQ(v.callSign, s.shownCallSign);
        EXPECT_EQ(v.destination, kVoyages[0].shownDestination);
        EXPECT_EQ(v.eta.month, 6);
        EXPECT_EQ(v.eta.minute, 30);
        EXPECT_DOUBLE_EQ(v.draughtM, 7.5);
        EXPECT_EQ(v.dimensions.toBow, shownDimensions(s.dimensions).toBow);
        EXPECT_EQ(v.dimensions.toStarboard, shownDimensions(s.dimensions).toStarboard);

        const auto& b = std::get<AisPositionB>(got[2].message);
        EXPECT_EQ(b.mmsi, s.mmsi);
        expectMotion(b.motion, s);
        EXPECT_TRUE(b.carrierSense);

        const auto& e = std::get<AisExtendedB>(got[3].message);
        expectMotion(e.motion, s);
        EXPECT_EQ(e.name, s.shownName);
        EXPECT_EQ(e.dimensions.toPort, shownDimensions(s.dimensions).toPort);

        EXPECT_EQ(std::get<AisStatic24A>(got[4].message).name, s.shownName);
        const auto& b24 = std::get<AisStatic24B>(got[5].message);
        EXPECT_EQ(b24.vendorId, "TSC");
        EXPECT_EQ(b24.unitModel, 7);
        EXPECT_EQ(b24.callSign, s.shownCallSign);
        EXPECT_EQ(b24.shipType, s.shipType);
        if (s.mmsi / 10000000 == 98)
            EXPECT_EQ(b24.mothershipMmsi, 276123456u);
        else
            EXPECT_EQ(b24.dimensions.toStern, shownDimensions(s.dimensions).toStern);
    }
    EXPECT_EQ(decoder.rejects().total(), 0u) << decoder.lastError();
}

TEST(AisDecoder, ReadsPublishedSentences)
{
    // Sentences from gpsd's AIVDM documentation, with the values gpsdecode
    // reads from them; the first behind a tag block.
    AisDecoder decoder;
    const std::vector<AisReceived> got =
        feed(decoder, {"\\s:r3669961,c:1241544035*7F\\!AIVDM,1,1,,B,177KQJ5000G?tO`K>RA1wUbN0TKH,0*5C\r\n",
                       "!AIVDM,2,1,3,B,55P5TL01VIaAL@7WKO@mBplU@<PDhh000000001S;AJ::4A80?4i@E53,0*3E\r\n",
                       "!AIVDM,2,2,3,B,1@0000000000000,2*55\r\n"});
    ASSERT_EQ(got.size(), 2u) << decoder.lastError();
    EXPECT_EQ(got[0].unixTime, 1241544035);
    EXPECT_EQ(got[0].channel, 'B');
    const auto& a = std::get<AisPositionA>(got[0].message);
    EXPECT_EQ(a.mmsi, 477553000u);
    EXPECT_EQ(a.status, ais_status::Moored);
    EXPECT_NEAR(*a.motion.longitude, -122.345833, 1e-6);
    EXPECT_NEAR(*a.motion.latitude, 47.582833, 1e-6);
    EXPECT_EQ(a.motion.speedKn, 0.0);
    EXPECT_EQ(a.motion.course, 51.0);
    EXPECT_EQ(a.motion.heading, 181.0);
    EXPECT_EQ(a.motion.second, 15);
    EXPECT_EQ(a.rateOfTurn, 0.0);
    EXPECT_EQ(a.radio, 149208u);

    EXPECT_FALSE(got[1].unixTime);
    const auto& v = std::get<AisStaticVoyage>(got[1].message);
    EXPECT_EQ(v.mmsi, 369190000u);
    EXPECT_EQ(v.imo, 6710932u);
    EXPECT_EQ(v.callSign, "WDA9674");
    EXPECT_EQ(v.name, "MT.MITCHELL");
    EXPECT_EQ(v.shipType, 99);
    EXPECT_EQ(v.dimensions.toBow, 90);
    EXPECT_EQ(v.dimensions.toStern, 90);
    EXPECT_EQ(v.dimensions.toPort, 10);
    EXPECT_EQ(v.dimensions.toStarboard, 10);
    EXPECT_EQ(v.epfd, 1);
    EXPECT_EQ(v.eta.month, 1);
    EXPECT_EQ(v.eta.day, 2);
    EXPECT_EQ(v.eta.hour, 8);
    EXPECT_EQ(v.eta.minute, 0);
    EXPECT_DOUBLE_EQ(v.draughtM, 6.0);
    EXPECT_EQ(v.destination, "SEATTLE");
}

// A line of a message whose bits are given field by field, with a correct
// checksum.
std::string craftedLine(const std::vector<std::pair<uint32_t, int>>& fields, int fillBitsDelta = 0)
{
    AisBitWriter w;
    for (const auto& [value, bits] : fields)
        w.put(value, bits);
    const AisArmoured a = w.armoured();
    return BuildNmeaSentence('!', "AIVDM", {"1", "1", "", "A", a.payload, std::to_string(a.fillBits + fillBitsDelta)});
}

// Message 1 from MMSI 211000000 at 0 N 0 E with the given longitude and
// latitude fields (1/10000 minute), course and heading fields.
std::string positionLine(uint32_t mmsi, int32_t lon, int32_t lat, uint32_t course = 0, uint32_t heading = 0)
{
    return craftedLine({{1, 6}, {0, 2}, {mmsi, 30}, {0, 4}, {0, 8}, {0, 10}, {0, 1},
                        {static_cast<uint32_t>(lon) & 0xfffffffu, 28}, {static_cast<uint32_t>(lat) & 0x7ffffffu, 27},
                        {course, 12}, {heading, 9}, {0, 6}, {0, 25}});
}

struct Broken {
    const char* what;
    std::vector<std::string> lines;
    uint64_t AisRejects::*counter;
};

TEST(AisDecoder, RejectsAndCountsBrokenInput)
{
    const std::string good = sentencesOf(positionA(kShips[0]))[0];
    std::string badChecksum = good;
    badChecksum[badChecksum.size() - 3] = badChecksum[badChecksum.size() - 3] == '0' ? '1' : '0';
    const std::vector<std::string> five = sentencesOf(voyageOf(211000000), 4);
    const std::string payload = EncodeAis(positionA(kShips[0])).payload;
    AisPositionA unknownPosition = positionA(kShips[0]);
    unknownPosition.motion.latitude.reset();
    unknownPosition.motion.longitude.reset();
    AisPositionA unknownLatitude = positionA(kShips[0]);
    unknownLatitude.motion.latitude.reset();

    const Broken cases[] = {
        {"bad checksum", {badChecksum}, &AisRejects::badChecksum},
        {"payload a character short",
         {BuildNmeaSentence('!', "AIVDM", {"1", "1", "", "A", payload.substr(0, payload.size() - 1), "0"})},
         &AisRejects::badLength},
        {"payload a character long",
         {BuildNmeaSentence('!', "AIVDM", {"1", "1", "", "A", payload + "0", "0"})},
         &AisRejects::badLength},
        {"latitude 91 (not available)", sentencesOf(unknownLatitude), &AisRejects::noPosition},
        {"no position at all", sentencesOf(unknownPosition), &AisRejects::noPosition},
        {"latitude -91 (not the value for not available)", {positionLine(211000000, 0, -91 * 600000)},
         &AisRejects::badValue},
        {"longitude 181 (not available) but latitude 95", {positionLine(211000000, 181 * 600000, 95 * 600000)},
         &AisRejects::badValue},
        {"no position, and MMSI 0", {positionLine(0, 181 * 600000, 91 * 600000)}, &AisRejects::badValue},
        {"latitude 95", {positionLine(211000000, 0, 95 * 600000)}, &AisRejects::badValue},
        {"longitude -181", {positionLine(211000000, -181 * 600000, 0)}, &AisRejects::badValue},
        {"course 360.1", {positionLine(211000000, 0, 0, 3601)}, &AisRejects::badValue},
        {"heading 400", {positionLine(211000000, 0, 0, 0, 400)}, &AisRejects::badValue},
        {"MMSI 0", {positionLine(0, 0, 0)}, &AisRejects::badValue},
        {"MMSI of ten digits", {positionLine(1000000000, 0, 0)}, &AisRejects::badValue},
        {"24 half 2", {craftedLine({{24, 6}, {0, 2}, {211000000, 30}, {2, 2}, {0, 128}})}, &AisRejects::badValue},
        {"a lone second fragment", {five[1]}, &AisRejects::fragments},
        {"fragments in the wrong order", {five[1], five[0]}, &AisRejects::fragments},
        {"message type 4", {craftedLine({{4, 6}, {0, 2}, {211000000, 30}, {0, 130}})}, &AisRejects::unsupported},
        {"GPS sentence", {RmcSentence({})}, &AisRejects::notAis},
        {"fill bits 6", {craftedLine({{1, 6}, {0, 162}}, 6)}, &AisRejects::malformed},
        {"fragment 3 of 2", {BuildNmeaSentence('!', "AIVDM", {"2", "3", "1", "A", payload, "0"})},
         &AisRejects::malformed},
        {"character outside the armouring", {BuildNmeaSentence('!', "AIVDM", {"1", "1", "", "A", "1X" + payload.substr(2), "0"})},
         &AisRejects::malformed},
        {"five fields", {BuildNmeaSentence('!', "AIVDM", {"1", "1", "", "A", payload})}, &AisRejects::malformed},
        {"garbage bytes", {std::string("\x01\xff!AIV\0DM\x80,,\r\n", 14)}, &AisRejects::malformed},
        {"a control byte inside", {good.substr(0, 20) + '\x07' + good.substr(21)}, &AisRejects::malformed},
        {"cut short", {good.substr(0, 30)}, &AisRejects::malformed},
        {"empty line", {"\r\n"}, &AisRejects::malformed},
    };
    for (const Broken& c : cases) {
        SCOPED_TRACE(c.what);
        AisDecoder decoder;
        EXPECT_TRUE(feed(decoder, c.lines).empty());
        EXPECT_EQ(decoder.rejects().*c.counter, 1u) << decoder.lastError();
        EXPECT_EQ(decoder.rejects().total(), 1u) << decoder.lastError();
        EXPECT_EQ(decoder.lastError().find('\n'), std::string::npos);
        // And the decoder goes on reading.
        EXPECT_EQ(feed(decoder, {good}).size(), 1u);
    }
}

TEST(AisDecoder, ReassemblesInterleavedMessages)
{
    const Ship& s = kShips[1];
    const AisStaticVoyage voyage = voyageOf(s.mmsi, s.name);
    const std::vector<std::string> onA = AivdmSentences(EncodeAis(voyage), 'A', 7);
    const std::vector<std::string> onB = AivdmSentences(EncodeAis(voyage), 'B', 7);
    const std::vector<std::string> other = sentencesOf(voyageOf(211000000), 7);
    const std::string position = sentencesOf(positionA(s))[0];
    AisDecoder decoder;
    // The same sequential id on both channels, a single sentence in between.
    const std::vector<AisReceived> got = feed(decoder, {onA[0], onB[0], position, onB[1], onA[1]});
    ASSERT_EQ(got.size(), 3u) << decoder.lastError();
    EXPECT_EQ(got[1].channel, 'B');
    EXPECT_EQ(got[2].channel, 'A');
    EXPECT_EQ(std::get<AisStaticVoyage>(got[2].message).name, s.shownName);
    EXPECT_EQ(decoder.rejects().total(), 0u);
    // A new message under the same id and channel gives up the incomplete one.
    const std::vector<AisReceived> after = feed(decoder, {onB[0], other[0], other[1]});
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(std::get<AisStaticVoyage>(after[0].message).mmsi, 211000000u);
    EXPECT_EQ(decoder.rejects().fragments, 1u);
}

// --------------------------------------------------------------------- NMEA

TEST(Nmea, BuildsAndReadsAPublishedSentence)
{
    // The widely published RMC example and its checksum.
    const std::string line = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
    EXPECT_EQ(BuildNmeaSentence('$', "GPRMC",
                                {"123519", "A", "4807.038", "N", "01131.000", "E", "022.4", "084.4", "230394", "003.1",
                                 "W"}),
              line);
    for (const std::string& variant : {line, line.substr(0, line.size() - 2), line.substr(0, line.size() - 1)}) {
        const NmeaReadResult r = ReadNmeaLine(variant);
        ASSERT_TRUE(r.ok()) << r.error;
        EXPECT_EQ(r.sentence.start, '$');
        EXPECT_EQ(r.sentence.address, "GPRMC");
        ASSERT_EQ(r.sentence.fields.size(), 11u);
        EXPECT_EQ(r.sentence.fields[2], "4807.038");
        EXPECT_EQ(r.sentence.fields[10], "W");
        EXPECT_FALSE(r.sentence.tagBlock);
    }
    EXPECT_THROW(BuildNmeaSentence('$', "GPHDT", {"1,2"}), std::invalid_argument);
    EXPECT_THROW(BuildNmeaSentence('$', "GPHDT", {"1*2"}), std::invalid_argument);
    EXPECT_THROW(BuildNmeaSentence('#', "GPHDT", {}), std::invalid_argument);
}

TEST(Nmea, ReadsATagBlock)
{
    const NmeaReadResult r = ReadNmeaLine("\\c:1700000000,s:station7*77\\$HEHDT,45.0,T*1E\r\n");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_TRUE(r.sentence.tagBlock);
    EXPECT_EQ(r.sentence.tagBlock->unixTime, 1700000000);
    EXPECT_EQ(r.sentence.tagBlock->source, "station7");
    EXPECT_EQ(r.sentence.address, "HEHDT");
    EXPECT_EQ(r.sentence.fields, (std::vector<std::string>{"45.0", "T"}));
}

TEST(Nmea, ReportsMalformedLines)
{
    const struct {
        const char* line;
        NmeaProblem problem;
    } cases[] = {
        {"$HEHDT,45.0,T*1F", NmeaProblem::BadChecksum},
        {"\\c:1700000000,s:station7*78\\$HEHDT,45.0,T*1E", NmeaProblem::BadChecksum},
        {"$HEHDT,45.0,T", NmeaProblem::Malformed},
        {"$HEHDT,45.0,T*1", NmeaProblem::Malformed},
        {"$HEHDT,45.0,T*1G", NmeaProblem::Malformed},
        {"$HEHDT,45.0,T*1Exx", NmeaProblem::Malformed},
        {"HEHDT,45.0,T*1E", NmeaProblem::Malformed},
        {"$,45.0,T*1E", NmeaProblem::Malformed},
        {"$HE HDT,45.0,T*3E", NmeaProblem::Malformed},
        {"\\c:1700000000,s:station7*77\\", NmeaProblem::Malformed},
        {"\\c:1700000000,s:station7*77$HEHDT,45.0,T*1E", NmeaProblem::Malformed},
        {"\\c:17000x0000*17\\$HEHDT,45.0,T*1E", NmeaProblem::Malformed},
        {"\\c:1700000000,s:station7\\$HEHDT,45.0,T*1E", NmeaProblem::Malformed},
        {"", NmeaProblem::Malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const NmeaReadResult r = ReadNmeaLine(c.line);
        EXPECT_EQ(r.problem, c.problem) << r.error;
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(OwnShipSentences, MatchHandWorkedLines)
{
    // 1700000000 s is 2023-11-14 22:13:20 UTC. 51.123456 N is 51 deg 7.40736';
    // 122.345833 W is 122 deg 20.74998'; 33.8568 S is 33 deg 51.408';
    // 151.2153 E is 151 deg 12.918'; 0.99999995 N is 0 deg 59.999997', which
    // rounds up into the next degree, as 1700006399.996 s rounds into the
    // next day. 12.3 kn is 22.7796 km/h. Checksums worked separately.
    const OwnShipFix west{1700000000.5, 51.123456, -122.345833, 123.46, 12.3};
    const OwnShipFix east{1700006399.996, -33.8568, 151.2153, 359.97, 0};
    const OwnShipFix carry{1700006400, 0.99999995, -0.0000001, 0, 0};
    const struct {
        std::string built;
        const char* expected;
    } cases[] = {
        {RmcSentence(west), "$GPRMC,221320.50,A,5107.4074,N,12220.7500,W,12.3,123.5,141123,,,A*7D\r\n"},
        {RmcSentence(east), "$GPRMC,000000.00,A,3351.4080,S,15112.9180,E,0.0,0.0,151123,,,A*48\r\n"},
        {VtgSentence(west), "$GPVTG,123.5,T,,M,12.3,N,22.8,K,A*00\r\n"},
        {GgaSentence(west), "$GPGGA,221320.50,5107.4074,N,12220.7500,W,1,08,1.0,0.0,M,,M,,*69\r\n"},
        {GgaSentence(carry, {11, 0.8, 12.5}), "$GPGGA,000000.00,0100.0000,N,00000.0000,E,1,11,0.8,12.5,M,,M,,*4D\r\n"},
        {HdtSentence(359.96), "$HEHDT,0.0,T*2F\r\n"},
        {HdtSentence(45), "$HEHDT,45.0,T*1E\r\n"},
        {HdtSentence(-88.7), "$HEHDT,271.3,T*28\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.built, c.expected);
    EXPECT_THROW(RmcSentence({0, 91, 0, 0, 0}), std::invalid_argument);
    EXPECT_THROW(VtgSentence({0, 0, 0, 0, -1}), std::invalid_argument);
}

TEST(AisIntervals, FollowSpeedAndStatus)
{
    const struct {
        double kn;
        int status;
        double classA;
        double classB;
    } cases[] = {
        {0, ais_status::UnderWayUsingEngine, 180, 180},
        {0.4, ais_status::UnderWayUsingEngine, 180, 180},
        {0.6, ais_status::UnderWayUsingEngine, 10, 180},
        {2.0, ais_status::AtAnchor, 180, 180},
        {3.0, ais_status::Moored, 180, 30},
        {3.1, ais_status::AtAnchor, 10, 30},
        {14, ais_status::UnderWayUsingEngine, 10, 30},
        {14.1, ais_status::UnderWayUsingEngine, 6, 30},
        {23, ais_status::Fishing, 6, 30},
        {23.1, ais_status::UnderWayUsingEngine, 2, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kn);
        EXPECT_EQ(ClassAReportInterval(c.kn, c.status), c.classA);
        EXPECT_EQ(ClassBReportInterval(c.kn), c.classB);
    }
    EXPECT_EQ(kAisStaticVoyageInterval, 360);
    EXPECT_EQ(kAisClassBStaticInterval, 360);
}

}  // namespace
