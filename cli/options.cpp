#include "options.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef TARNSCOPE_VERSION
#define TARNSCOPE_VERSION "0"
#endif

namespace {

const char* const kDescription =
    "Radar display simulator. Without options it opens its window and reads\n"
    "fade2.pal and e0.mp1 from the working directory; --render and --record\n"
    "need no window and no display.\n"
    "\n"
    "Exit codes: 0 done, 1 the output could not be written, 2 bad input\n"
    "(nothing is written then). Output files appear only when complete.";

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
        "With --scenario: start at a range scale of NM nautical miles (0.25 to 96) "
        "instead of the scenario's own.",
        "NM"};
    QCommandLineOption zoom{
        "zoom",
        "With --scenario: show the display at 1, 2 or 3 times its size, pixel for pixel; "
        "with --render the picture is written at that size.",
        "N"};

    Parser()
    {
        QCoreApplication::setApplicationName("tarnscope");
        QCoreApplication::setApplicationVersion(TARNSCOPE_VERSION);
        parser.setApplicationDescription(kDescription);
        parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
        // "-render" is a mistyped long option, not six short ones.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        for (const QCommandLineOption* o : {&help, &version, &map, &palette, &render, &record,
                                            &skip, &output, &scenario, &range, &zoom})
            parser.addOption(*o);
    }
};

std::string quoted(const std::string& text) { return "'" + text + "'"; }

// A tick count: digits only, within [low, high].
int tickCount(const QString& option, const QString& value, int low, int high)
{
    const std::string text = value.toStdString();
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
    const std::string text = value.toStdString();
    bool ok = false;
    const double nm = value.toDouble(&ok);
    if (!ok || text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        throw UsageError("--range needs a number of nautical miles, not " + quoted(text));
    if (nm < 0.25 || nm > 96)  // a scenario file's limits
        throw UsageError("--range must be between 0.25 and 96 nautical miles, not " + text);
    return nm;
}

bool endsWith(const std::string& name, const char* extension)
{
    return QString::fromStdString(name).endsWith(extension, Qt::CaseInsensitive);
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
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return std::strerror(errno);
    ::close(fd);
    return {};
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments)
{
    Parser p;
    QStringList args{"tarnscope"};
    for (const std::string& a : arguments)
        args << QString::fromLocal8Bit(a.c_str());
    if (!p.parser.parse(args))
        throw UsageError(p.parser.errorText().toStdString());

    Options options;
    if (p.parser.isSet(p.help)) {
        options.mode = RunMode::Help;
        return options;
    }
    if (p.parser.isSet(p.version)) {
        options.mode = RunMode::Version;
        return options;
    }
    if (!p.parser.positionalArguments().isEmpty())
        throw UsageError("unexpected argument " +
                         quoted(p.parser.positionalArguments().first().toStdString()));
    if (p.parser.isSet(p.map))
        options.mapFile = p.parser.value(p.map).toStdString();
    if (p.parser.isSet(p.palette))
        options.paletteFile = p.parser.value(p.palette).toStdString();
    if (p.parser.isSet(p.scenario)) {
        if (options.mapFile)
            throw UsageError("--scenario brings its own coast: it does not go with --map");
        options.scenarioFile = p.parser.value(p.scenario).toStdString();
    }

    if ((p.parser.isSet(p.range) || p.parser.isSet(p.zoom)) && !options.scenarioFile)
        throw UsageError(std::string(p.parser.isSet(p.range) ? "--range" : "--zoom") +
                         " goes only with --scenario");
    if (p.parser.isSet(p.range))
        options.rangeNm = rangeValue(p.parser.value(p.range));
    if (p.parser.isSet(p.zoom)) {
        const QString zoom = p.parser.value(p.zoom);
        if (zoom != "1" && zoom != "2" && zoom != "3")
            throw UsageError("--zoom takes 1, 2 or 3, not " + quoted(zoom.toStdString()));
        options.zoom = zoom.toInt();
    }

    const bool render = p.parser.isSet(p.render), record = p.parser.isSet(p.record);
    if (render && record)
        throw UsageError("--render and --record cannot be used together");
    if (p.parser.isSet(p.skip) && !record)
        throw UsageError("--skip goes only with --record");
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
    options.output = p.parser.value(p.output).toStdString();
    if (options.output.empty())
        throw UsageError("--output needs a file name");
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
                  {options.scenarioFile, "scenario"}};
    for (const auto& input : inputs) {
        if (!input.file)
            continue;
        const std::string why = unreadable(*input.file);
        if (!why.empty())
            throw UsageError("cannot read " + std::string(input.what) + " file " +
                             quoted(*input.file) + ": " + why);
    }

    if (options.output.empty())
        return;
    const size_t slash = options.output.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : options.output.substr(0, slash);
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0)
        throw UsageError("output folder " + quoted(folder) + ": " + std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        throw UsageError("output folder " + quoted(folder) + " is not a folder");
    // The output is written beside its final name and then renamed, so the
    // folder itself must take new files; trying is the only sure test.
    std::string probe = folder + "/.tarnscope-XXXXXX";
    const int fd = ::mkstemp(probe.data());
    if (fd < 0)
        throw UsageError("output folder " + quoted(folder) + " is not writable: " +
                         std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
    // Only a plain file that could be written in place is replaced.
    if (::stat(options.output.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            throw UsageError("output " + quoted(options.output) + " is not a plain file");
        if (::faccessat(AT_FDCWD, options.output.c_str(), W_OK, AT_EACCESS) != 0)
            throw UsageError("output " + quoted(options.output) + " is write-protected");
    }
}

std::string helpText()
{
    Parser p;
    // Without an application object Qt does not know the program's name.
    return p.parser.helpText().replace("<executable_name>", "tarnscope").toStdString();
}

std::string versionText() { return "tarnscope " TARNSCOPE_VERSION "\n"; }
