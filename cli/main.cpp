#include "headless.h"
#include "mainform.h"
#include "options.h"
#include "scenario_controls.h"
#include "scenario_view.h"
#include "scene.h"
#include "simulation.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

// The designed start-up: the window, until it is closed.
int runWindow(int& argc, char** argv, std::unique_ptr<Scene> scene, int zoom)
{
    try {
        Application->SetTitle("Tarnscope");
        Application->Initialize(argc, argv);
        Application->CreateForm(Form1);
        if (scene) {
            StartScenario(std::move(scene));
            SetScenarioZoom(zoom);
        }
        Application->Run();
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
    if (options.paletteFile)
        PaletteFileName = *options.paletteFile;
    if (options.mapFile)
        MapFileName = *options.mapFile;

    // A scenario is read whole, its coast included, before any window opens:
    // bad input ends the program here with nothing shown or written.
    std::unique_ptr<Scene> scene;
    if (options.scenarioFile) {
        try {
            Scenario scenario = ReadScenarioFile(*options.scenarioFile);
            if (options.rangeNm) {
                scenario.radar.rangeNm = *options.rangeNm;
                if (!scenario.radar.ringsGiven)
                    scenario.radar.ringsNm = *options.rangeNm / 4;
            }
            std::vector<GeoLine> coast = LoadCoast(scenario);
            scene = std::make_unique<Scene>(scenario, std::move(coast));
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
        return runWindow(qtArgc, argv, std::move(scene), options.zoom);
    }
    try {
        runHeadless(options, std::move(scene));
    } catch (const std::exception& error) {
        return fail(error.what(), 1);
    }
    return 0;
}
