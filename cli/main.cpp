#include "headless.h"
#include "mainform.h"
#include "options.h"
#include "scenario_controls.h"
#include "scenario_view.h"
#include "scene.h"
#include "simulation.h"

#include <cstdio>
#include <memory>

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

int fail(const char* message, int code)
{
    std::fprintf(stderr, "tarnscope: %s\n", message);
    return code;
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
        std::fputs(helpText().c_str(), stdout);
        return 0;
    case RunMode::Version:
        std::fputs(versionText().c_str(), stdout);
        return 0;
    default:
        break;
    }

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
