// The operator's side of a scenario in the window: the status line under the
// display, the pointer's readout, the markers set with the mouse, the keys
// for range scale, gain, sea and rain, own ship's helm, and the zoom. The
// designed window without a scenario has none of them.
#pragma once

#include "readout.h"

#include <functional>

class TLabel;
class TStatusBar;

// Height of the status line: seven lines of its text (display/readout.h's
// StatusText) and its frame; the window grows by it.
constexpr int kStatusHeight = 104;
constexpr int kMaxZoom = 3;

// Adds the status line and the mouse and key handlers to the window, at
// zoom 1. Called by StartScenario. Beside the keys the status line's
// readout lists, `p` pauses and resumes the sweep without the snapshot's
// offer. The arrow keys steer own ship: Left and Right the ordered course
// by a degree (with Shift ten), Up and Down the ordered speed by a knot.
// `?` and F1 show every key over the display (scenario_keys.h), and the
// tracker's alarms flash there (scenario_alarms.h).
void AttachScenarioControls();

// Shows the display at zoom times its size (1 to 3, pixel for pixel); the
// window grows to fit, the button and the status line move down with the
// display's lower edge. A zoom whose window would not fit the available
// area of its screen is not taken: the largest below it that fits is, and
// the status line says which zoom was skipped. Zoom 1 is always taken.
void SetScenarioZoom(int zoom);
int ScenarioZoom();

// The client area of the scenario's window at zoom.
int ScenarioClientWidth(int zoom);
int ScenarioClientHeight(int zoom);
// Whether the window at zoom fits an available area of the screen, given
// what its frame and menu bar add to the client area.
bool ZoomFits(int zoom, int availableWidth, int availableHeight, int extraWidth, int extraHeight);

// Something more that each frame shows over the display page, above the
// markers (the AIS targets the command line brings): draw puts it on the
// page just before the page is shown, hide takes it off again, exactly,
// before the page is worked on. Either may be empty.
struct FrameOverlay {
    std::function<void(const RowTable& display)> draw;
    std::function<void(const RowTable& display)> hide;
};
void SetScenarioFrameOverlay(FrameOverlay overlay);
// More overlays beside it (the tracker's tracks), drawn in the order added,
// under the one set above, and taken off in the opposite order. Add returns
// the handle Remove takes.
int AddScenarioFrameOverlay(FrameOverlay overlay);
void RemoveScenarioFrameOverlay(int handle);

// What the readout's target line (the fourth) says with the scenario's
// truth off ([display] truth = "off"), over a target a radar knows of: the
// tracker's track there (the program's own) or what a report source says
// (the AIS feed's target whose symbol is near page pixel p). A report gives one line,
// or empty when it has nothing at p; fitName as for StatusText. Add returns
// the handle Remove takes.
using PointerReport = std::function<std::string(PointerPixel p, const FitName& fitName)>;
int AddScenarioPointerReport(PointerReport report);
void RemoveScenarioPointerReport(int handle);

// A note on an outside source (gpsd's state) on the status line's last line,
// after the zoom's (up to its first "; ": the rest is standard error's);
// empty takes it away.
void SetScenarioFeedNote(std::string note);

// Takes the markers (and the frame overlay) off the display page, so the
// sweep works on the page as it would without them.
void HideMarkers();
// Draws the markers over the display page, shows the page and brings the
// status line up to date.
void ShowScenarioFrame();

// What the window holds, for its tests.
TStatusBar* ScenarioStatusBar();
const Markers& ScenarioMarkers();
const MarkerOverlay& ScenarioMarkerOverlay();
// The key table `?` and F1 show over the display (scenario_keys.h).
const TLabel* ScenarioKeyHelp();
// The presentation: `o` cycles north up, course up and head up, `t` toggles
// relative and true motion, `c` puts own ship at the pointer (again: back to
// the centre), `x` resets true motion; `e` cycles the echo trails off,
// relative and true (display/echo_trails.h).
class Presentation;
const Presentation& ScenarioPresentation();
