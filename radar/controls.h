// The operator's three knobs, gain, sea and rain, as what the beam's reveal
// needs: a brightness threshold for every squared distance from the centre,
// and the fast time constant's margin.
//
// Echo strength is the brightness (low 5 bits) of the echo page: the coast is
// drawn at 24, ships at 31, sea returns from 3, rain from 2 and receiver
// noise at 2 to 10 upward with their strength. A pixel shows when its
// brightness reaches the threshold; brightness 0 is the empty screen.
#pragma once

#include <cstdint>
#include <vector>

struct OperatorControls {
    int gain = 50;  // 0 .. 100
    int sea = 0;    // 0 .. 100, sensitivity time control
    int rain = 0;   // 0 .. 100, fast time constant
    bool operator==(const OperatorControls&) const = default;
};

// Entries of a threshold table: squared distances 0 .. 200 * 200.
constexpr int32_t kThresholdEntries = 40001;

// The gain's threshold: 1 from 50 up, so that at the default every echo
// drawn shows; below 50 it rises a step for every 50/31 of gain, to 32 at 0,
// where nothing shows. Weak echoes go first: receiver noise (2..10) is gone
// below gain 35, a ship (31) only at 0.
int32_t GainThreshold(int gain);

// Above the default, gain brings up the receiver's own noise: faint specks
// (brightness 1) over this share of the display, 0 at 50 or less, up to 3 %
// at 100. Drawn with the clutter, so a gain of 50 adds nothing to the page.
double FaintNoiseShare(int gain);

// The sea control, sensitivity time control: an addition to the threshold
// that is largest at the centre and falls linearly to nothing at reach
// pixels out, up to 30 steps at 100; it never lifts the threshold above 31
// by itself, so a ship's echo (31) shows through it. The reach is set from
// the sea the radar works in: half as far again as its sea returns reach.
int32_t SeaAddition(int sea, double distancePixels, double reachPixels);
constexpr double kSeaReachPerExtent = 1.5;

// The rain control's margin for the fast time constant: 0 (off) at 0, then
// 1 + rain * 10 / 100, rounded down, up to 11 at 100: a pixel must be that
// much brighter than the mean of the three pixels inward of it. Rain is drawn
// at brightness 20 at most, so a ship (31) inside the densest rain keeps its
// leading edge at any setting, while a rain speckle needs a near-empty path
// inward and most of its strength to pass.
int32_t RainMargin(int rain);

// Fills table (resized to kThresholdEntries) for gain and sea: entry d2 is
// the threshold for a pixel at squared distance d2 from the centre.
void FillThresholds(std::vector<uint8_t>& table, const OperatorControls& controls,
                    double seaReachPixels);

// A control's value after a step of delta, kept within 0 .. 100.
int StepControl(int value, int delta);
