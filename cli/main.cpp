#include "headless.h"
#include "mainform.h"
#include "options.h"
#include "simulation.h"

#include <cstdio>

namespace {

// The designed start-up: the window, until it is closed.
int runWindow(int& argc, char** argv)
{
    try {
        Application->SetTitle("Tarnscope");
        Application->Initialize(argc, argv);
        Application->CreateForm(Form1);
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

    if (options.mode == RunMode::Window) {
        // Qt sees no argument of ours.
        int qtArgc = 1;
        return runWindow(qtArgc, argv);
    }
    try {
        runHeadless(options);
    } catch (const std::exception& error) {
        return fail(error.what(), 1);
    }
    return 0;
}
