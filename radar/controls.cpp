#include "controls.h"

#include <algorithm>
#include <cmath>

int32_t GainThreshold(int gain)
{
    gain = std::clamp(gain, 0, 100);
    if (gain >= 50)
        return 1;
    return 1 + static_cast<int32_t>(std::lround((50 - gain) * 31 / 50.0));
}

double FaintNoiseShare(int gain)
{
    gain = std::clamp(gain, 0, 100);
    return gain <= 50 ? 0.0 : 0.03 * (gain - 50) / 50.0;
}

int32_t SeaAddition(int sea, double distancePixels, double reachPixels)
{
    sea = std::clamp(sea, 0, 100);
    if (sea == 0 || reachPixels <= 0 || distancePixels >= reachPixels)
        return 0;
    return static_cast<int32_t>(std::ceil(sea / 100.0 * 30 * (1 - distancePixels / reachPixels)));
}

int32_t RainMargin(int rain)
{
    rain = std::clamp(rain, 0, 100);
    return rain == 0 ? 0 : 1 + rain * 10 / 100;
}

void FillThresholds(std::vector<uint8_t>& table, const OperatorControls& controls,
                    double seaReachPixels)
{
    table.resize(kThresholdEntries);
    const int32_t base = GainThreshold(controls.gain);
    for (int32_t d2 = 0; d2 < kThresholdEntries; ++d2) {
        const int32_t add = SeaAddition(controls.sea, std::sqrt(double(d2)), seaReachPixels);
        const int32_t t = add == 0 ? base : std::max(base, std::min(31, base + add));
        table[static_cast<size_t>(d2)] = static_cast<uint8_t>(t);
    }
}

int StepControl(int value, int delta) { return std::clamp(value + delta, 0, 100); }
