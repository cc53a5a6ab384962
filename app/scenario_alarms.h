// The tracker's alarms on the display: the alarm line ("ALARM CPA/TCPA 2,
// LOST 3", as the title has it) at the display's top-left corner, in the
// colour of the symbols' class, flashing once a second until `k`
// acknowledges what it says; each new alarm rings the desktop's bell once,
// unless the scenario's [display] bell is false.
#pragma once

#include <string>

class TLabel;

// Called by AttachScenarioControls, after the tracker is attached.
void AttachScenarioAlarms();
// Brings the line up to date with the tracker: called with each frame shown
// and after each key of the tracker's.
void UpdateScenarioAlarms();

// What the window holds, for its tests: the line (shown or in its dark
// half-second), and how often the bell has rung.
const TLabel* ScenarioAlarmLine();
bool ScenarioAlarmStanding();
int ScenarioBellRings();
