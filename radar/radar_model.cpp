#include "radar_model.h"

#include "seeded.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

namespace radar {

namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
// Section 6 of the header.
constexpr double kCalibrationXDb = 164.2;
constexpr double kCalibrationSDb = 180.1;
// Formula (5): dB per brightness step, and the top step.
constexpr double kDbPerStep = 1.5;
constexpr int kTopBrightness = 31;
// The land integral (6): pieces of at most this height, and at most this many.
constexpr double kLandPieceM = 8.0;
constexpr int kMaxLandPieces = 64;
// Streams of the generator, so that a target's draw and a cell's noise with
// the same key are independent.
constexpr uint64_t kStreamSwerling = 0x5357'4552'4c49'4e47;  // "SWERLING"
constexpr uint64_t kStreamNoise = 0x004e'4f49'5345'0000;     // "NOISE"


// A uniform number in (0, 1], a pure function of its key; `draw` tells apart
// the numbers one key needs. The id comes last, so that the numbers of many
// ids in one turn (the cells of a spoke) share the rest of the work.
uint64_t prefix(uint64_t seed, uint64_t turn, uint64_t stream, uint64_t draw)
{
    return mix64(mix64(mix64(mix64(seed) ^ stream) ^ turn) ^ draw);
}
double uniformOf(uint64_t prefix, uint64_t id)
{
    return unitOf(mix64(prefix ^ id));
}
double uniform(uint64_t seed, uint64_t id, uint64_t turn, uint64_t stream, uint64_t draw)
{
    return uniformOf(prefix(seed, turn, stream, draw), id);
}

void require(bool ok, const char* what, double value)
{
    if (!ok)
        throw std::invalid_argument(std::string("radar setting out of range: ") + what + " = " +
                                    std::to_string(value));
}

}  // namespace

double defaultBeamwidthDeg(Band band)
{
    return band == Band::X ? 1.2 : 2.0;
}

double defaultPulseUs(double rangeScaleNm)
{
    if (rangeScaleNm <= 1.5)
        return 0.08;
    if (rangeScaleNm <= 6.0)
        return 0.3;
    if (rangeScaleNm <= 24.0)
        return 0.7;
    return 1.2;
}

RadarSettings defaultSettings(Band band, double rangeScaleNm)
{
    return {band, 15.0, defaultBeamwidthDeg(band), defaultPulseUs(rangeScaleNm)};
}

void checkSettings(const RadarSettings& settings)
{
    require(settings.band == Band::X || settings.band == Band::S, "band",
            static_cast<double>(settings.band));
    require(std::isfinite(settings.antennaHeightM) && settings.antennaHeightM > 0, "antenna height (m)",
            settings.antennaHeightM);
    require(settings.beamwidthDeg >= kMinBeamwidthDeg && settings.beamwidthDeg <= kMaxBeamwidthDeg,
            "beamwidth (deg)", settings.beamwidthDeg);
    require(settings.pulseUs >= kMinPulseUs && settings.pulseUs <= kMaxPulseUs, "pulse length (us)",
            settings.pulseUs);
}

double returnExtentM(double pulseUs)
{
    return kSpeedOfLightMPerS * pulseUs * 1e-6 / 2.0;
}

double twoWayPatternDb(double offsetDeg, double beamwidthDeg)
{
    const double t = std::remainder(offsetDeg, 360.0) / beamwidthDeg;
    return -10.0 * std::numbers::log10e * 8.0 * std::numbers::ln2 * t * t;
}

double calibrationDb(Band band)
{
    return band == Band::X ? kCalibrationXDb : kCalibrationSDb;
}

double targetSnrDb(const RadarSettings& settings, double rcsM2, double heightM, Scatterer scatterer,
                   double rangeM, double bearingOffsetDeg, const RainPath& rain)
{
    if (!(rcsM2 > 0) || !(rangeM > 0))
        return kMinusInfinity;
    const double propagation =
        propagationDb(settings.band, settings.antennaHeightM, heightM, scatterer, rangeM);
    if (propagation == kMinusInfinity)
        return kMinusInfinity;
    return calibrationDb(settings.band) + 10.0 * std::log10(rcsM2) - 40.0 * std::log10(rangeM) +
           twoWayPatternDb(bearingOffsetDeg, settings.beamwidthDeg) + propagation -
           rainTwoWayLossDb(settings.band, rain);
}

double swerlingRcsM2(double meanRcsM2, uint64_t seed, uint64_t targetId, uint64_t turn)
{
    return -meanRcsM2 * std::log(uniform(seed, targetId, turn, kStreamSwerling, 0));
}

double thresholdDb()
{
    static const double threshold = 10.0 * std::log10(std::log(1.0 / kFalseAlarmProbability));
    return threshold;
}

double detectionProbability(double meanSnrDb)
{
    const double snr = std::pow(10.0, meanSnrDb / 10.0);  // 0 for -infinity
    return std::pow(kFalseAlarmProbability, 1.0 / (1.0 + snr));
}

EchoDraws echoDraws(uint64_t seed, uint64_t turn)
{
    return {prefix(seed, turn, kStreamNoise, 0), prefix(seed, turn, kStreamNoise, 1)};
}

double echoPower(double scanSnr, const EchoDraws& draws, uint64_t cellKey)
{
    // The echo's amplitude on the real axis: the noise's phase is uniform, so
    // the echo's own phase does not matter. Noise: |n|^2 exponential of mean
    // 1, phase uniform.
    const double signal = std::sqrt(scanSnr);
    const double r = std::sqrt(-std::log(uniformOf(draws.power, cellKey)));
    const double phase = 2.0 * std::numbers::pi * uniformOf(draws.phase, cellKey);
    const double i = signal + r * std::cos(phase);
    const double q = r * std::sin(phase);
    return i * i + q * q;
}

double echoPower(double scanSnr, uint64_t seed, uint64_t cellKey, uint64_t turn)
{
    return echoPower(scanSnr, echoDraws(seed, turn), cellKey);
}

double echoDb(double scanSnrDb, uint64_t seed, uint64_t cellKey, uint64_t turn)
{
    const double power = echoPower(std::pow(10.0, scanSnrDb / 10.0), seed, cellKey, turn);
    return power > 0 ? 10.0 * std::log10(power) : kMinusInfinity;
}

bool painted(double echoDb)
{
    return echoDb >= thresholdDb();
}

int brightness(double echoDb)
{
    if (!painted(echoDb))
        return 0;
    const double steps = std::floor((echoDb - thresholdDb()) / kDbPerStep);
    return 1 + static_cast<int>(std::min(steps, static_cast<double>(kTopBrightness - 1)));
}

double faceRiseInCellM(double slopeDeg, double pulseUs)
{
    if (!(slopeDeg > 0))
        return 0;
    if (slopeDeg >= 90.0)
        return std::numeric_limits<double>::infinity();
    return returnExtentM(pulseUs) * std::tan(slopeDeg * std::numbers::pi / 180.0);
}

double landCellSnrDb(const RadarSettings& settings, double rangeM, double faceLowM, double faceHighM,
                     const RainPath& rain)
{
    const double low = std::max(faceLowM, 0.0);
    if (!(rangeM > 0) || !(faceHighM > low) || !std::isfinite(faceHighM))
        return kMinusInfinity;
    // F^4 = 16 sin^4(phi), phi = pi delta / lambda, with phi taken linear in
    // the height over each piece, where sin^4 has the primitive
    // 3 phi / 8 - sin(2 phi) / 4 + sin(4 phi) / 32, the last worked out as
    // sin(2 phi) cos(2 phi) / 16.
    const double lambda = wavelengthM(settings.band);
    const double ha = settings.antennaHeightM;
    const bool seaInView = rangeM / kMetresPerNm < horizonNm(ha, 0);
    const auto phase = [&](double z) {
        if (z <= 0)
            return seaInView ? 0.0 : -1.0;  // delta -> 0 at the sea
        const double delta = pathDifferenceM(ha, z, rangeM);
        return delta >= 0 ? std::numbers::pi * delta / lambda : -1.0;
    };
    const auto primitive = [](double p) {
        const double s2 = std::sin(2.0 * p), c2 = std::cos(2.0 * p);
        return 3.0 * p / 8.0 - s2 / 4.0 + s2 * c2 / 16.0;
    };
    const auto sin4 = [](double p) {
        const double s = std::sin(p);
        return s * s * s * s;
    };
    const int pieces = std::clamp(static_cast<int>(std::ceil((faceHighM - low) / kLandPieceM)), 1, kMaxLandPieces);
    const double dz = (faceHighM - low) / pieces;
    double integral = 0;  // m, of sin^4
    double p0 = phase(low);
    for (int i = 0; i < pieces; ++i) {
        const double p1 = phase(low + (i + 1) * dz);
        if (p0 >= 0 && p1 >= 0) {
            const double dp = p1 - p0;
            integral += std::abs(dp) > 1e-9 ? dz * (primitive(p1) - primitive(p0)) / dp : dz * sin4(p0);
        } else {
            // The piece reaches below the horizon: its lit part by its middle.
            const double pm = phase(low + (i + 0.5) * dz);
            if (pm >= 0)
                integral += dz * sin4(pm);
        }
        p0 = p1;
    }
    integral *= 16.0;  // of F^4
    if (!(integral > 0))
        return kMinusInfinity;
    const double beamRad = settings.beamwidthDeg * std::numbers::pi / 180.0;
    const double widthM = rangeM * beamRad * std::sqrt(std::numbers::pi / (8.0 * std::numbers::ln2));
    const double sigmaM2 = std::pow(10.0, kLandGammaDb / 10.0) * widthM * integral;
    return calibrationDb(settings.band) + 10.0 * std::log10(sigmaM2) - 40.0 * std::log10(rangeM) -
           rainTwoWayLossDb(settings.band, rain);
}

double noiseUniform(uint64_t seed, uint64_t cellKey, uint64_t turn)
{
    return uniform(seed, cellKey, turn, kStreamNoise, 0);
}

uint64_t noisePrefix(uint64_t seed, uint64_t turn)
{
    return prefix(seed, turn, kStreamNoise, 0);
}

double noiseUniform(uint64_t noisePrefix, uint64_t cellKey)
{
    return uniformOf(noisePrefix, cellKey);
}

}  // namespace radar
