#include "nmea_log.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A log is read in chunks of this size: what the reader holds whatever the
// log's length.
constexpr size_t kChunkBytes = 64 * 1024;

// Own ship's speeds at or past this are no ship's.
constexpr double kMaxOwnSpeedKn = 1000;

// A plain decimal number, digits with at most one point, as NMEA fields hold
// them; no sign, exponent, "inf" or "nan" gets through.
std::optional<double> decimal(std::string_view text)
{
    if (text.empty() || text.size() > 20)
        return std::nullopt;
    int digits = 0, points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c == '.')
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0 || points > 1)
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// `count` digits at text[at]; -1 when they are not all digits.
int digitsAt(std::string_view text, size_t at, size_t count)
{
    if (at + count > text.size())
        return -1;
    int n = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        n = n * 10 + (text[i] - '0');
    }
    return n;
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t daysFromCivil(int64_t year, int month, int day)
{
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

enum class Field { Empty, Ok, Bad };

// An angle field in degrees within [0, limit]; 360 is north again.
Field angle(const std::string& text, double limit, std::optional<double>& out)
{
    if (text.empty())
        return Field::Empty;
    const std::optional<double> v = decimal(text);
    if (!v || *v > limit)
        return Field::Bad;
    out = *v >= 360 ? 0.0 : *v;
    return Field::Ok;
}

Field speed(const std::string& text, std::optional<double>& out)
{
    if (text.empty())
        return Field::Empty;
    const std::optional<double> v = decimal(text);
    if (!v || *v >= kMaxOwnSpeedKn)
        return Field::Bad;
    out = *v;
    return Field::Ok;
}

// "ddmm.mmmm" with "N"/"S" (degreeDigits 2) or "dddmm.mmmm" with "E"/"W" (3).
Field coordinate(const std::string& text, const std::string& hemisphere, int degreeDigits, double& out)
{
    if (text.empty() && hemisphere.empty())
        return Field::Empty;
    const char positive = degreeDigits == 2 ? 'N' : 'E';
    const char negative = degreeDigits == 2 ? 'S' : 'W';
    if (hemisphere.size() != 1 || (hemisphere[0] != positive && hemisphere[0] != negative))
        return Field::Bad;
    const int degrees = digitsAt(text, 0, static_cast<size_t>(degreeDigits));
    if (degrees < 0)
        return Field::Bad;
    const std::optional<double> minutes = decimal(std::string_view(text).substr(static_cast<size_t>(degreeDigits)));
    const int limit = degreeDigits == 2 ? 90 : 180;
    if (!minutes || *minutes >= 60 || (degrees == limit && *minutes > 0) || degrees > limit)
        return Field::Bad;
    out = (degrees + *minutes / 60.0) * (hemisphere[0] == negative ? -1 : 1);
    return Field::Ok;
}

bool isType(const std::string& address, const char* type)
{
    return address.size() == 5 && address.compare(2, 3, type) == 0;
}

void appendCount(std::string& out, uint64_t n, const char* what)
{
    if (n == 0)
        return;
    out += ", ";
    out += std::to_string(n);
    out += ' ';
    out += what;
}

}  // namespace

// ------------------------------------------------------------------ lines

bool NmeaLineSplitter::take(std::string_view& bytes)
{
    if (complete_) {
        line_.clear();
        complete_ = false;
    }
    while (!bytes.empty()) {
        const size_t lf = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, lf);
        if (!overflow_) {
            if (line_.size() + piece.size() > kMaxNmeaLineBytes + 1) {  // + 1: the CR
                overflow_ = true;
                line_.clear();
            } else {
                line_.append(piece);
            }
        }
        if (lf == std::string_view::npos) {
            bytes = {};
            return false;
        }
        bytes.remove_prefix(lf + 1);
        if (!overflow_ && (line_.size() <= kMaxNmeaLineBytes || line_.back() == '\r')) {
            complete_ = true;
            return true;
        }
        ++tooLong_;
        overflow_ = false;
        line_.clear();
    }
    return false;
}

bool NmeaLineSplitter::finish()
{
    if (complete_) {
        line_.clear();
        complete_ = false;
    }
    const bool overflow = overflow_ || (line_.size() > kMaxNmeaLineBytes && line_.back() != '\r');
    overflow_ = false;
    if (overflow) {
        ++tooLong_;
        line_.clear();
        return false;
    }
    if (line_.empty())
        return false;
    complete_ = true;
    return true;
}

void NmeaLineSplitter::reset()
{
    line_.clear();
    overflow_ = false;
    complete_ = false;
}

// ---------------------------------------------------------------- reading

std::optional<double> RmcUnixTime(const NmeaSentence& rmc)
{
    if (rmc.fields.size() < 9)
        return std::nullopt;
    const std::string& time = rmc.fields[0];
    const std::string& date = rmc.fields[8];
    const int hh = digitsAt(time, 0, 2), mm = digitsAt(time, 2, 2), ss = digitsAt(time, 4, 2);
    if (hh < 0 || mm < 0 || ss < 0 || hh > 23 || mm > 59 || ss > 60)
        return std::nullopt;
    double fraction = 0;
    if (time.size() > 6) {
        if (time[6] != '.' || time.size() > 16)
            return std::nullopt;
        std::string text = "0";
        text += std::string_view(time).substr(6);
        const std::optional<double> f = decimal(text);
        if (!f)
            return std::nullopt;
        fraction = *f;
    }
    if (date.size() != 6)
        return std::nullopt;
    const int day = digitsAt(date, 0, 2), month = digitsAt(date, 2, 2), yy = digitsAt(date, 4, 2);
    if (day < 1 || month < 1 || month > 12 || yy < 0)
        return std::nullopt;
    const int year = yy >= 80 ? 1900 + yy : 2000 + yy;
    if (day > daysInMonth(year, month))
        return std::nullopt;
    return static_cast<double>(daysFromCivil(year, month, day)) * 86400 + hh * 3600 + mm * 60 + ss + fraction;
}

std::string DescribeCounts(const NmeaInputCounts& c)
{
    std::string out = std::to_string(c.lines);
    out += c.lines == 1 ? " line" : " lines";
    const size_t start = out.size();
    appendCount(out, c.aisMessages, "AIS messages");
    appendCount(out, c.ownShip, "own ship's sentences");
    appendCount(out, c.otherSentences, "other sentences");
    appendCount(out, c.empty, "empty");
    appendCount(out, c.tooLong, "too long");
    appendCount(out, c.malformed + c.ais.malformed, "malformed");
    appendCount(out, c.badChecksum + c.ais.badChecksum, "with a bad checksum");
    appendCount(out, c.ais.fragments, "AIS fragments out of order or left incomplete");
    appendCount(out, c.ais.badLength, "AIS payloads of a wrong length");
    appendCount(out, c.ais.badValue, "AIS messages with impossible values");
    appendCount(out, c.ais.noPosition, "AIS position reports without a position");
    appendCount(out, c.ais.unsupported, "AIS messages of other types");
    appendCount(out, c.badOwnShip, "own ship's sentences with impossible values");
    if (out.size() > start)
        out[start] = ':';
    return out;
}

const NmeaInputCounts& NmeaInput::counts() const
{
    counts_.ais = decoder_.rejects();
    return counts_;
}

void NmeaInput::countTooLong()
{
    ++counts_.lines;
    ++counts_.tooLong;
    lastError_ = "a line longer than " + std::to_string(kMaxNmeaLineBytes) + " bytes";
}

std::optional<NavEvent> NmeaInput::feedLine(std::string_view line, double unixTime)
{
    return feedRead(ReadNmeaLine(line), unixTime);
}

std::optional<NavEvent> NmeaInput::feedRead(const NmeaReadResult& read, double unixTime)
{
    ++counts_.lines;
    if (!read.ok()) {
        if (read.error == "empty line") {
            ++counts_.empty;
            return std::nullopt;
        }
        ++(read.problem == NmeaProblem::BadChecksum ? counts_.badChecksum : counts_.malformed);
        lastError_ = read.error;
        return std::nullopt;
    }
    const NmeaSentence& s = read.sentence;
    if (s.start == '!' && (isType(s.address, "VDM") || isType(s.address, "VDO"))) {
        std::optional<AisReceived> message = decoder_.feedSentence(s);
        if (!message) {
            if (decoder_.rejects().total() != counts_.ais.total())
                lastError_ = decoder_.lastError();
            counts_.ais = decoder_.rejects();
            return std::nullopt;
        }
        ++counts_.aisMessages;
        return NavEvent{unixTime, std::move(*message)};
    }
    if (s.start == '$' && (isType(s.address, "RMC") || isType(s.address, "VTG") || isType(s.address, "HDT")))
        return ownShip(s, unixTime);
    ++counts_.otherSentences;
    return std::nullopt;
}

std::optional<NavEvent> NmeaInput::ownShip(const NmeaSentence& s, double unixTime)
{
    OwnShipReport report;
    const std::vector<std::string>& f = s.fields;
    bool bad = false;
    auto check = [&](Field got) { bad = bad || got == Field::Bad; };
    if (isType(s.address, "RMC")) {
        if (f.size() < 9) {
            bad = true;
        } else if (f[1] == "A") {
            // A void fix (V) says nothing of where the ship is.
            double latitude = 0, longitude = 0;
            const Field lat = coordinate(f[2], f[3], 2, latitude);
            const Field lon = coordinate(f[4], f[5], 3, longitude);
            check(lat);
            check(lon);
            if (lat == Field::Ok && lon == Field::Ok)
                report.position = GeoPoint{latitude, longitude};
            check(speed(f[6], report.speedKn));
            check(angle(f[7], 360, report.course));
            // NMEA 2.3's mode: N is "data not valid" whatever the status says.
            if (f.size() >= 12 && f[11] == "N")
                report = {};
        } else if (f[1] != "V") {
            bad = true;
        }
    } else if (isType(s.address, "VTG")) {
        if (f.size() < 8) {
            bad = true;
        } else if (!(f.size() >= 9 && f[8] == "N")) {
            check(angle(f[0], 360, report.course));
            check(speed(f[4], report.speedKn));
        }
    } else {  // HDT
        if (f.empty())
            bad = true;
        else
            check(angle(f[0], 360, report.heading));
    }
    if (bad) {
        ++counts_.badOwnShip;
        lastError_ = s.address + " with a field that is not a value it can hold";
        return std::nullopt;
    }
    ++counts_.ownShip;
    if (!report.position && !report.course && !report.speedKn && !report.heading)
        return std::nullopt;
    return NavEvent{unixTime, report};
}

// ------------------------------------------------------------------ a log

NmeaLogReader::NmeaLogReader(const std::string& path) : path_(path), chunk_(kChunkBytes)
{
    struct stat info;
    // A pipe or a device would block; the log is read twice (its first
    // time, then the replay), so it must be a file.
    if (::stat(path.c_str(), &info) != 0)
        throw std::runtime_error("cannot read log '" + path + "': " + std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        throw std::runtime_error("cannot read log '" + path + "': not a plain file");
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const std::string why = fd < 0 ? std::strerror(errno) : "not a plain file";
        if (fd >= 0)
            ::close(fd);
        throw std::runtime_error("cannot read log '" + path + "': " + why);
    }
    file_ = ::fdopen(fd, "rb");
    if (!file_) {
        ::close(fd);
        throw std::runtime_error("cannot read log '" + path + "': " + std::strerror(errno));
    }
    // The first time, read ahead without counting anything.
    while (nextLine()) {
        if (const std::optional<double> t = ownTime(ReadNmeaLine(splitter_.line()))) {
            hasTime_ = true;
            firstTime_ = *t;
            break;
        }
    }
    if (!readError_.empty())
        throw std::runtime_error("cannot read log '" + path + "': " + readError_);
    rewind();
}

NmeaLogReader::~NmeaLogReader()
{
    if (file_)
        std::fclose(file_);
}

void NmeaLogReader::rewind()
{
    std::rewind(file_);
    rest_ = {};
    eof_ = false;
    splitter_ = NmeaLineSplitter();
    clock_ = firstTime_;
}

bool NmeaLogReader::nextLine()
{
    while (true) {
        if (splitter_.take(rest_))
            return true;
        if (eof_)
            return false;
        const size_t got = std::fread(chunk_.data(), 1, chunk_.size(), file_);
        if (got == 0) {
            if (std::ferror(file_))
                readError_ = std::strerror(errno);
            eof_ = true;
            return splitter_.finish();
        }
        rest_ = std::string_view(chunk_.data(), got);
    }
}

std::optional<double> NmeaLogReader::ownTime(const NmeaReadResult& read) const
{
    if (!read.ok())
        return std::nullopt;
    const NmeaSentence& s = read.sentence;
    if (s.tagBlock && s.tagBlock->unixTime)
        return static_cast<double>(*s.tagBlock->unixTime);
    if (s.start == '$' && isType(s.address, "RMC"))
        return RmcUnixTime(s);
    return std::nullopt;
}

void NmeaLogReader::advanceTo(double unixTime, const std::function<void(const NavEvent&)>& sink)
{
    while (true) {
        if (!ahead_) {
            uint64_t tooLongBefore = splitter_.tooLong();
            const bool got = nextLine();
            for (; tooLongBefore < splitter_.tooLong(); ++tooLongBefore)
                input_.countTooLong();
            if (!got)
                return;
            Line line{ReadNmeaLine(splitter_.line()), clock_};
            if (const std::optional<double> t = ownTime(line.read))
                line.time = clock_ = *t;
            ahead_ = std::move(line);
        }
        if (ahead_->time > unixTime)
            return;
        const Line line = std::move(*ahead_);
        ahead_.reset();
        if (std::optional<NavEvent> event = input_.feedRead(line.read, line.time))
            sink(*event);
    }
}

size_t NmeaLogReader::stateBytes() const
{
    size_t bytes = chunk_.capacity() + splitter_.stateBytes();
    if (ahead_) {
        const NmeaSentence& s = ahead_->read.sentence;
        bytes += sizeof(Line) + s.address.capacity() + ahead_->read.error.capacity();
        for (const std::string& field : s.fields)
            bytes += sizeof(std::string) + field.capacity();
        if (s.tagBlock)
            bytes += s.tagBlock->source.capacity();
    }
    // Each incomplete AIS message holds at most a whole message's payload.
    return bytes + input_.pendingMessages() * 512;
}
