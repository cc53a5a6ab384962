// --replay and --gpsd: the AIS targets of a recorded log or of gpsd's live
// feed, drawn over the running scenario's display after each frame, where
// the scenario's projection puts them.
//
// A log plays on the scenario's simulated clock: simulated second s shows
// the log as it stood at its first time + s, so a render of it is the same
// picture every time. gpsd's feed plays on the wall clock, polled on each
// frame shown. A target is drawn sleeping; activated (heading line and a
// six-minute vector) when its CPA against own ship is under 2 nm within the
// next 30 minutes; crossed when lost. Own ship is the scenario's, or the
// feed's where gpsd reports one. With [live] own_ship = "gpsd" each new fix
// of the feed (gpsd's or the log's) puts own ship where it says, and the
// display follows it.
#pragma once

#include "options.h"
#include "scenario.h"

#include <memory>

// --gpsd without a scenario: a live display at 6 nm (or --range) with the
// world's coast and no ships of its own, own ship where gpsd's fixes put it
// (the display follows it). Until the first fix comes it stands at 0 N 0 E,
// in open sea.
Scenario LiveGpsdScenario();

class AisFeed {
public:
    static constexpr double kVectorMinutes = 6;
    static constexpr double kActivateCpaNm = 2;
    static constexpr double kActivateTcpaMin = 30;

    // Does nothing without --replay or --gpsd; call once the scenario has
    // started. Throws Exception, one line, when the log cannot be read.
    explicit AisFeed(const Options& options);
    // Takes the symbols off the page and the frame overlay away.
    ~AisFeed();
    AisFeed(const AisFeed&) = delete;
    AisFeed& operator=(const AisFeed&) = delete;

    // One line on what the log held that was not shown, for the end of a
    // run; empty when nothing was refused.
    std::string summary() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
