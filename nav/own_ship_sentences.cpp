#include "own_ship_sentences.h"

#include "nmea.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

void requireFinite(double value, const char* what)
{
    NmeaRequireFinite(value, std::string("own-ship ") + what);
}

std::string angleTenths(double degrees, const char* what)
{
    return NmeaAngleTenths(degrees, std::string("own-ship ") + what);
}

std::string tenths(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    return buffer;
}

std::string speedKn(const OwnShipFix& fix)
{
    requireFinite(fix.speedKn, "speed");
    if (fix.speedKn < 0)
        throw std::invalid_argument("own-ship speed is negative");
    return tenths(fix.speedKn);
}

NmeaCoordinate latitude(const OwnShipFix& fix)
{
    return NmeaLatitude(fix.latitude, "own-ship latitude");
}

NmeaCoordinate longitude(const OwnShipFix& fix)
{
    return NmeaLongitude(fix.longitude, "own-ship longitude");
}

// The time of day as hhmmss.ss and the date as ddmmyy, both from the time
// rounded to the hundredth of a second.
struct UtcText {
    std::string time;
    std::string date;
};

UtcText utc(const OwnShipFix& fix)
{
    const std::string time = NmeaTimeOfDay(fix.unixTime, "own-ship time");
    const int64_t centis = std::llround(fix.unixTime * 100.0);
    constexpr int64_t kDay = 86400 * 100;
    const int64_t days = centis >= 0 ? centis / kDay : -((-centis + kDay - 1) / kDay);
    const std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
    char date[16];
    std::snprintf(date, sizeof date, "%02u%02u%02d", static_cast<unsigned>(ymd.day()),
                  static_cast<unsigned>(ymd.month()), ((static_cast<int>(ymd.year()) % 100) + 100) % 100);
    return {time, date};
}

}  // namespace

std::string RmcSentence(const OwnShipFix& fix)
{
    const UtcText when = utc(fix);
    const NmeaCoordinate lat = latitude(fix);
    const NmeaCoordinate lon = longitude(fix);
    return BuildNmeaSentence('$', "GPRMC",
                             {when.time, "A", lat.value, lat.hemisphere, lon.value, lon.hemisphere, speedKn(fix),
                              angleTenths(fix.course, "course"), when.date, "", "", "A"});
}

std::string VtgSentence(const OwnShipFix& fix)
{
    const std::string knots = speedKn(fix);
    return BuildNmeaSentence('$', "GPVTG",
                             {angleTenths(fix.course, "course"), "T", "", "M", knots, "N",
                              tenths(fix.speedKn * 1.852), "K", "A"});
}

std::string GgaSentence(const OwnShipFix& fix, const GgaQuality& quality)
{
    const UtcText when = utc(fix);
    const NmeaCoordinate lat = latitude(fix);
    const NmeaCoordinate lon = longitude(fix);
    requireFinite(quality.hdop, "HDOP");
    requireFinite(quality.altitude, "altitude");
    if (quality.satellites < 0 || quality.satellites > 99)
        throw std::invalid_argument("own-ship satellite count is outside 0 .. 99");
    char satellites[8];
    std::snprintf(satellites, sizeof satellites, "%02d", quality.satellites);
    return BuildNmeaSentence('$', "GPGGA",
                             {when.time, lat.value, lat.hemisphere, lon.value, lon.hemisphere, "1", satellites,
                              tenths(quality.hdop), tenths(quality.altitude), "M", "", "M", "", ""});
}

std::string HdtSentence(double heading)
{
    return BuildNmeaSentence('$', "HEHDT", {angleTenths(heading, "heading"), "T"});
}
