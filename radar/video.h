// The radar video: what the receiver holds, spoke by spoke and range cell by
// range cell, from the targets, the land, the sea and the rain around the
// radar through the model of radar_model.h, and its scan conversion into the
// echo page that the display's beam reveals.
//
// Units are in the names (M metres, Nm nautical miles, Deg degrees, Db dB,
// Px page pixels); page coordinates are those of projection.h (x east, y
// north, the radar at (200, 200), the display's range 200 pixels out).
//
// V1. Spokes and cells
//
// A turn holds kSpokesPerTurn = 2048 spokes; spoke i points at bearing
// i * 360 / 2048 degrees true and stands for the bearings within half a
// spoke of it. Each spoke holds kCellsPerSpoke = 512 range cells over the
// display's range R_d: cell k covers ranges k*D .. (k+1)*D, D = R_d / 512,
// and stands at its middle, R_k = (k + 0.5) D. (Spoke and cell numbering as
// tracking/plots.h reads the video.)
//
// V2. Targets
//
// A ship of length L (m) is a line of N = clamp(ceil(L / D), 1, 64) scatterers
// along its heading, evenly spread over its length, sharing the scan's cross-
// section (the Swerling I draw of radar_model.h, keyed by seed, the target's
// number and the turn): each holds sigma / N. Scatterer j at range r_j and
// bearing b_j returns into spoke i
//
//     SNR_j = K + 10 log10(sigma / N) - 40 log10(r_j) + pattern(b_j - b_i)
//             + propagation(r)                                          (V2)
//
// (pattern: radar_model.h (1); propagation: propagation.h at the target's
// range r, for its height and kind), so a point target paints an arc of the
// bearings where SNR + pattern stays over the threshold: about a beamwidth
// at 6 dB over it, wider the stronger it is. Its echo lasts the pulse: it
// lights every cell that meets r_j .. r_j + c tau / 2. A scatterer returns
// only where the target's top rises over the shadow line of V4 at the
// target's nearest cell along the spoke; a complex target whose lower half
// lies in shadow keeps the share (h - shadow) / (h / 2) of its echo. The
// land's shadow line is the one on the scatterer's own line of sight (the
// spoke of bearing b_j): the ground hides it from the antenna whatever way
// the antenna points, so a ship behind an island is gone from every spoke
// once its bearing lies within the island's, not only from the spokes that
// cross the island. The hulls' shadow lines are taken along the spoke.
//
// V3. Land
//
// Along each spoke the land grid (world/land.h) is read at every cell's
// middle, interpolated bilinearly between the grid's cell centres. The grid
// is smooth where real ground is not: the height read is given a relief
// fixed to the ground, h + 0.2 min(h, 25 m) n, n a value noise in -1..1
// (smoothed by 3t^2 - 2t^3 between lattice points 400 m apart, each drawn
// from the seed and its place), so that knolls and hollows of up to 5 m face the radar
// and turn from it as they do inland. The face that cell k shows the radar is the ground between
// the shadow line of V4 there (at least the sea, 0 m) and the cell's height
// h_k; landCellSnrDb (radar_model.h (6)) gives its SNR, with the face's
// rise spread by 3 m of roughness (trees, walls, rocks) either way: the SNR
// of the wider face times its share (h_k - low) / (h_k - low + 6 m), so that
// the lobes of the sea's reflection average out over the roughness as they
// do on real ground, instead of striping a smooth slope. Land's scatterers
// stand still, so each land cell is scaled by a texture fixed to the ground:
// the mean of two exponential draws keyed by the seed and the patch of ground
// (a land grid cell's size) the cell lies in (mean 1, 90 % between 0.18 and
// 2.4), the same in every scan. The pulse adds up the faces within c tau / 2:
// cell k holds the sum of the faces of the last max(1, round(c tau / 2 / D))
// cells. "Fixed to the ground" is within the translation of the view's
// centre from the scenario's start, which setView is told.
//
// V4. Horizon and shadow, on the 4/3 earth of propagation.h (radius a)
//
// Walking out along the spoke, the highest elevation angle seen so far is
// kept, over the sea surface, the land heights and the hull tops of the
// ships the spoke crosses:
//
//     angle(R, h) = (h - h_a) / R - R / (2 a)                              (V4)
//
// and the shadow line at range R is the height that angle reaches there,
// s(R) = h_a + R max_angle + R^2 / (2 a). Over open sea it lies below the
// sea up to the radar's own horizon sqrt(2 a h_a) and rises beyond it as
// (R - sqrt(2 a h_a))^2 / (2 a), so a target of height h_t shows within
// 2.23 (sqrt h_a + sqrt h_t) nm exactly as propagation.h's horizon. Behind an
// island, or a ship, the line stands on its top.
//
// V5. Sea clutter (on water only, where the sea is in view: s(R) <= 0)
//
// The sea's reflectivity sigma0 by Douglas sea state (HH, low grazing, from
// the figures Nathanson (Radar Design Principles, 2nd ed., table 7.5) gives
// near 1 degree in X; 5 dB less in S):
//
//     state       1    2    3    4    5    6    7    8    9
//     sigma0 X  -52  -46  -42  -39  -36  -33  -31  -29  -28    dB (m2/m2)
//
// (state 0, a glassy calm, returns nothing.) It holds out to the critical
// range R_c = 4 pi h_a sigma_h / lambda (sigma_h = H_1/3 / 4, H_1/3 the middle
// of the state's Douglas band: 0.05, 0.3, 0.875, 1.875, 3.25, 5, 7.5, 11.5,
// 16 m), where the sea's interference sets in, and falls as (R_c / R)^4
// beyond. Looking into the wind the sea returns most, downwind 5 dB less:
//
//     wind dB = -2.5 (1 - cos(b - wind_from))
//
// The patch in one cell is the beam's width by the pulse's depth,
// 0.753 R b_rad * c tau / 2, so the mean clutter-to-noise ratio is
//
//     CNR = K + sigma0 dB + wind dB + 10 log10(0.753 R b_rad c tau / 2)
//           - 40 log10 R - (R > R_c ? 40 log10(R / R_c) : 0)               (V5)
//
// falling as R^-3 inside R_c and R^-7 beyond. Waves bunch: each cell's mean
// is scaled by an exponential texture (mean 1) keyed by the seed, the turn
// and the patch of 4 spokes by 2 cells it lies in, renewed every scan; with
// the speckle of V7 that makes the spiky K-distribution (shape 1) of sea
// clutter.
//
// V6. Rain (Marshall and Palmer, 1948; Skolnik, ch. 7)
//
// A rain cell of rate p at its centre rains p (1 - (d / radius)^2) at d from
// it. Its reflectivity factor Z = 200 p^1.6 mm^6/m^3, its volume
// reflectivity eta = pi^5 |K|^2 Z 1e-18 / lambda^4 (|K|^2 = 0.93, water),
// and it fills the beam over the pulse's depth and up to the rain's height:
//
//     V = 0.753 R b_rad * min(R theta_el, 3000 m) * c tau / 2
//
// with theta_el = 20 degrees, a marine antenna's vertical beam, so that
// CNR_rain = K + 10 log10(eta V) - 40 log10 R. Everything behind rain, and
// the rain itself, loses the two-way attenuation of rain.h for the path
// inward of its cell, cell by cell at the local rate.
//
// V7. A cell's power
//
// Targets and land are steady echoes of total power S = sum of their SNRs
// (linear) in the scan; sea, rain and receiver noise are complex Gaussian of
// total power 1 + C (C the sum of their CNRs). The cell holds
// |sqrt(S) + sqrt(1 + C) n|^2, n the cell's unit noise drawn from (seed,
// spoke i * 512 + k, turn): in dB, 10 log10(1 + C) + radar::echoDb(S dB -
// 10 log10(1 + C)); with no steady echo, (1 + C) (-ln u) for the same draw u.
// The receiver (receiver.h) then makes the brightness.
//
// V8. Scan conversion
//
// Each pixel of the display's disc takes the spoke that covers its centre,
// the one nearest its bearing, and of that spoke the brightest of the cells
// its distance spans (its centre's distance less and more half a pixel: a
// pixel is 2.56 cells deep), so that an echo a cell or two deep never falls
// between two pixels' centres. The echo page holds, for every return, code
// 224 + brightness (class 7, 225..255), and 0 for none.
#pragma once

#include "land.h"
#include "propagation.h"
#include "radar_model.h"
#include "receiver.h"
#include "scenario.h"
#include "screen_frame.h"

#include <array>
#include <cstdint>
#include <vector>

class RowTable;

namespace radar {

inline constexpr int kSpokesPerTurn = 2048;
inline constexpr int kCellsPerSpoke = 512;
static_assert(kCellsPerSpoke == kReceiverCells);
// The echo page's code for brightness b of the video: class 7.
inline constexpr int32_t kVideoClassCode = 224;
// A marine antenna's vertical beamwidth, and the height rain reaches.
inline constexpr double kElevationBeamwidthDeg = 20;
inline constexpr double kRainHeightM = 3000;

// The scenario's band.
Band bandOf(RadarBand band);
// The radar as a scenario sets it, on a range scale: the band, the antenna,
// the beamwidth given or the band's own, the pulse given or the range's.
RadarSettings videoSettings(const Scenario& scenario, double rangeNm);

// What the radar sees of a scenario's target: its type's row of the IMO
// table, or the length rule of targets.h, with rcs_m2 and height_m given in
// the file taking the place of either's.
struct TargetEchoModel {
    double rcsM2 = 0;
    double heightM = 0;
    Scatterer scatterer = Scatterer::Complex;
};
TargetEchoModel targetEchoModel(const TargetSettings& target, Band band);

// V5: sigma0 (dB, upwind) by sea state (-infinity for 0), the critical range
// (m), the wind's factor (dB) looking at bearing, and the mean CNR (dB) of
// the sea at rangeM without wind (upwind).
double seaSigma0Db(int seaState, Band band);
double seaCriticalRangeM(int seaState, Band band, double antennaHeightM);
double seaWindDb(double bearingDeg, double windFromDeg);
double seaClutterCnrDb(const RadarSettings& radar, int seaState, double rangeM);
// How far the sea's returns reach: where the upwind CNR falls to 0 dB (0
// for a calm sea).
double seaReachM(const RadarSettings& radar, int seaState);
// The sensitivity time control's reach (receiver.h): 1.5 seaReachM, at
// least 0.5 nm.
double stcReachM(const RadarSettings& radar, int seaState);

// V6: the volume reflectivity of rain, 1/m, and its mean CNR (dB) in a cell
// at rangeM.
double rainReflectivityPerM(Band band, double rateMmH);
double rainCnrDb(const RadarSettings& radar, double rateMmH, double rangeM);

// V7 for a cell of clutter and noise alone: whether its power, (1 + C)
// (-ln u) with C = keep (rain + sea (-ln v)), may reach least, the least the
// receiver uses (u the cell's noise draw, v the sea texture's, 1 without a
// sea; keep the share rain inward of the cell leaves). A bound without
// logarithms: it may say yes where the power falls short, never no where it
// reaches least.
bool clutterMayPaint(double u, double v, double rain, double sea, double keep, double least);

// A target as the video sees it in this tick.
struct VideoTarget {
    double x = 0, y = 0;      // page coordinates of its middle
    double headingDeg = 0;    // its bow, true
    double lengthM = 1;
    double rcsM2 = 0;         // mean
    double heightM = 0;
    Scatterer scatterer = Scatterer::Complex;
    uint64_t id = 0;          // its number in the scenario, for its draws
};

// A rain cell where it is in this tick.
struct VideoRain {
    double x = 0, y = 0;      // page coordinates of its centre
    double radiusPx = 0;
    double rateMmH = 0;       // at its centre
};

// The video of one view: settings, range scale, land, sea; fed this tick's
// targets and rain, it computes spokes.
class VideoModel {
public:
    VideoModel();
    // The radar, the display's range and the land of the view (kept by
    // pointer: it must outlive the model's use of it; null for none).
    // groundEastM and groundNorthM: where the view's centre lies from the
    // scenario's start, for the land's relief and texture to stay put.
    // reachRadii: the spoke's length in display ranges (ScreenFrame): its
    // kCellsPerSpoke cells then cover reachRadii x rangeNm, each that much deeper.
    void setView(const RadarSettings& radar, double rangeNm, const LandGrid* land, double groundEastM = 0,
                 double groundNorthM = 0, double reachRadii = 1);
    // The land's height the video sees at page coordinates (x, y): the
    // grid's, interpolated, with its relief; 0 on water.
    double landHeightAt(double x, double y) const;
    void setSea(int seaState, double windFromDeg);
    void setSeed(uint64_t seed)
    {
        seed_ = seed;
        forgetLand();
    }
    // Forgets the land's faces kept per spoke: for a land grid changed in place.
    void forgetLand() { landCache_.assign(kSpokesPerTurn, {}); }

    const RadarSettings& radar() const { return radar_; }
    double cellM() const { return cellM_; }
    double metresPerPixel() const { return metresPerPixel_; }

    // This tick's world.
    std::vector<VideoTarget>& targets() { return targets_; }
    std::vector<VideoRain>& rain() { return rain_; }
    // Call after changing targets(): works out what each needs per tick.
    void targetsMoved();

    // The video of spoke `spoke` (0..2047) in turn `turn`, dB over the mean
    // noise per cell (-infinity: nothing the receiver could show), V1 to V7.
    void spokeVideo(int spoke, uint64_t turn, const Receiver& receiver, float* videoDb);
    // The same through the receiver: brightness 0..31 per cell.
    void spoke(int spoke, uint64_t turn, const Receiver& receiver, uint8_t* brightness);

private:
    struct TargetState {
        double rangeM = 0, bearingDeg = 0;
        double reachDeg = 0;         // bearings off it that it may paint
        double propagationDb = 0;    // at rangeM, -infinity beyond the horizon
        double propagationRangeM = -1;
    };
    void prepareTarget(size_t index);
    // V3 and V4 along a spoke of that direction: shadow_, land_slices_ and
    // onLand_, with the hulls of blockTop_.
    void terrain(double sinB, double cosB);
    // The same again from cell `from` on, for the hulls of blockTop_ over
    // what terrain() made without them.
    void hullShadows(double sinB, double cosB, int from);
    // V3's relief at a ground point (m east and north of the grid's origin),
    // and the lattice square it last looked in.
    double relief(double east, double north) const;
    struct Lattice {
        double ix = -1e300, iy = -1e300;
        uint64_t seed = 0;
        double v00 = 0, v10 = 0, v01 = 0, v11 = 0;
    };
    mutable Lattice lattice_;
    // V3's echo of the land in a cell at range r (m), page point (px, py),
    // of that height, behind that shadow line (m).
    double landSlice(double r, double px, double py, double height, double shadow) const;

    RadarSettings radar_;
    double rangeM_ = 0;
    double cellM_ = 1;
    double metresPerPixel_ = 1;
    double pulseM_ = 0;
    int landPulseCells_ = 1;
    const LandGrid* land_ = nullptr;
    double groundEastM_ = 0, groundNorthM_ = 0;
    uint64_t seed_ = 1;
    int seaState_ = 0;
    double windFromDeg_ = 0;
    double rainK_ = 0, rainAlpha_ = 0;
    std::array<float, kCellsPerSpoke> seaCnr_{};   // upwind, linear
    std::array<float, kCellsPerSpoke> rainUnit_{}; // CNR of 1 / m of eta, linear
    std::vector<VideoTarget> targets_;
    std::vector<TargetState> states_;
    std::vector<VideoRain> rain_;
    // Scratch of one spoke.
    std::array<double, kCellsPerSpoke> steady_{};
    std::array<double, kCellsPerSpoke> gauss_{};     // rain's, before its loss
    std::array<double, kCellsPerSpoke> seaScale_{};  // the sea's, before its texture
    std::array<double, kCellsPerSpoke> keep_{};      // the share rain's loss leaves
    std::array<double, kCellsPerSpoke> land_slices_{};
    std::array<double, kCellsPerSpoke> lossDb_{};
    std::array<float, kCellsPerSpoke> blockTop_{};
    std::array<float, kCellsPerSpoke> shadow_{};   // the shadow line before each cell, m
    std::array<float, kCellsPerSpoke> hullShadow_{};  // the hulls' alone, from hullShadows' first cell on
    std::array<uint8_t, kCellsPerSpoke> onLand_{};
    std::array<float, kCellsPerSpoke> seaShadow_{};
    // The land's faces and the shadow line per spoke of the view without the
    // hulls, kept from the spoke's first computing.
    struct LandSpoke {
        std::vector<float> shadow, slices;
        std::vector<uint8_t> onLand;
    };
    std::vector<LandSpoke> landCache_;
    // The land's faces and shadow line of spoke `spoke`, worked out on first
    // asking (the scratch of one spoke is overwritten then).
    const LandSpoke& landSpoke(size_t spoke);
    std::array<float, kCellsPerSpoke> video_{};
};

// V8: the pixels of the display's disc by spoke, each with its cell.
class ScanConverter {
public:
    // The radar page itself: north up, the origin at the centre, reach 1.
    ScanConverter();
    // The screen page of frame (screen_frame.h): a pixel at screen bearing b
    // from the frame's origin takes the spoke at true bearing b + rotation,
    // and its cells by its distance from the origin, frame.reachRadii display
    // radii to the spoke's last cell.
    explicit ScanConverter(const ScreenFrame& frame);
    const ScreenFrame& frame() const { return frame_; }
    // Writes the spoke's brightness into the echo page as 224 + b (0 for 0).
    void write(const RowTable& echo, int spoke, const uint8_t* brightness) const;
    // The spoke and the cell covering the centre of pixel (x, y) of the disc,
    // and the cells its distance spans.
    static int spokeOf(int32_t x, int32_t y);
    static int cellOf(int32_t x, int32_t y);
    struct CellSpan {
        int first, last;
    };
    static CellSpan cellsOf(int32_t x, int32_t y);
    static int spokeOf(int32_t x, int32_t y, const ScreenFrame& frame);
    static CellSpan cellsOf(int32_t x, int32_t y, const ScreenFrame& frame);

private:
    ScreenFrame frame_;
    std::vector<uint32_t> first_;  // per spoke, index into pixels_; one more at the end
    std::vector<uint32_t> pixels_; // x | y << 9 | first cell << 18 | (last - first) << 27
};

}  // namespace radar
