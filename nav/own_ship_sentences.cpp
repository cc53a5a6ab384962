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

// Degrees and minutes to 1/10000 minute, and the hemisphere's letter.
struct Coordinate {
    std::string value;
    std::string hemisphere;
};

Coordinate degreesMinutes(double degrees, int degreeDigits, char positive, char negative)
{
    const int64_t steps = std::llround(std::fabs(degrees) * 600000.0);  // 1/10000 minute
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*d%02d.%04d", degreeDigits, static_cast<int>(steps / 600000),
                  static_cast<int>(steps % 600000 / 10000), static_cast<int>(steps % 10000));
    // A value that rounds to zero has no sign.
    return {buffer, std::string(1, degrees < 0 && steps != 0 ? negative : positive)};
}

Coordinate latitude(const OwnShipFix& fix)
{
    requireFinite(fix.latitude, "latitude");
    if (fix.latitude < -90 || fix.latitude > 90)
        throw std::invalid_argument("own-ship latitude is outside -90 .. 90 degrees");
    return degreesMinutes(fix.latitude, 2, 'N', 'S');
}

Coordinate longitude(const OwnShipFix& fix)
{
    requireFinite(fix.longitude, "longitude");
    double lon = std::fmod(fix.longitude, 360.0);
    if (lon > 180)
        lon -= 360;
    else if (lon < -180)
        lon += 360;
    return degreesMinutes(lon, 3, 'E', 'W');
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
    const Coordinate lat = latitude(fix);
    const Coordinate lon = longitude(fix);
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
    const Coordinate lat = latitude(fix);
    const Coordinate lon = longitude(fix);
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
