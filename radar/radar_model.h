// The radar's physical model: how strong the echo of a target or of a piece
// of shoreline is, against the receiver's noise, in one look of the beam;
// whether the display paints it; and how bright. No pixels here: the step that
// builds the radar video calls this per range cell of each spoke.
//
// Units are in the names (M metres, Nm nautical miles, Deg degrees, Db
// decibels, Us microseconds, M2 square metres) or stated.
//
// 1. The radar's settings
//
//   band             X (9.41 GHz) or S (3.05 GHz), see band.h
//   antenna height   default 15 m, the height the detection table assumes
//   beamwidth        horizontal, one-way -3 dB: default 1.2 deg in X and
//                    2.0 deg in S (about a 6 ft X and a 12 ft S array);
//                    allowed 0.3 to 10 deg
//   pulse length     preset by range scale as marine radars do: 0.08 us up to
//                    the 1.5 nm scale, 0.3 us up to 6 nm, 0.7 us up to 24 nm,
//                    1.2 us beyond; allowed 0.05 to 2 us. An echo is
//                    c * pulse / 2 long in range (12 m at 0.08 us, 180 m at
//                    1.2 us). The pulse length sets the extent of an echo
//                    and the range cell of land below; it does not enter K.
//
// 2. Antenna pattern
//
// A Gaussian beam. One way, in power, at offset t from the axis, with
// beamwidth b: g(t) = exp(-4 ln2 (t/b)^2), which is -3.01 dB at t = b/2. The
// echo goes out and back through the same beam, so it is weighted by g^2:
//
//     pattern dB = -10 log10(e) * 8 ln2 * (t/b)^2 = -24.08 (t/b)^2         (1)
//
// (-6.02 dB at half the beamwidth). No sidelobes.
//
// 3. The radar equation
//
//     SNR dB = K_band + 10 log10(rcs_m2) - 40 log10(range_m) + pattern dB
//              + propagation dB - two-way rain loss dB                      (2)
//
// propagation dB: the multipath and horizon of propagation.h (40 log10 F,
// -infinity beyond the horizon); rain loss: rain.h (ITU-R P.838-3). The SNR is
// that of one look: the pulses the beam puts on a target in one sweep are
// integrated, and their gain, the transmitter power, antenna gain, receiver
// noise and losses are all folded into K_band.
//
// Fluctuation (Swerling I): the target's cross-section is drawn anew every
// scan from an exponential distribution whose mean is its RCS, and stays put
// for the pulses of that scan. The draw is a pure function of (seed, target
// id, turn): swerlingRcsM2. Putting the drawn cross-section into (2) gives
// that scan's SNR.
//
// 4. Detection
//
// A square-law detector after a receiver whose noise is Gaussian: the noise
// power in a cell, in units of its mean, is exponential, so a threshold T
// (noise units) is crossed by noise alone with probability exp(-T). The display
// threshold is set for a false-alarm probability of 1e-4 per cell:
//
//     T = ln(1 / Pfa) = 9.21, i.e. 9.64 dB over the mean noise              (3)
//
// A Swerling I echo plus noise is again complex Gaussian, of power 1 + SNR, so
// the probability that one scan paints it (Swerling, 1954; Skolnik, ch. 2) is
//
//     Pd = exp(-T / (1 + SNR)) = Pfa^(1 / (1 + SNR))        SNR linear      (4)
//
// Pd = 0.8 needs 16.05 dB; Pd = 0.2 is reached at 6.74 dB.
//
// What a cell holds in one scan (echoDb): the echo's complex amplitude, of
// power the scan's SNR, plus the receiver's noise, a complex Gaussian of unit
// power drawn from (seed, cell key, turn); its power over the mean noise, in
// dB. The display paints the cell when that is at least T (3). Counted over
// many scans with the Swerling draw, the share painted is Pd (4).
//
// Brightness. The receiver is logarithmic, so the video is the echo in dB;
// the display shows it in 31 steps of 1.5 dB above the threshold:
//
//     brightness = 0                                   echo below T
//                = 1 + min(30, floor((echo dB - T dB) / 1.5))   otherwise   (5)
//
// so 1 at the threshold and 31 from 45 dB above it.
//
// 5. Land
//
// A shoreline is an extended target. Its echo in one range cell follows the
// constant-gamma law (Barton, "Land clutter models for radar design and
// analysis", Proc. IEEE 73(2), 1985; Long, Radar Reflectivity of Land and
// Sea): sigma0 = gamma * sin(local grazing angle). Over the face of a slope
// within the cell that is gamma times the face's area seen from the radar,
// its width across the beam times its rise in height within the cell. So a
// slope facing the radar returns more per cell the steeper it is, a cliff
// most, and ground sloping away returns nothing. The face is lit through the
// same two-ray field as a target, height by height, and the beam's width at
// range R is its two-way equivalent width, the integral of (1):
// R * b_rad * sqrt(pi / (8 ln2)) = 0.753 R b_rad. For land filling the beam,
//
//     sigma_cell = gamma * 0.753 R b_rad * integral over the face's heights
//                  z in the cell of F^4(z) dz                               (6)
//
// (integrated piece by piece, pieces of at most 8 m and at most 64, with the
// phase pi delta / lambda of propagation.h taken linear in the height within
// a piece, where sin^4 has a closed primitive), and (2) gives its SNR with
// sigma_cell as the rcs and no pattern or propagation term of its own. A slope of angle s rises
// c * pulse / 2 * tan(s) within one cell (faceRiseInCellM).
//
//     gamma = -3 dB
//
// Measured gamma for rugged, mountainous terrain at X band is about -5 dB
// (Long; Barton 1985); a rocky shoreline's face, seen nearly square on, is a
// little stronger. -3 dB meets the table's shoreline rows with the K below
// (see 6). Land's scatterers stand still, so its echo differs from cell to
// cell but not from scan to scan: the video (video.h) draws that spread as a
// texture fixed to the ground.
//
// 6. Calibration of K
//
// One constant per band, set once so that the IMO detection table (targets.h,
// MSC.192(79) Table 2, antenna 15 m, no clutter, 8 scans in 10 at a false-
// alarm probability of 1e-4) holds. Method: for each of the table's six sea
// targets, its row's value of
//
//     10 log10(rcs) - 40 log10(R) + propagation dB        at its table range R
//
// was worked once with this model's propagation (complex targets averaged).
// K is 16.05 dB (Pd 0.8, from (4)) minus the smallest of the six, plus a 3 dB
// margin, rounded to 0.1 dB. In table order the six values were
//
//     X (11, 8, 5.0, 4.9, 4.6, 3.4 nm):  -132.96 -138.81 -141.39 -141.14 -141.82 -145.12
//     S (11, 8, 3.7, 3.6, 3.0, 3.0 nm):  -154.72 -160.47 -157.80 -155.96 -152.15 -161.06
//
// The smallest is the 10 m small vessel in both bands:
//
//     K_X = 16.05 + 145.12 + 3 = 164.2 dB      K_S = 16.05 + 161.06 + 3 = 180.1 dB
//
// Checked against the other side of the table: at twice the table range every
// row stays far under Pd 0.2 (6.74 dB); the largest SNR there is -13.8 dB in X
// (small vessel) and -1.5 dB in S (buoy), and both ships lie beyond their
// horizon. K could be 20.5 dB (X) or 8.2 dB (S) higher before the first row
// crossed Pd 0.2 at twice its range. With these K the shoreline rows (a 45
// degree rocky face, the whole rise within one cell) need gamma of at least
// -7.1 / -6.3 / -5.6 dB in X and -7.0 / -5.4 / -4.6 dB in S (rising to
// 60 / 6 / 3 m, at 20 / 8 / 6 nm); gamma = -3 dB keeps 1.6 dB or more in
// hand, as K keeps 3 dB on the sea targets.
#pragma once

#include "band.h"
#include "propagation.h"
#include "rain.h"
#include "targets.h"

#include <cstdint>

namespace radar {

// --- 1. Settings ------------------------------------------------------------

struct RadarSettings {
    Band band = Band::X;
    double antennaHeightM = 15.0;
    double beamwidthDeg = 1.2;
    double pulseUs = 0.7;
};

inline constexpr double kMinBeamwidthDeg = 0.3;
inline constexpr double kMaxBeamwidthDeg = 10.0;
inline constexpr double kMinPulseUs = 0.05;
inline constexpr double kMaxPulseUs = 2.0;

double defaultBeamwidthDeg(Band band);
double defaultPulseUs(double rangeScaleNm);
// The band's defaults on that range scale, antenna 15 m.
RadarSettings defaultSettings(Band band, double rangeScaleNm);
// Throws std::invalid_argument, naming the setting, for an antenna height not
// above 0 or a beamwidth or pulse outside its allowed span (or not finite).
void checkSettings(const RadarSettings& settings);
// c * pulse / 2, m.
double returnExtentM(double pulseUs);

// --- 2. Antenna pattern -----------------------------------------------------

// Formula (1), dB (0 on the axis, negative off it). The offset is taken
// modulo 360, so 359 is 1 degree off.
double twoWayPatternDb(double offsetDeg, double beamwidthDeg);

// --- 3. Radar equation ------------------------------------------------------

// K_band, dB (section 6).
double calibrationDb(Band band);

// Formula (2): the SNR, dB, of a target of that rcs (mean or one scan's draw)
// whose echo comes from heightM (its top, for a complex target) at rangeM,
// bearingOffsetDeg off the beam's axis, through the rain given. -infinity
// where nothing returns: beyond the horizon, rcs or range not above 0.
double targetSnrDb(const RadarSettings& settings, double rcsM2, double heightM, Scatterer scatterer,
                   double rangeM, double bearingOffsetDeg, const RainPath& rain = {});

// The Swerling I cross-section of one scan, m2: exponential with mean
// meanRcsM2, a pure function of (seed, targetId, turn).
double swerlingRcsM2(double meanRcsM2, uint64_t seed, uint64_t targetId, uint64_t turn);

// --- 4. Detection -----------------------------------------------------------

inline constexpr double kFalseAlarmProbability = 1e-4;

// Formula (3): the display threshold over the mean noise, dB (9.64).
double thresholdDb();
// Formula (4): the probability that one scan paints an echo of mean SNR
// meanSnrDb; Pfa for -infinity (noise alone).
double detectionProbability(double meanSnrDb);
// One scan's echo plus receiver noise in a cell, dB over the mean noise, for
// an echo of scanSnrDb (-infinity: noise alone); the noise is a pure function
// of (seed, cellKey, turn).
double echoDb(double scanSnrDb, uint64_t seed, uint64_t cellKey, uint64_t turn);
// The same in linear power over the mean noise, for an echo of scanSnr
// (linear, 0: noise alone); echoDb is 10 log10 of it.
double echoPower(double scanSnr, uint64_t seed, uint64_t cellKey, uint64_t turn);
// The same for many cells of one turn: what the draws of (seed, turn) share.
struct EchoDraws {
    uint64_t power, phase;
};
EchoDraws echoDraws(uint64_t seed, uint64_t turn);
double echoPower(double scanSnr, const EchoDraws& draws, uint64_t cellKey);
// The uniform number in (0, 1] from which echoDb draws the noise's power in
// that cell: without an echo the cell holds -ln(u) times the mean noise.
double noiseUniform(uint64_t seed, uint64_t cellKey, uint64_t turn);
// The same for many cells of one turn: noiseUniform(noisePrefix(seed, turn),
// cellKey) == noiseUniform(seed, cellKey, turn).
uint64_t noisePrefix(uint64_t seed, uint64_t turn);
double noiseUniform(uint64_t noisePrefix, uint64_t cellKey);
// True when the display paints an echo of echoDb: echoDb >= thresholdDb().
bool painted(double echoDb);
// Formula (5): 0, or 1 to 31.
int brightness(double echoDb);

// --- 5. Land ----------------------------------------------------------------

inline constexpr double kLandGammaDb = -3.0;

// The rise in height of a slope of slopeDeg within one range cell, m:
// c * pulse / 2 * tan(slope); infinite for a cliff (90 degrees or more), 0
// for ground not rising toward the radar's far side (slope not above 0).
double faceRiseInCellM(double slopeDeg, double pulseUs);
// The SNR, dB, of the land in one range cell at rangeM that fills the beam
// and shows the radar the face between heights faceLowM and faceHighM
// (formula 6 into 2). faceHighM must be finite: clip a cliff's infinite rise
// to its height. -infinity where no part of the face is lit.
double landCellSnrDb(const RadarSettings& settings, double rangeM, double faceLowM, double faceHighM,
                     const RainPath& rain = {});

}  // namespace radar
