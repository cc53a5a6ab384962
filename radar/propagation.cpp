#include "propagation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace radar {

namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
// Heights a complex target's echo is averaged over.
constexpr int kComplexSamples = 16;

}  // namespace

double horizonNm(double antennaHeightM, double targetHeightM)
{
    return 2.23 * (std::sqrt(std::max(antennaHeightM, 0.0)) + std::sqrt(std::max(targetHeightM, 0.0)));
}

double pathDifferenceM(double antennaHeightM, double targetHeightM, double rangeM)
{
    if (!(antennaHeightM > 0) || !(targetHeightM > 0) || !(rangeM > 0))
        return -1;
    if (rangeM / kMetresPerNm >= horizonNm(antennaHeightM, targetHeightM))
        return -1;
    const double a = kEffectiveEarthRadiusM;
    const double h1 = antennaHeightM;
    const double h2 = targetHeightM;
    const double d = rangeM;
    const double p = 2.0 / std::sqrt(3.0) * std::sqrt(a * (h1 + h2) + d * d / 4.0);
    const double cosPhi = std::clamp(2.0 * a * (h1 - h2) * d / (p * p * p), -1.0, 1.0);
    const double phi = std::acos(cosPhi);
    const double d1 = d / 2.0 + p * std::cos((phi + std::numbers::pi) / 3.0);
    const double d2 = d - d1;
    const double h1r = h1 - d1 * d1 / (2.0 * a);
    const double h2r = h2 - d2 * d2 / (2.0 * a);
    if (!(h1r > 0) || !(h2r > 0))
        return -1;
    return 2.0 * h1r * h2r / d;
}

double multipathPowerRatio(Band band, double antennaHeightM, double targetHeightM, double rangeM)
{
    const double delta = pathDifferenceM(antennaHeightM, targetHeightM, rangeM);
    if (!(delta >= 0))
        return 0;
    const double s = std::sin(std::numbers::pi * delta / wavelengthM(band));
    const double f2 = 4.0 * s * s;  // F^2
    return f2 * f2;
}

double multipathDb(Band band, double antennaHeightM, double targetHeightM, double rangeM)
{
    const double f4 = multipathPowerRatio(band, antennaHeightM, targetHeightM, rangeM);
    return f4 > 0 ? 10.0 * std::log10(f4) : kMinusInfinity;
}

double propagationDb(Band band, double antennaHeightM, double targetHeightM, Scatterer scatterer,
                     double rangeM)
{
    if (scatterer == Scatterer::Point)
        return multipathDb(band, antennaHeightM, targetHeightM, rangeM);
    // Midpoints of 16 equal slices of [h/2, h].
    double sum = 0;
    for (int i = 0; i < kComplexSamples; ++i) {
        const double h = targetHeightM * (0.5 + 0.5 * (i + 0.5) / kComplexSamples);
        sum += multipathPowerRatio(band, antennaHeightM, h, rangeM);
    }
    const double mean = sum / kComplexSamples;
    return mean > 0 ? 10.0 * std::log10(mean) : kMinusInfinity;
}

}  // namespace radar
