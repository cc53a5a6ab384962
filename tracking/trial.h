// The trial manoeuvre: the CPA and TCPA each track would have were own ship
// to hold its present course and speed for a delay, then turn onto a trial
// course at a trial speed and sail on. It asks, and orders nothing: own
// ship's helm never hears of it.
//
// Frame and units: those of cpa.h and tracker.h (metres east and north in the
// local flat frame, times in seconds from own ship's state, courses true in
// degrees, speeds in knots, CPA in nautical miles and TCPA in minutes).
//
// Own ship's path: straight on at its present course and speed for the
// delay; then at the trial speed, taken up at once, it turns the short way
// round (a reversal to starboard, as the helm turns) at its rate of turn, on
// a circle of radius speed / rate, and from the trial course on it goes
// straight. Below steerage way the rate falls with the speed as the helm's
// does (helm.h), so the circle is that of the steerage speed. The target
// goes straight on at its velocity.
//
// CPA: the least distance from now on, and the time to it. When the range
// only opens from now on, the CPA is the past one of the first leg's relative
// motion and the TCPA negative, as ComputeCpa gives for a steady course: so
// with no delay and a turn at once (an infinite rate) the result is
// ComputeCpa's for the trial course and speed. Exact for straight legs; on
// the arc the least distance is found to within a millimetre.
#pragma once

#include "cpa.h"
#include "tracker.h"

#include <span>
#include <vector>

constexpr double kMaxTrialDelayMin = 10;

struct TrialOrder {
    double courseDeg = 0;   // true
    double speedKn = 0;     // not negative
    double delayS = 0;      // straight on at the present course and speed first; not negative
    double rateOfTurnDegMin = 30;  // positive; infinity: the turn at once
    double steerageKn = 0;  // below it the rate falls with the speed; 0: the full rate at any speed
};

// A target now at targetPositionM moving at targetVelocityMs, own ship as
// own says (its seconds are now).
CpaTcpa TrialCpa(const OwnShipState& own, const TrialOrder& trial, EastNorth targetPositionM,
                 EastNorth targetVelocityMs);

// Every track that is not lost, carried to own ship's time, with whether the
// trial's CPA/TCPA would be dangerous (CPA below cpaLimitNm, TCPA above 0 and
// below tcpaLimitMin).
std::vector<TrialResult> TrialResults(const OwnShipState& own, const TrialOrder& trial,
                                      std::span<const TrackReport> tracks, double cpaLimitNm, double tcpaLimitMin);
