// How the echo of a target low over the sea travels: the radar horizon and the
// interference of the direct ray with the ray reflected off the sea.
//
// Geometry. The atmosphere's standard refraction is folded into a larger
// earth: radius k * 6371 km with k = 4/3 (the "4/3 earth" of every radar
// text, e.g. Skolnik, Introduction to Radar Systems, ch. 12). On it, a height
// h in metres sees the horizon sqrt(2 a h) away; for a = 8495 km that is
// 2.2255 sqrt(h) nm. Mariners write 2.23 sqrt(h), and the radar horizon of an
// antenna at ha over a target at ht is
//
//     horizon_nm = 2.23 * (sqrt(ha_m) + sqrt(ht_m))                        (1)
//
// To make the interference below fade out exactly where (1) cuts off, the
// effective radius is taken from 2.23 itself: a = (2.23 * 1852 m)^2 / 2 =
// 8528.3 km, which is 4/3 of 6396 km, 0.4 % above 4/3 of the mean radius.
//
// Multipath. Two rays arrive: the direct one and one reflected off a smooth
// sea. We take the smooth-sea reflection coefficient -1 (magnitude 1, phase
// 180 degrees): at grazing angles below a degree or so the sea reflects
// horizontally polarised waves almost perfectly in both bands, and a clutter-
// free, calm sea is the condition the detection table is written for. The
// reflection point on the curved earth is found with the standard cubic
// (Kerr, Propagation of Short Radio Waves, 1951; Blake, Radar Range-
// Performance Analysis, ch. 6), for antenna h1, target h2, ground range d:
//
//     p   = (2 / sqrt 3) * sqrt(a (h1 + h2) + d^2 / 4)
//     phi = acos(2 a (h1 - h2) d / p^3)
//     d1  = d / 2 + p cos((phi + pi) / 3),   d2 = d - d1
//     h1' = h1 - d1^2 / (2a),   h2' = h2 - d2^2 / (2a)       (reduced heights)
//     path difference  delta = 2 h1' h2' / d
//
// and the one-way field relative to free space is
//
//     F = |1 - exp(-j 2 pi delta / lambda)| = 2 |sin(pi delta / lambda)|   (2)
//
// The echo goes out and back along both paths, so the power of the echo is
// scaled by F^4; the propagation term of the radar equation is 40 log10 F dB.
// Near the radar this gives the lobes (up to +12 dB) and nulls of the real
// sea; beyond the last lobe F falls as 1/d and the echo as d^-8, which is why
// the detection range grows with the target's height. The divergence factor
// of the curved earth is left out on purpose: near the horizon it would push F
// back toward free space, where in truth the diffraction loss takes over;
// without it F goes to 0 at the horizon, as the real field does.
//
// Point and complex targets. A reflector or a buoy is one scatterer at its
// height. A vessel is a complex target whose scatterers spread from its hull
// to its superstructure; the echo then adds in power over them. We take them
// evenly spread between half the vessel's height and its height, and average
// F^4 over 16 heights there. This fills the nulls that a single height would
// show on a ship, and never reaches above the height that sets the horizon.
#pragma once

#include "band.h"

namespace radar {

// How a target's echo is spread in height (see the header comment).
enum class Scatterer { Point, Complex };

// The effective earth radius, m: (2.23 * 1852)^2 / 2.
inline constexpr double kEffectiveEarthRadiusM = 2.23 * kMetresPerNm * 2.23 * kMetresPerNm / 2.0;

// The radar horizon, nm: formula (1). Heights in metres, at least 0.
double horizonNm(double antennaHeightM, double targetHeightM);

// 40 log10 F, dB, for one scatterer at targetHeightM at ground range rangeM:
// formula (2). -infinity at or beyond the horizon, at an exact null, and for
// a height or range not above 0.
double multipathDb(Band band, double antennaHeightM, double targetHeightM, double rangeM);

// The propagation term for a target of the given kind: multipathDb for a
// point, 10 log10 of the mean of F^4 over the vessel's heights for a complex
// target. -infinity where nothing returns.
double propagationDb(Band band, double antennaHeightM, double targetHeightM, Scatterer scatterer,
                     double rangeM);

// F^4 as a plain ratio (0 where nothing returns); what the land integral sums.
double multipathPowerRatio(Band band, double antennaHeightM, double targetHeightM, double rangeM);

// The path difference delta of formula (2), m, from the reflection point's
// cubic; negative where nothing returns (at or beyond the horizon, a height
// or range not above 0). F = 2 |sin(pi delta / lambda)|.
double pathDifferenceM(double antennaHeightM, double targetHeightM, double rangeM);

}  // namespace radar
