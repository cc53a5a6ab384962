#include "options.h"

#include "coastline_reader.h"
#include "gpsd_address.h"
#include "nmea_udp.h"
#include "safe_file.h"
#include "scenario.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TARNSCOPE_VERSION
#define TARNSCOPE_VERSION "0"
#endif
// Where `cmake --install` puts the program and its data, relative to the prefix.
#ifndef TARNSCOPE_INSTALL_BINDIR
#define TARNSCOPE_INSTALL_BINDIR "bin"
#endif
#ifndef TARNSCOPE_INSTALL_DATADIR
#define TARNSCOPE_INSTALL_DATADIR "share"
#endif
// The build folder this program was configured in, and the source tree's
// data folder, so that the program run from its build tree finds the data.
#ifndef TARNSCOPE_BUILD_DIR
#define TARNSCOPE_BUILD_DIR ""
#endif
#ifndef TARNSCOPE_SOURCE_DATA_DIR
#define TARNSCOPE_SOURCE_DATA_DIR ""
#endif

namespace {

// 256 entries of red, green, blue and one unread byte.
constexpr off_t kPaletteFileBytes = 1024;

const char* const kDescription =
    "Radar display simulator. Without options it opens its window and reads\n"
    "fade2.pal and e0.mp1 from the working directory (where it has none, an\n"
    "installed program reads its installed copies, and one run from its build\n"
    "folder those of its source tree);\n"
    "--render and --record need no window and no display.\n"
    "\n"
    "Exit codes: 0 done, 1 the output could not be written (or the window\n"
    "found no display, or no palette was found), 2 bad input (nothing is\n"
    "written then). Output files appear only when complete.";

// One parser set-up for parsing and for the help text, so they cannot differ.
struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help{{"h", "help"}, "Show this help and exit."};
    QCommandLineOption version{{"v", "version"}, "Show the version and exit."};
    QCommandLineOption map{"map", "Read the coastline from FILE instead of e0.mp1.", "FILE"};
    QCommandLineOption palette{"palette", "Read the colours from FILE instead of fade2.pal.",
                               "FILE"};
    QCommandLineOption render{
        "render",
        QString("Run TICKS ticks of the sweep (0 to %1) without a window and write the "
                "picture shown then to --output: .png (indexed, exact colours) or .jpg.")
            .arg(kMaxRenderTicks),
        "TICKS"};
    QCommandLineOption record{
        "record",
        QString("Record TICKS ticks of the sweep (%1 to %2, 10 ms each) without a window "
                "as an animated GIF, written to --output FILE.gif.")
            .arg(kMinRecordTicks)
            .arg(kMaxRecordTicks),
        "TICKS"};
    QCommandLineOption skip{
        "skip",
        QString("With --record: run TICKS ticks first (0 to %1, default %2, one whole "
                "sweep).")
            .arg(kMaxSkipTicks)
            .arg(kDefaultSkipTicks),
        "TICKS"};
    QCommandLineOption output{"output", "The file that --render or --record writes.", "FILE"};
    QCommandLineOption scenario{
        "scenario",
        "Show the scenario FILE (TOML): a radar at any place on earth, its range, "
        "coast and traffic. Goes with --render, --record and --palette, not with --map.",
        "FILE"};

    QCommandLineOption range{
        "range",
        QString("With --scenario or --gpsd: start at a range scale of NM nautical miles (%1 to %2) "
                "instead of the scenario's own (the live display's 6).")
            .arg(kMinRangeNm)
            .arg(kMaxRangeNm),
        "NM"};
    QCommandLineOption zoom{
        "zoom",
        "With --scenario or --gpsd: show the display at 1, 2 or 3 times its size, pixel for pixel; "
        "with --render the picture is written at that size.",
        "N"};
    QCommandLineOption nmea{
        "nmea",
        "With --scenario: send own ship's NMEA sentences, the ships' AIS and the tracker's targets, "
        "in simulated time (in the window from the wall clock's time at the start), to TARGET: a "
        "file (written when the run ends) or udp://HOST:PORT (one datagram a sentence).",
        "TARGET"};
    QCommandLineOption replay{
        "replay",
        "With --scenario: show the AIS targets of the NMEA log LOG (tag block times or RMC) on the "
        "display, played on the scenario's clock from the log's first time.",
        "LOG"};
    QCommandLineOption gpsd{
        "gpsd",
        "In the window: show the AIS targets of gpsd's live feed, from HOST:PORT (default "
        "localhost:2947; the value may be left out), over the scenario's display or, without "
        "--scenario, over a live display at 6 nm that follows own ship's fixes from gpsd.",
        "HOST[:PORT]"};

    Parser()
    {
        QCoreApplication::setApplicationName("tarnscope");
        QCoreApplication::setApplicationVersion(TARNSCOPE_VERSION);
        parser.setApplicationDescription(kDescription);
        parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
        // "-render" is a mistyped long option, not six short ones.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        for (const QCommandLineOption* o : all())
            parser.addOption(*o);
    }
    std::vector<const QCommandLineOption*> all() const
    {
        return {&help,   &version, &map,   &palette, &render, &record, &skip,
                &output, &scenario, &range, &zoom,    &nmea,   &replay, &gpsd};
    }
};

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Arguments go to Qt's parser as Latin-1, one character per byte, and come
// back the same way: a file name that is not valid UTF-8 passes through byte
// for byte (option names are plain ASCII, so parsing is unchanged).
QString fromBytes(const std::string& bytes) { return QString::fromLatin1(bytes.data(), qsizetype(bytes.size())); }
std::string toBytes(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The parser's complaint, in the words of every other message: the option as
// the user typed it, and what it needs.
std::string parseError(const Parser& p, const std::vector<std::string>& arguments)
{
    const QStringList unknown = p.parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const std::string name = toBytes(unknown.first());
        // As typed: "-x", "--bogus" or "--bogus=1".
        std::string typed = (name.size() == 1 ? "-" : "--") + name;
        for (const std::string& a : arguments)
            if (a == "-" + name || a == "--" + name || a.rfind("--" + name + "=", 0) == 0 ||
                a.rfind("-" + name + "=", 0) == 0) {
                typed = a.substr(0, a.find('='));
                break;
            }
        return "unknown option " + typed + " (tarnscope --help lists them)";
    }
    // Qt's only other complaint is a value missing at the end of the line.
    for (const QCommandLineOption* option : p.all()) {
        if (option->valueName().isEmpty())
            continue;
        const std::string name = "--" + option->names().constLast().toStdString();
        if (!arguments.empty() && (arguments.back() == name || arguments.back() == "-" + name.substr(2)))
            return name + " needs a value (" + option->valueName().toStdString() + ")";
    }
    return toBytes(p.parser.errorText());
}

// An option given twice is a mistake either way: the first or the last
// would be silently lost.
void refuseRepeats(const Parser& p)
{
    std::vector<const QCommandLineOption*> seen;
    for (const QString& name : p.parser.optionNames()) {
        for (const QCommandLineOption* option : p.all()) {
            if (!option->names().contains(name))
                continue;
            if (std::find(seen.begin(), seen.end(), option) != seen.end())
                throw UsageError("--" + option->names().constLast().toStdString() +
                                 " is given twice");
            seen.push_back(option);
        }
    }
}

// Whether text is one of our own options, as in "--map --render 10", where
// the parser would take "--render" as the map's file name.
bool isOurOption(const Parser& p, const std::string& text)
{
    if (text.size() < 2 || text[0] != '-')
        return false;
    const size_t start = text[1] == '-' ? 2 : 1;
    const QString name = fromBytes(text.substr(start, text.find('=') - start));
    for (const QCommandLineOption* option : p.all())
        if (option->names().contains(name))
            return true;
    return false;
}

// The file name given with option, which must not be empty or another option.
std::string fileNameOf(const Parser& p, const QCommandLineOption& option)
{
    const QString name = option.names().constLast();
    const std::string value = toBytes(p.parser.value(option));
    if (value.empty() || isOurOption(p, value))
        throw UsageError("--" + name.toStdString() + " needs a file name");
    return value;
}

// A tick count: digits only, within [low, high].
int tickCount(const QString& option, const QString& value, int low, int high)
{
    const std::string text = toBytes(value);
    const std::string name = "--" + option.toStdString();
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        throw UsageError(name + " needs a whole number of ticks, not " + quoted(text));
    if (negative && digits.find_first_not_of('0') != std::string::npos)
        throw UsageError(name + " cannot take a negative number of ticks (" + text + ")");
    const size_t first = std::min(digits.find_first_not_of('0'), digits.size());
    const std::string significant = digits.substr(first);
    // More digits than the limit has is above it; no conversion can overflow.
    const long long count = significant.empty() ? 0
                            : significant.size() > 10 ? static_cast<long long>(high) + 1
                                                      : std::stoll(significant);
    if (count > high)
        throw UsageError(name + " takes at most " + std::to_string(high) + " ticks, not " + text);
    if (count < low)
        throw UsageError(name + " takes at least " + std::to_string(low) + " ticks, not " + text);
    return static_cast<int>(count);
}

// A range scale in nautical miles: a plain decimal number within the limits
// a scenario file allows.
double rangeValue(const QString& value)
{
    const std::string text = toBytes(value);
    bool ok = false;
    const double nm = value.toDouble(&ok);
    if (!ok || text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        throw UsageError("--range needs a number of nautical miles, not " + quoted(text));
    if (nm < kMinRangeNm || nm > kMaxRangeNm) {  // a scenario file's limits
        std::string message = "--range must be between ";
        message += QString::number(kMinRangeNm).toStdString();
        message += " and ";
        message += QString::number(kMaxRangeNm).toStdString();
        message += " nautical miles, not ";
        message += text;
        throw UsageError(message);
    }
    return nm;
}

// --nmea's value: udp://HOST:PORT (the scheme in any letter case), another
// scheme refused, anything else a file name.
Options::NmeaDestination nmeaDestination(const Parser& p)
{
    Options::NmeaDestination destination;
    destination.given = toBytes(p.parser.value(p.nmea));
    const std::string& given = destination.given;
    if (given.empty() || isOurOption(p, given))
        throw UsageError("--nmea needs a file name or udp://HOST:PORT");
    const size_t schemeEnd = given.find("://");
    const bool scheme = schemeEnd != std::string::npos && schemeEnd > 0 &&
                        std::isalpha(static_cast<unsigned char>(given[0])) &&
                        given.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+.-") ==
                            schemeEnd;
    if (!scheme) {
        destination.file = given;
        return destination;
    }
    std::string name = given.substr(0, schemeEnd);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name != "udp")
        throw UsageError("--nmea sends to a file or to udp://HOST:PORT, not " + quoted(given));
    std::string why;
    const std::optional<UdpTarget> target = ParseUdpTarget("udp" + given.substr(schemeEnd), &why);
    if (!target)
        throw UsageError("--nmea " + quoted(given) + ": " + why);
    destination.host = target->host;
    destination.port = target->port;
    return destination;
}

bool endsWith(const std::string& name, const std::string& extension)
{
    if (name.size() < extension.size())
        return false;
    const std::string tail = name.substr(name.size() - extension.size());
    return std::equal(tail.begin(), tail.end(), extension.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
    });
}

OutputFormat formatFor(RunMode mode, const std::string& output)
{
    if (mode == RunMode::Render) {
        if (endsWith(output, ".png"))
            return OutputFormat::Png;
        if (endsWith(output, ".jpg") || endsWith(output, ".jpeg"))
            return OutputFormat::Jpeg;
        throw UsageError("--render writes .png or .jpg files, not " + quoted(output));
    }
    if (endsWith(output, ".gif"))
        return OutputFormat::Gif;
    throw UsageError("--record writes .gif files, not " + quoted(output));
}

// Why path cannot be read as a file, or empty when it can.
std::string unreadable(const std::string& path)
{
    struct stat info;
    if (path.empty())
        return "no file name given";
    if (::stat(path.c_str(), &info) != 0)
        return std::strerror(errno);
    if (S_ISDIR(info.st_mode))
        return std::strerror(EISDIR);
    // A pipe or a device would be read by a blocking open and read forever.
    if (!S_ISREG(info.st_mode))
        return "not a plain file";
    // Non-blocking, in case the name became a pipe since: the open must not wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    return {};
}

// The file writing to name makes or replaces, by its folder's real path,
// for output names checkOutput has taken ("a.png" and "./a.png" are one).
std::string outputPath(const std::string& name)
{
    const std::string target = replacementTarget(name);
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    char* real = ::realpath(folder.c_str(), nullptr);
    const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1);
    std::string path = (real ? std::string(real) : folder) + "/" + base;
    std::free(real);
    return path;
}

// An output file: its folder takes new files and an existing file of that
// name may be replaced (safe_file.h's rule). what names it in messages.
void checkOutput(const std::string& name, const std::string& what)
{
    // A symbolic link stays a link: what counts is the file it leads to.
    const std::string target = replacementTarget(name);
    if (target.empty())
        throw UsageError(what + " " + quoted(name) + ": " + std::strerror(ELOOP));
    const size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : target.substr(0, slash);
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0)
        throw UsageError(what + " folder " + quoted(folder) + ": " + std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        throw UsageError(what + " folder " + quoted(folder) + " is not a folder");
    // The writer's own rule, asked before anything is started and before
    // the folder: what is wrong with the file is what the user must hear.
    switch (mayReplace(target)) {
    case Replaceable::Yes:
        break;
    case Replaceable::NotAPlainFile:
        throw UsageError(what + " " + quoted(name) + " is not a plain file");
    case Replaceable::WriteProtected:
        throw UsageError(what + " " + quoted(name) + " is write-protected");
    }
    // The output is written beside its final name and then renamed, so the
    // folder itself must take new files; trying is the only sure test.
    std::string probe = folder + "/.tarnscope-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        throw UsageError(what + " folder " + quoted(folder) + " is not writable: " +
                         std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments)
{
    Parser p;
    QStringList args{"tarnscope"};
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // --gpsd's value may be left out: with none after it (the end, or
        // another option) it takes the default.
        if ((a == "--gpsd" || a == "-gpsd") &&
            (i + 1 == arguments.size() || (!arguments[i + 1].empty() && arguments[i + 1][0] == '-')))
            args << fromBytes(a + "=");
        else
            args << fromBytes(a);
    }
    if (!p.parser.parse(args))
        throw UsageError(parseError(p, arguments));
    refuseRepeats(p);

    Options options;
    if (p.parser.isSet(p.help)) {
        options.mode = RunMode::Help;
        return options;
    }
    if (p.parser.isSet(p.version)) {
        options.mode = RunMode::Version;
        return options;
    }
    // Before the stray arguments: "--map --render 10" leaves "10" stray, but
    // what went wrong is the missing file name.
    if (p.parser.isSet(p.map))
        options.mapFile = fileNameOf(p, p.map);
    if (p.parser.isSet(p.palette))
        options.paletteFile = fileNameOf(p, p.palette);
    if (p.parser.isSet(p.scenario))
        options.scenarioFile = fileNameOf(p, p.scenario);
    if (p.parser.isSet(p.replay))
        options.replayFile = fileNameOf(p, p.replay);
    if (!p.parser.positionalArguments().isEmpty())
        throw UsageError("unexpected argument " +
                         quoted(toBytes(p.parser.positionalArguments().first())));
    if (options.scenarioFile && options.mapFile)
        throw UsageError("--scenario brings its own coast: it does not go with --map");

    if ((p.parser.isSet(p.range) || p.parser.isSet(p.zoom)) && !options.scenarioFile && !p.parser.isSet(p.gpsd))
        throw UsageError(std::string(p.parser.isSet(p.range) ? "--range" : "--zoom") +
                         " goes only with --scenario (or --gpsd)");
    if (p.parser.isSet(p.gpsd) && !options.scenarioFile && options.mapFile)
        throw UsageError("--gpsd without --scenario shows the world's coast: it does not go with --map");
    if (p.parser.isSet(p.range))
        options.rangeNm = rangeValue(p.parser.value(p.range));
    if (p.parser.isSet(p.zoom)) {
        const QString zoom = p.parser.value(p.zoom);
        if (zoom != "1" && zoom != "2" && zoom != "3")
            throw UsageError("--zoom takes 1, 2 or 3, not " + quoted(toBytes(zoom)));
        options.zoom = zoom.toInt();
    }

    const bool render = p.parser.isSet(p.render), record = p.parser.isSet(p.record);
    if (render && record)
        throw UsageError("--render and --record cannot be used together");
    if (p.parser.isSet(p.skip) && !record)
        throw UsageError("--skip goes only with --record");
    if (p.parser.isSet(p.nmea)) {
        if (!options.scenarioFile)
            throw UsageError("--nmea goes only with --scenario");
        options.nmea = nmeaDestination(p);
    }
    if (options.replayFile) {
        if (!options.scenarioFile)
            throw UsageError("--replay goes only with --scenario: its targets are shown on a scenario's display");
    }
    if (p.parser.isSet(p.gpsd)) {
        if (render || record)
            throw UsageError(std::string("--gpsd goes with the window only: ") + (render ? "--render" : "--record") +
                             " must give the same picture every time");
        if (options.replayFile)
            throw UsageError("--gpsd and --replay cannot be used together");
        Options::GpsdSource source;
        source.given = toBytes(p.parser.value(p.gpsd));
        std::string why;
        const std::optional<GpsdAddress> address = ParseGpsdAddress(source.given, &why);
        if (!address)
            throw UsageError("--gpsd " + quoted(source.given) + ": " + why);
        source.host = address->host;
        source.port = address->port;
        options.gpsd = source;
    }
    if (!render && !record) {
        if (p.parser.isSet(p.output))
            throw UsageError("--output goes only with --render or --record");
        return options;
    }

    if (record && p.parser.isSet(p.zoom))
        throw UsageError("--zoom goes with the window or --render, not --record");
    options.mode = render ? RunMode::Render : RunMode::Record;
    options.ticks = render ? tickCount("render", p.parser.value(p.render), 0, kMaxRenderTicks)
                           : tickCount("record", p.parser.value(p.record), kMinRecordTicks,
                                       kMaxRecordTicks);
    if (record && p.parser.isSet(p.skip))
        options.skip = tickCount("skip", p.parser.value(p.skip), 0, kMaxSkipTicks);
    const char* modeName = render ? "--render" : "--record";
    if (!p.parser.isSet(p.output))
        throw UsageError(std::string(modeName) + " needs --output FILE");
    options.output = fileNameOf(p, p.output);
    options.format = formatFor(options.mode, options.output);
    return options;
}

void checkFiles(const Options& options)
{
    const struct {
        const std::optional<std::string>& file;
        const char* what;
    } inputs[] = {{options.mapFile, "map"},
                  {options.paletteFile, "palette"},
                  {options.scenarioFile, "scenario"},
                  {options.replayFile, "log"}};
    for (const auto& input : inputs) {
        if (!input.file)
            continue;
        const std::string why = unreadable(*input.file);
        if (!why.empty())
            throw UsageError("cannot read " + std::string(input.what) + " file " +
                             quoted(*input.file) + ": " + why);
    }
    // A file named on purpose must be what it is named as: a picture drawn
    // with a palette of the wrong size, or without a map, is of no use.
    if (options.paletteFile) {
        struct stat info;
        if (::stat(options.paletteFile->c_str(), &info) == 0 && info.st_size != kPaletteFileBytes)
            throw UsageError("palette file " + quoted(*options.paletteFile) + " is not a palette: it holds " +
                             std::to_string(info.st_size) + " bytes, a palette " +
                             std::to_string(kPaletteFileBytes));
    }
    if (options.mapFile) {
        std::vector<uint8_t> scratch(400 * 400);
        if (DrawCoastlineFile(*options.mapFile, RowTable(scratch.data(), 400, 400)) == 0)
            throw UsageError("map file " + quoted(*options.mapFile) +
                             " holds no map point (from its line 2001 on, two numbers a line)");
    }

    if (!options.output.empty())
        checkOutput(options.output, "output");
    if (!options.nmea)
        return;
    if (!options.nmea->file.empty()) {
        checkOutput(options.nmea->file, "NMEA output");
        // One file cannot hold both: the one written last would win.
        if (outputPath(options.output) == outputPath(options.nmea->file))
            throw UsageError("--nmea and --output name the same file " + quoted(options.nmea->file));
        return;
    }
    try {
        // The host is looked up once here, so that a name that is not found
        // is refused before anything runs.
        const UdpSender probe(UdpTarget{options.nmea->host, options.nmea->port});
    } catch (const std::runtime_error& error) {
        throw UsageError("--nmea " + quoted(options.nmea->given) + ": " + error.what());
    }
}

std::string installedDataFile(const std::string& exe, const std::string& name)
{
    const std::string bindir = TARNSCOPE_INSTALL_BINDIR, datadir = TARNSCOPE_INSTALL_DATADIR;
    if (bindir.empty() || bindir[0] == '/' || datadir.empty() || datadir[0] == '/')
        return {};
    const size_t slash = exe.find_last_of('/');
    if (slash == std::string::npos)
        return {};
    const std::string folder = exe.substr(0, slash);
    const std::string suffix = "/" + bindir;
    if (folder.size() < suffix.size() || folder.compare(folder.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    const std::string prefix = folder.substr(0, folder.size() - suffix.size());
    const std::string file = prefix + "/" + datadir + "/tarnscope/" + name;
    struct stat info;
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return file;
}

std::string buildTreeDataFile(const std::string& exe, const std::string& name)
{
    const std::string build = TARNSCOPE_BUILD_DIR, data = TARNSCOPE_SOURCE_DATA_DIR;
    if (build.empty() || data.empty() || exe.compare(0, build.size() + 1, build + "/") != 0)
        return {};
    const std::string file = data + "/" + name;
    struct stat info;
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    return file;
}

void chooseDataFiles(Options& options, const std::string& exe)
{
    const struct {
        std::optional<std::string>& file;
        const char* name;
    } defaults[] = {{options.mapFile, "e0.mp1"}, {options.paletteFile, "fade2.pal"}};
    for (const auto& d : defaults) {
        if (d.file)
            continue;
        struct stat info;
        // A file in the working directory wins, whatever it is; the window
        // then reads it as designed.
        if (::lstat(d.name, &info) == 0)
            continue;
        std::string found = installedDataFile(exe, d.name);
        if (found.empty())
            found = buildTreeDataFile(exe, d.name);
        if (!found.empty())
            d.file = found;
    }
}

std::string missingPalette(const Options& options)
{
    const std::string name = options.paletteFile ? *options.paletteFile : "fade2.pal";
    return unreadable(name).empty() ? std::string() : name;
}

std::string helpText()
{
    Parser p;
    // Without an application object Qt does not know the program's name.
    return p.parser.helpText().replace("<executable_name>", "tarnscope").toStdString();
}

std::string versionText() { return "tarnscope " TARNSCOPE_VERSION "\n"; }

void applyLiveFeed(const LiveSettings& live, const std::string& file, Options& options)
{
    if (live.gpsd.empty() && !live.ownShipFromFeed)
        return;
    if (options.mode != RunMode::Window) {
        if (!live.gpsd.empty() || (live.ownShipFromFeed && !options.replayFile))
            std::fprintf(stderr,
                         "tarnscope: warning: %s: [live] takes gpsd in the window only; this picture shows the "
                         "scenario%s\n",
                         file.c_str(), options.replayFile ? " and the log" : " alone");
        return;
    }
    if (options.gpsd || options.replayFile)
        return;
    std::string why;
    const std::optional<GpsdAddress> address = ParseGpsdAddress(live.gpsd, &why);
    if (!address)
        throw ScenarioError(file + ": [live] gpsd \"" + live.gpsd + "\": " + why);
    options.gpsd = Options::GpsdSource{live.gpsd, address->host, address->port};
}
