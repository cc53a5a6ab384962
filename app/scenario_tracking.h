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
bool AcquireTrackAt(PointerPixel pixel);     // 'a': the echo under the pointer (TrackingNote says why not)
bool SelectTrackNear(PointerPixel pixel);    // a click: the track within kSelectPixels
bool SelectNextTrack();                      // 'n'
bool AcknowledgeTrackAlarms();               // 'k': every track's
bool CancelSelectedTrack();                  // 'd'
void ToggleTrackVectors();                   // 'v': relative / true
// 'm': on, starting from the course and speed the helm is ordered, with no
// delay; off, and nothing of it is left. The helm never hears of it.
void ToggleTrialManoeuvre();
// While the trial is on: its course by degrees (positive to starboard) and
// its speed by knots (0 .. kMaxOrderSpeedKn), for the arrow keys; its delay
// by minutes (0 .. kMaxTrialDelayMin, in half minutes), for '[' and ']'.
// False, and nothing done, while it is off.
bool SteerTrial(double courseChange, double speedChange);
bool ChangeTrialDelay(double minutes);
constexpr double kSelectPixels = 10;
// How far from the pointer an echo's painted pixels may lie for 'a' to take it.
constexpr int kAcquirePixels = 3;

// What the last 'a' could not do, for the status line: "No echo" (nothing
// painted at the pointer, or nothing there the tracker can take) or "TRACK
// FULL"; empty once it did or another tracking key was pressed.
std::string TrackingNote();
void ClearTrackingNote();
// The trial (TrialText) and the note before the rest of the status line's
// last line.
std::string WithTrackingNote(const std::string& note);
// For the end of a render or record: "N acquisitions refused: track table
// full", or empty when none was.
std::string TrackingRefusedSummary();

int SelectedTrack();  // 0: none
bool TrialManoeuvreOn();
MotionReference TrackVectors();

// The selected track's data block, two lines: ID, range, bearing, true
// course and speed; then CPA and TCPA, and its alarms ("TRIAL" and the
// trial's CPA/TCPA while the trial manoeuvre is on). Empty with nothing to
// say.
std::string TrackDataBlock();
// "TRIAL 060.0° 12.0 kn in 1.5 min" while the trial manoeuvre is on, else
// empty.
std::string TrialText();
// The track whose symbol lies within kSelectPixels of pixel, as the
// readout's target line gives it from the tracker's figures: "Track 3:
// 2.79 nm   000.4°   course 181.3°   11.9 kn"; empty with none there.
std::string TrackReportAt(PointerPixel pixel, const FitName& fitName = {});
// The alarms not yet acknowledged, for the title bar: "ALARM CPA/TCPA 2,
// LOST 3", then "TRACK FULL" while an acquisition was refused for want of
// room and no track has gone since; or empty.
std::string TrackAlarmTitle();
