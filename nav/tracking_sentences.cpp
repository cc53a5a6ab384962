#include "tracking_sentences.h"

#include "nmea.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

std::string fixed(double value, int decimals, const char* what)
{
    NmeaRequireFinite(value, what);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    if (text == "-0.0" || text == "-0.00")  // a value that rounds to zero has no sign
        text.erase(0, 1);
    return text;
}

std::string notNegative(double value, int decimals, const char* what)
{
    NmeaRequireFinite(value, what);
    if (value < 0) {
        std::string message = what;
        message += " is negative";
        throw std::invalid_argument(message);
    }
    return fixed(value, decimals, what);
}

std::string reference(char c)
{
    if (c != 'B' && c != 'M' && c != 'W' && c != 'R' && c != 'P')
        throw std::invalid_argument("own ship data: reference is not one of B M W R P");
    return std::string(1, c);
}

std::string trackNumber(const TrackReport& t)
{
    if (t.id < 0 || t.id > 999)
        throw std::invalid_argument("track id is outside 0 .. 999");
    char number[8];
    std::snprintf(number, sizeof number, "%02d", t.id);
    return number;
}

const char* statusLetter(const TrackReport& t)
{
    return t.status == TrackStatus::Tracking ? "T" : t.status == TrackStatus::Lost ? "L" : "Q";
}

}  // namespace

std::string TtmSentence(const TrackReport& t, double unixTime)
{
    return BuildNmeaSentence('$', "RATTM",
                             {trackNumber(t), notNegative(t.rangeNm, 2, "track distance"),
                              NmeaAngleTenths(t.bearingDeg, "track bearing"), "T",
                              notNegative(t.trueSpeedKn, 1, "track speed"),
                              NmeaAngleTenths(t.trueCourseDeg, "track course"), "T",
                              notNegative(t.cpaNm, 2, "track CPA"), fixed(t.tcpaMin, 1, "track TCPA"), "N",
                              std::to_string(t.id), statusLetter(t), "", NmeaTimeOfDay(unixTime, "time"),
                              t.acquisition == Acquisition::Automatic ? "A" : "M"});
}

std::string TllSentence(const TrackReport& t, GeoPoint place, double unixTime)
{
    const NmeaCoordinate lat = NmeaLatitude(place.latitude, "track latitude");
    const NmeaCoordinate lon = NmeaLongitude(place.longitude, "track longitude");
    return BuildNmeaSentence('$', "RATLL",
                             {trackNumber(t), lat.value, lat.hemisphere, lon.value, lon.hemisphere,
                              std::to_string(t.id), NmeaTimeOfDay(unixTime, "time"), statusLetter(t), ""});
}

std::string OsdSentence(const OwnShipData& own)
{
    return BuildNmeaSentence('$', "RAOSD",
                             {NmeaAngleTenths(own.headingDeg, "own heading"), own.valid ? "A" : "V",
                              NmeaAngleTenths(own.courseDeg, "own course"), reference(own.courseReference),
                              notNegative(own.speedKn, 1, "own speed"), reference(own.speedReference), "", "",
                              "N"});
}

std::vector<std::string> ScanSentences(const ScenarioTracking::Scan& scan, int64_t startTime)
{
    std::vector<std::string> lines;
    for (size_t i = 0; i < scan.tracks.size(); ++i) {
        const TrackReport& track = scan.tracks[i];
        if (track.id < 0 || track.id > 999)
            continue;
        const double when = static_cast<double>(startTime) + track.seconds;
        lines.push_back(TtmSentence(track, when));
        if (i < scan.places.size())
            lines.push_back(TllSentence(track, scan.places[i], when));
    }
    OwnShipData own;
    own.headingDeg = scan.ownCourseDeg;
    own.courseDeg = scan.ownCourseDeg;
    own.speedKn = scan.ownSpeedKn;
    lines.push_back(OsdSentence(own));
    return lines;
}
