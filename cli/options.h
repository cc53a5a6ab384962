// The command line: what the user asked for, and the checks that refuse bad
// input before anything is started or written.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct LiveSettings;

// Bad input on the command line; its message is the one line the user sees.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class RunMode { Window, Render, Record, Help, Version };
enum class OutputFormat { None, Png, Jpeg, Gif };

// Documented limits of the tick counts.
constexpr int kMaxRenderTicks = 1000000;
constexpr int kMinRecordTicks = 2;  // a GIF frame lasts at least 2 ticks
constexpr int kMaxRecordTicks = 6000;
constexpr int kMaxSkipTicks = 1000000;
// One whole sweep, so that a recording starts from the steady state.
constexpr int kDefaultSkipTicks = 181;

struct Options {
    RunMode mode = RunMode::Window;
    std::optional<std::string> mapFile;
    std::optional<std::string> paletteFile;
    std::optional<std::string> scenarioFile;
    int ticks = 0;  // --render or --record
    int skip = kDefaultSkipTicks;
    std::string output;
    OutputFormat format = OutputFormat::None;
    std::optional<double> rangeNm;  // --range: the scenario's scale to start at
    int zoom = 1;                   // --zoom: the window's display, or the --render picture
    // --nmea: where a scenario's NMEA sentences go, a file or udp://HOST:PORT.
    struct NmeaDestination {
        std::string given;  // as typed, for messages
        std::string file;   // empty for UDP
        std::string host;   // for UDP: a name or address, an IPv6 one without brackets
        uint16_t port = 0;
    };
    std::optional<NmeaDestination> nmea;
    // --replay: a recorded NMEA log whose AIS targets the scenario shows, on
    // its simulated clock from the log's first time.
    std::optional<std::string> replayFile;
    // --gpsd: a live feed's AIS targets, from gpsd at host:port (the window only).
    struct GpsdSource {
        std::string given;  // as typed, for messages; empty for the default
        std::string host;   // a name or address, an IPv6 one without brackets
        uint16_t port = 0;
    };
    std::optional<GpsdSource> gpsd;
};

// Parses the arguments after the program name. Throws UsageError for an
// unknown option, a missing or bad value, or options that do not fit together.
Options parseOptions(const std::vector<std::string>& arguments);

// A scenario's [live] feed, for the window where the command line names
// none (--gpsd or --replay): gpsd at its address, the default one when only
// own_ship = "gpsd" asks for a feed. A render or a recording must give the
// same picture every time, so it takes none: said once. Throws
// ScenarioError for an address that is not one.
void applyLiveFeed(const LiveSettings& live, const std::string& file, Options& options);

// Checks what the options name on disk: the map and palette files are plain
// files that can be read, the output folder exists and is writable, and an
// existing output may be replaced (safe_file.h's rule); the same for an
// --nmea file, which must not be the output, and an --nmea host must be
// found (a name is looked up). Throws UsageError.
void checkFiles(const Options& options);

// The installed copy of the data file name ("fade2.pal", "e0.mp1") for a
// program whose executable is exe: PREFIX/<datadir>/tarnscope/name when exe
// lies in PREFIX/<bindir> and that file exists; empty otherwise (a program
// run from its build tree has no installed data).
std::string installedDataFile(const std::string& exe, const std::string& name);

// The shipped data file name for a program run from the folder it was built
// in (exe inside the build tree this program was configured with): the
// source tree's data/name when that file exists; empty otherwise, so that a
// copy of the program elsewhere does not reach into a source tree.
std::string buildTreeDataFile(const std::string& exe, const std::string& name);

// Fills in the map and palette that options do not name: the file of the
// working directory when it is there, else the installed one (exe as above),
// else the build tree's (likewise), else the working directory's name as
// designed (a missing file is left out).
void chooseDataFiles(Options& options, const std::string& exe);

// The palette file that start-up will read cannot be read: the name looked
// for, so that a picture is not written black without a word; empty when the
// palette is there.
std::string missingPalette(const Options& options);

// The text of --help and --version.
std::string helpText();
std::string versionText();
