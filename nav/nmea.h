// NMEA 0183 sentences: building them and reading them back.
//
// A sentence is "$" or "!", an address (talker and sentence type, "GPRMC",
// "AIVDM"), fields separated by commas, "*", a checksum of two hexadecimal
// digits and CR LF. The checksum is the exclusive or of every byte between
// the start character and the "*". A line read from a log may begin with an
// NMEA 4.10 tag block, "\c:1234567890,s:station*hh\", which has a checksum
// of its own over the bytes between the first backslash and its "*".
//
// Only text is handled here; what the fields mean (units, frames) is for the
// code that makes or reads each kind of sentence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The exclusive or of the bytes of text.
uint8_t NmeaChecksum(std::string_view text);

// "$GPHDT,123.4,T*hh\r\n" from '$', "GPHDT" and {"123.4", "T"}: start is '$'
// or '!', the fields are written as given (an empty one stays empty). Throws
// std::invalid_argument for another start, an address that is not one or
// more letters and digits, or a field holding a byte that would break the
// sentence's framing (',' '*' '$' '!' '\' or anything outside printable
// ASCII).
std::string BuildNmeaSentence(char start, std::string_view address, const std::vector<std::string>& fields);

// Field text shared by the sentences this program sends. Each throws
// std::invalid_argument, "<what> is not a finite number", for NaN or an
// infinity.
void NmeaRequireFinite(double value, const std::string& what);
// degrees rounded to tenths and wrapped into 0.0 .. 359.9.
std::string NmeaAngleTenths(double degrees, const std::string& what);
// The UTC time of day of unixTime, rounded to the hundredth of a second, as
// hhmmss.ss.
std::string NmeaTimeOfDay(double unixTime, const std::string& what);
// A latitude (ddmm.mmmm) or longitude (dddmm.mmmm) rounded to 1/10000 minute,
// carrying into the minute and degree, and its hemisphere's letter (N or S,
// E or W; a value that rounds to zero has none of the negative side's). A
// latitude outside -90 .. 90 throws "<what> is outside -90 .. 90 degrees";
// a longitude is wrapped into -180 .. 180.
struct NmeaCoordinate {
    std::string value;
    std::string hemisphere;
};
NmeaCoordinate NmeaLatitude(double degrees, const std::string& what);
NmeaCoordinate NmeaLongitude(double degrees, const std::string& what);

// The tag block's fields this program uses; the others are checked for form
// and otherwise skipped.
struct NmeaTagBlock {
    std::optional<int64_t> unixTime;  // "c:", seconds since 1970-01-01 00:00 UTC
    std::string source;               // "s:", the station that received the line
};

struct NmeaSentence {
    std::optional<NmeaTagBlock> tagBlock;
    char start = '$';
    std::string address;              // "GPRMC"
    std::vector<std::string> fields;  // those after the address, in order
};

enum class NmeaProblem {
    None,
    Malformed,    // not a sentence: framing, characters, missing checksum
    BadChecksum,  // well formed, but the sentence's or the tag block's checksum is wrong
};

struct NmeaReadResult {
    NmeaSentence sentence;  // meaningful only when problem is None
    NmeaProblem problem = NmeaProblem::None;
    std::string error;      // one line saying what is wrong, empty when none
    bool ok() const { return problem == NmeaProblem::None; }
};

// Reads one line, any bytes: an optional tag block, then one sentence with
// its checksum (required), then nothing but an optional CR, LF or CR LF.
// Never throws; malformed input gives a problem and a one-line error.
NmeaReadResult ReadNmeaLine(std::string_view line);
