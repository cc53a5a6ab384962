// The target tracker on the scenario's window (and on --render and --record,
// which tick the same window): the radar's video handed to the tracker
// spoke by spoke, the tracks drawn over each shown frame, the operator's
// selection, acquisition, acknowledgement, vector reference and trial
// manoeuvre, the target data block of the status line and the alarms in the
// window's title.
#pragma once

#include "radar_tracking.h"
#include "readout.h"

#include <optional>
#include <string>

// Starts the tracker on the active scenario (replacing any before) and
// draws its tracks as a frame overlay. Called by AttachScenarioControls.
void AttachScenarioTracking();
// The running scenario's tracker, or nullptr.
ScenarioTracking* ActiveTracking();

// The operator's actions. Each returns whether it changed anything.
bool AcquireTrackAt(PointerPixel pixel);     // 'a': the echo under the pointer
bool SelectTrackNear(PointerPixel pixel);    // a click: the track within kSelectPixels
bool SelectNextTrack();                      // 'n'
bool AcknowledgeTrackAlarms();               // 'k': every track's
bool CancelSelectedTrack();                  // 'd'
void ToggleTrackVectors();                   // 'v': relative / true
void ToggleTrialManoeuvre();                 // 'm'
constexpr double kSelectPixels = 10;

int SelectedTrack();  // 0: none
bool TrialManoeuvreOn();
MotionReference TrackVectors();

// The selected track's data block, two lines: ID, range, bearing, true
// course and speed; then CPA and TCPA, and its alarms ("TRIAL" and the
// trial's CPA/TCPA while the trial manoeuvre is on). Empty with nothing to
// say.
std::string TrackDataBlock();
// The track whose symbol lies within kSelectPixels of pixel, as the
// readout's target line gives it from the tracker's figures: "Track 3:
// 2.79 nm   000.4°   course 181.3°   11.9 kn"; empty with none there.
std::string TrackReportAt(PointerPixel pixel, const FitName& fitName = {});
// The alarms not yet acknowledged, for the title bar: "ALARM CPA/TCPA 2,
// LOST 3", or empty.
std::string TrackAlarmTitle();
