#include "ais_feed.h"
#include "headless.h"
#include "mainform.h"
#include "nmea_output.h"
#include "options.h"
#include "projection.h"
#include "scenario_controls.h"
#include "scenario_view.h"
#include "scene.h"
#include "simulation.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>
#include <QtGlobal>

#include <csignal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Qt's own lines while it connects to the display: a server that is named
// but not there (a stale DISPLAY) makes Qt print several lines and abort.
// We say it in one line and end as when no display is set at all.
void displayStartupMessages(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type != QtFatalMsg)
        return;  // the notes before the fatal one say the same thing at length
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::string where = wayland && *wayland ? std::string("WAYLAND_DISPLAY=") + wayland
                        : display && *display ? std::string("DISPLAY=") + display
                                              : std::string("the display");
    std::fprintf(stderr, "tarnscope: cannot open the window on %s: no display server answers there\n",
                 where.c_str());
    std::fflush(stderr);
    ::_exit(1);
}

// Ctrl-C and SIGTERM close the window as File > Exit does, so that what it
// writes on closing (the NMEA log) is written whole: the handler only wakes
// the event loop through a pipe.
int stopPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &byte, 1);
    errno = saved;
}

void closeOnStopSignals()
{
    if (::pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(stopPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [] {
        char byte;
        while (::read(stopPipe[0], &byte, 1) > 0) {
        }
        if (TForm* form = Application->MainForm())
            form->Close();
        // A modal box open (the snapshot's) ends too.
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

// Once the window is closed, a second Ctrl-C ends the program at once.
void defaultStopSignals()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

// The designed start-up: the window, until it is closed.
int runWindow(int& argc, char** argv, std::unique_ptr<Scene> scene, const Options& options)
{
    try {
        Application->SetTitle("Tarnscope");
        const QtMessageHandler previous = qInstallMessageHandler(displayStartupMessages);
        TApplication::PaintInSmallParts();
        Application->Initialize(argc, argv);
        qInstallMessageHandler(previous);
        closeOnStopSignals();
        Application->CreateForm(Form1);
        if (scene) {
            StartScenario(std::move(scene));
            SetScenarioZoom(options.zoom);
        }
        // --replay, --gpsd: the AIS targets over the scenario's display.
        AisFeed ais(options);
        // --nmea: the sentences due by each frame shown; a file is written
        // when the window closes.
        NmeaOutput nmea(options);
        nmea.keepPartial();
        bool nmeaStopped = false;
        const int sender = AddScenarioFrameOverlay({[&](const RowTable&) {
                                                        if (nmeaStopped)
                                                            return;
                                                        try {
                                                            nmea.sendDue();
                                                        } catch (const std::exception& error) {
                                                            nmeaStopped = true;
                                                            std::fprintf(stderr, "tarnscope: %s\n", error.what());
                                                        }
                                                    },
                                                    {}});
        Application->Run();
        defaultStopSignals();
        RemoveScenarioFrameOverlay(sender);
        if (!nmeaStopped) {
            try {
                nmea.finish();
            } catch (const std::exception& error) {
                std::fprintf(stderr, "tarnscope: %s\n", error.what());
                return 1;
            }
        }
    } catch (const std::exception& error) {
        Application->ShowException(error);
    } catch (...) {
        Application->ShowException(Exception("Unknown error"));
    }
    return 0;
}

int fail(const std::string& message, int code)
{
    std::fprintf(stderr, "tarnscope: %s\n", message.c_str());
    return code;
}

// The help or version text; a text that did not reach its reader (a full
// disk, a closed pipe) is a failure like any other output.
int print(const std::string& text)
{
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0)
        return fail("cannot write to standard output", 1);
    return 0;
}

bool hasDisplay()
{
    // A platform chosen by hand (offscreen, a VNC server...) is the user's call.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

// A map of the user's own that draws nothing where the radar looks is most
// likely the wrong file, or one written latitude first: say so once.
void warnIfCoastOutOfReach(const Scenario& scenario, const std::vector<GeoLine>& coast)
{
    if (scenario.coast.kind != CoastKind::GeoJson)
        return;
    const Projection view({scenario.radar.latitude, scenario.radar.longitude}, scenario.radar.rangeNm);
    // The display's corners are the farthest it shows.
    const double reachNm = scenario.radar.rangeNm * 1.4143;
    for (const GeoLine& line : coast)
        for (const GeoPoint& point : line)
            if (view.rangeBearing(point).rangeNm <= reachNm)
                return;
    std::fprintf(stderr,
                 "tarnscope: warning: no point of the map %s lies within %.3g nm of the radar "
                 "(is it another place, or latitude written first?)\n",
                 scenario.coast.file.c_str(), reachNm);
}

// The program's own executable, to find the data installed beside it.
std::string ownExecutable()
{
    char path[4096];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path)
        return {};
    return std::string(path, static_cast<size_t>(length));
}

}  // namespace

int main(int argc, char* argv[])
{
    Options options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
        checkFiles(options);
    } catch (const UsageError& error) {
        return fail(error.what(), 2);
    }

    switch (options.mode) {
    case RunMode::Help:
        return print(helpText());
    case RunMode::Version:
        return print(versionText());
    default:
        break;
    }

    chooseDataFiles(options, ownExecutable());
    // Without a palette every colour is black: a picture written then would
    // pretend to be one.
    const std::string noPalette = missingPalette(options);
    if (!noPalette.empty()) {
        const std::string message = "cannot find the palette " + noPalette +
                                    " (not in the working folder, nor installed with the program)";
        if (options.mode != RunMode::Window)
            return fail(message, 1);
        std::fprintf(stderr, "tarnscope: %s: the display stays black\n", message.c_str());
        MissingPaletteFile = noPalette;
    }
    if (options.paletteFile)
        PaletteFileName = *options.paletteFile;
    if (options.mapFile)
        MapFileName = *options.mapFile;

    // A scenario is read whole, its coast included, before any window opens:
    // bad input ends the program here with nothing shown or written.
    std::unique_ptr<Scene> scene;
    if (options.scenarioFile || options.gpsd) {
        try {
            Scenario scenario =
                options.scenarioFile ? ReadScenarioFile(*options.scenarioFile) : LiveGpsdScenario();
            // The file's rings hold at the file's own range; at another one
            // (and where the file gives none) they pair with the range as on
            // a marine radar. Rings switched off stay off.
            if (options.rangeNm && *options.rangeNm != scenario.radar.rangeNm) {
                scenario.radar.rangeNm = *options.rangeNm;
                if (!(scenario.radar.ringsGiven && scenario.radar.ringsNm == 0))
                    scenario.radar.ringsGiven = false;
            }
            if (!scenario.radar.ringsGiven)
                scenario.radar.ringsNm = StandardRingsNm(scenario.radar.rangeNm);
            if (options.scenarioFile)
                applyLiveFeed(scenario.live, *options.scenarioFile, options);
            // The window sends its sentences on the real clock: the UTC of
            // the start is now (a render keeps the scenario's).
            if (options.mode == RunMode::Window && options.nmea)
                scenario.startTime = static_cast<int64_t>(std::time(nullptr));
            warnIfCoastOutOfReach(scenario, LoadCoast(scenario));
            scene = std::make_unique<Scene>(scenario);
        } catch (const ScenarioError& error) {
            return fail(error.what(), 2);
        }
        // The designed map is not drawn under a scenario's world.
        MapFileName.clear();
    }

    if (options.mode == RunMode::Window) {
        // Qt would abort with a message of its own.
        if (!hasDisplay())
            return fail("no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY "
                        "is set); --render and --record need none",
                        1);
        // Qt sees no argument of ours.
        int qtArgc = 1;
        return runWindow(qtArgc, argv, std::move(scene), options);
    }
    try {
        runHeadless(options, std::move(scene));
    } catch (const std::exception& error) {
        return fail(error.what(), 1);
    }
    return 0;
}
