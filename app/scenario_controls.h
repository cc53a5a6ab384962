// The operator's side of a scenario in the window: the status line under the
// display, the pointer's readout, the markers set with the mouse, the keys
// for range scale, gain, sea and rain, and the zoom. The designed window
// without a scenario has none of them.
#pragma once

#include "readout.h"

class TStatusBar;

// Height of the status line; the window grows by it.
constexpr int kStatusHeight = 62;
constexpr int kMaxZoom = 3;

// Adds the status line and the mouse and key handlers to the window, at
// zoom 1. Called by StartScenario.
void AttachScenarioControls();

// Shows the display at zoom times its size (1 to 3, pixel for pixel); the
// window grows to fit, the button and the status line move down with the
// display's lower edge.
void SetScenarioZoom(int zoom);
int ScenarioZoom();

// Takes the markers off the display page, so the sweep works on the page
// as it would without them.
void HideMarkers();
// Draws the markers over the display page, shows the page and brings the
// status line up to date.
void ShowScenarioFrame();

// What the window holds, for its tests.
TStatusBar* ScenarioStatusBar();
const Markers& ScenarioMarkers();
const MarkerOverlay& ScenarioMarkerOverlay();
