// --render and --record: the simulation without a window or a display.
#pragma once

#include "options.h"

// Starts the program as the window would, on Qt's offscreen platform and
// without showing the window, runs the sweep's tick handler and writes the
// output file. Throws Exception when the output can't be written.
void runHeadless(const Options& options);
