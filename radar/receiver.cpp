#include "receiver.h"

#include "radar_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace radar {

double GainThresholdDb(int gain)
{
    gain = std::clamp(gain, 0, 100);
    return gain <= 50 ? thresholdDb() + 0.8 * (50 - gain) : thresholdDb() - 0.25 * (gain - 50);
}

double StcDb(int sea, double rangeM, double reachM)
{
    sea = std::clamp(sea, 0, 100);
    if (sea == 0 || !(reachM > 0) || rangeM >= reachM)
        return 0;
    const double full = rangeM > 0 ? std::min(kMaxStcDb, 40.0 * std::log10(reachM / rangeM)) : kMaxStcDb;
    return sea / 100.0 * full;
}

Receiver::Receiver() { configure({}, 1, 0); }

void Receiver::configure(const OperatorControls& controls, double cellM, double stcReachM)
{
    controls_ = controls;
    thresholdDb_ = GainThresholdDb(controls.gain);
    for (int k = 0; k < kReceiverCells; ++k) {
        const double stc = StcDb(controls.sea, (k + 0.5) * cellM, stcReachM);
        stc_[static_cast<size_t>(k)] = static_cast<float>(stc);
        // Painted from T + STC up; with the rain control a cell counts in the
        // means from STC up.
        const double leastDb = controls.rain > 0 ? std::min(thresholdDb_ + stc, stc) : thresholdDb_ + stc;
        least_[static_cast<size_t>(k)] = std::pow(10.0, leastDb / 10.0);
        cutoff_[static_cast<size_t>(k)] = std::exp(-least_[static_cast<size_t>(k)]);
    }
}

void Receiver::process(const float* videoDb, uint8_t* brightness) const
{
    const double share = std::clamp(controls_.rain, 0, 100) / 100.0;
    const double t0 = radar::thresholdDb();
    std::array<float, kFtcCells> inward{};  // max(y, 0) of the last cells, a ring
    double sum = 0;
    for (int k = 0; k < kReceiverCells; ++k) {
        const double x = videoDb[k];
        const double y = x - stc_[static_cast<size_t>(k)];
        double z = y;
        if (share > 0) {
            z -= share * sum / kFtcCells;
            const size_t slot = static_cast<size_t>(k % kFtcCells);
            const float kept = static_cast<float>(std::max(y, 0.0));
            sum += kept - inward[slot];
            inward[slot] = kept;
        }
        brightness[k] = z >= thresholdDb_ ? static_cast<uint8_t>(radar::brightness(z - thresholdDb_ + t0)) : 0;
    }
}

}  // namespace radar
