// The receiver after the logarithmic detector: the operator's gain, sea and
// rain controls acting on the video of one spoke, cell by cell, before the
// display paints it. The video it takes is each cell's echo plus noise in dB
// over the mean noise (video.h); what it gives is the brightness, 0 or 1..31.
//
// Gain (R1) moves the display threshold, in dB over the mean noise:
//
//     T(gain) = T0 + 0.8 dB * (50 - gain)     gain <= 50   (49.6 dB at 0)
//             = T0 - 0.25 dB * (gain - 50)    gain > 50    (-2.9 dB at 100)
//
// with T0 = 9.64 dB, the false-alarm threshold of radar_model.h (Pfa 1e-4):
// at 50 noise alone paints one cell in 10,000; at 100 it paints
// exp(-10^(-0.29)) = 59 % of the cells, a speckle over the whole display; at
// 0 only echoes 50 dB over the noise (land, large ships near) stay.
//
// Sea, the sensitivity time control (R2): the receiver's gain is lowered near
// the radar, by the inverse of the radar equation's R^-4, out to a reach:
//
//     STC(R) = sea / 100 * min(60, 40 log10(reach / R)) dB     R < reach
//            = 0                                                beyond
//
// The reach is 1.5 times the range at which the sea's returns at its state
// sink to the mean noise upwind (video.h, seaReachM), at least 0.5 nm, so it
// follows the sea the radar works in. The STC lowers noise and echo alike: a
// cell's dB over the noise becomes x - STC(R).
//
// Rain, the fast time constant (R3): the video is differentiated along the
// range, each cell's value less a share of the mean of the kFtcCells cells
// inward of it (each counted from 0 dB up; cells before the spoke's start
// count 0):
//
//     z_k = y_k - rain / 100 * mean_{j=1..6} max(y_{k-j}, 0)
//
// A return as long as the mean (rain, sea, the inside of land) sinks by its
// own strength, while a return that rises over what lies inward of it (the
// leading edge of a ship, of land) keeps its rise.
//
// The display paints a cell when z_k >= T(gain), at
// brightness(z_k - T(gain) + T0) of radar_model.h (5): 1 at the threshold, up
// to 31 at 45 dB over it.
#pragma once

#include "controls.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace radar {

// Cells of a spoke the receiver works on (video.h's kCellsPerSpoke).
inline constexpr int kReceiverCells = 512;
// How many cells inward the fast time constant averages.
inline constexpr int kFtcCells = 6;
// The sensitivity time control's largest lowering at sea 100, dB.
inline constexpr double kMaxStcDb = 60;

// (R1), dB over the mean noise.
double GainThresholdDb(int gain);
// (R2), dB, for a cell at rangeM.
double StcDb(int sea, double rangeM, double reachM);

class Receiver {
public:
    Receiver();
    // The controls, the range covered by one cell (m) and the STC's reach (m).
    void configure(const OperatorControls& controls, double cellM, double stcReachM);
    const OperatorControls& controls() const { return controls_; }
    double thresholdDb() const { return thresholdDb_; }
    double stcDb(int cell) const { return stc_[static_cast<size_t>(cell)]; }
    // The least power (over the mean noise, linear) that can change what the
    // receiver makes of cell `cell`: a cell of less is as good as empty.
    double leastPower(int cell) const { return least_[static_cast<size_t>(cell)]; }
    // exp(-leastPower): a cell of noise alone drawn from u above this is empty.
    double noiseCutoff(int cell) const { return cutoff_[static_cast<size_t>(cell)]; }
    // The brightness, 0 or 1..31, of every cell of a spoke from its video,
    // dB over the mean noise (-infinity: nothing at all).
    void process(const float* videoDb, uint8_t* brightness) const;

private:
    OperatorControls controls_;
    double thresholdDb_ = 0;
    std::array<float, kReceiverCells> stc_{};
    std::array<double, kReceiverCells> least_{};
    std::array<double, kReceiverCells> cutoff_{};
};

}  // namespace radar
