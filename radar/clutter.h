// Sea clutter, rain and receiver noise: weak returns drawn into the echo page
// in a class of their own, renewed with every turn of the beam (or sweep of
// the ring), as real returns change from one look to the next. They are a
// pure function of the scenario's seed, the turn and the simulated time, and
// they only ever take empty pixels, so coast and ships are never damaged.
#pragma once

#include "projection.h"
#include "scenario.h"

#include <cstdint>
#include <vector>

class RowTable;

class Clutter {
public:
    Clutter(const Scenario& scenario, const Projection& projection);

    // False when the scenario has no sea clutter, rain or noise at all.
    bool active() const { return active_; }
    // Takes the specks of the last turn away and draws those of this turn,
    // with the rain cells where they have drifted by simulated time seconds.
    void renew(const RowTable& echo, uint64_t turn, double seconds);
    // Takes the specks drawn last away.
    void forget(const RowTable& echo);

    // The share of the display that the receiver's faint noise covers from
    // the next renewal on (FaintNoiseShare of the gain); 0 draws none.
    void setFaintNoise(double share) { faintShare_ = share; }

    // Where rain cell i's centre is at simulated time seconds.
    GeoPoint rainCentre(size_t cell, double seconds) const;

private:
    void put(const RowTable& echo, int32_t x, int32_t y, int32_t brightness);

    const Scenario& scenario_;
    const Projection& projection_;  // the scene's, which follows its view
    bool active_;
    std::vector<uint32_t> drawn_;  // x | y << 16 of every speck drawn last
    double faintShare_ = 0;
};
