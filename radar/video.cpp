#include "video.h"

#include "raster.h"
#include "seeded.h"
#include "targets.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace radar {

namespace {

constexpr double kMinusInfinity = -std::numeric_limits<double>::infinity();
constexpr double kDegToRad = std::numbers::pi / 180.0;
// Two-way equivalent width of the Gaussian beam, in beamwidths: sqrt(pi / (8 ln 2)).
const double kBeamWidthFactor = std::sqrt(std::numbers::pi / (8.0 * std::numbers::ln2));
// Most scatterers along one hull.
constexpr int kMaxScatterers = 64;
// A scatterer this far under the noise adds nothing worth drawing.
constexpr double kFaintestDb = -10;
// Streams of the textures, apart from radar_model.h's own.
constexpr uint64_t kStreamLand = 0x4c41'4e44'5445'5854;  // "LANDTEXT"
constexpr uint64_t kStreamSea = 0x5345'4154'4558'5400;   // "SEATEXT"
constexpr uint64_t kStreamRelief = 0x5245'4c49'4546'0000;  // "RELIEF"
// V3's relief: lattice spacing and share of the height.
constexpr double kReliefLatticeM = 400;
constexpr double kReliefShare = 0.2;
constexpr double kReliefTopM = 25;
// V3's roughness: the height a face's echo is spread over either way, m.
constexpr double kRoughnessM = 3;

// V5's table: sigma0 in X by sea state, dB; S is kSeaSDb lower.
constexpr double kSeaSigma0XDb[10] = {0, -52, -46, -42, -39, -36, -33, -31, -29, -28};
constexpr double kSeaSDb = -5;
// The middle of each state's Douglas band of significant wave height, m.
constexpr double kSeaWaveHeightM[10] = {0, 0.05, 0.3, 0.875, 1.875, 3.25, 5, 7.5, 11.5, 16};
// Looking downwind the sea returns this much less than upwind, dB.
constexpr double kSeaDownwindDb = 5;
// Marshall-Palmer, and water's dielectric factor.
constexpr double kZPerRate = 200, kZExponent = 1.6, kWaterK2 = 0.93;


// A uniform number in (0, 1] of its key.
double uniform(uint64_t a, uint64_t b, uint64_t c, uint64_t stream)
{
    return unitOf(mix64(mix64(mix64(mix64(a) ^ b) ^ c) ^ stream));
}

double toLinear(double db) { return std::pow(10.0, db / 10.0); }

// A cell's power over the mean noise in dB, or nothing under the least the
// receiver can use.
double powerDb(double power, double least)
{
    return power >= least ? 10.0 * std::log10(power) : kMinusInfinity;
}

// A cell with a steady echo of power s and clutter of power c (both over
// the mean noise, linear): V7's |sqrt(s) + sqrt(1 + c) n|^2 in dB.
double cellDb(double s, double c, const EchoDraws& draws, uint64_t key)
{
    const double spread = 1.0 + c;
    return 10.0 * std::log10(spread * echoPower(s / spread, draws, key));
}

// The spokes' directions, sin and cos of their bearings.
struct SpokeDirections {
    std::array<double, kSpokesPerTurn> s, c;
    SpokeDirections()
    {
        for (int i = 0; i < kSpokesPerTurn; ++i) {
            const double a = 2.0 * std::numbers::pi * i / kSpokesPerTurn;
            s[static_cast<size_t>(i)] = std::sin(a);
            c[static_cast<size_t>(i)] = std::cos(a);
        }
    }
};
const SpokeDirections& directions()
{
    static const SpokeDirections table;
    return table;
}

}  // namespace

Band bandOf(RadarBand band)
{
    return band == RadarBand::S ? Band::S : Band::X;
}

RadarSettings videoSettings(const Scenario& scenario, double rangeNm)
{
    RadarSettings r = defaultSettings(bandOf(scenario.radar.band), rangeNm);
    r.antennaHeightM = scenario.radar.antennaHeightM;
    if (scenario.radar.beamwidthDeg > 0)
        r.beamwidthDeg = scenario.radar.beamwidthDeg;
    if (scenario.radar.pulseUs > 0)
        r.pulseUs = scenario.radar.pulseUs;
    return r;
}

TargetEchoModel targetEchoModel(const TargetSettings& target, Band band)
{
    TargetEchoModel m;
    if (const TargetType* type = target.type.empty() ? nullptr : findTargetType(target.type)) {
        m.rcsM2 = rcsM2(*type, band);
        m.heightM = type->heightM;
        m.scatterer = type->scatterer;
    } else {
        m.rcsM2 = vesselRcsFromLengthM2(band, target.lengthM);
        m.heightM = vesselHeightFromLengthM(target.lengthM);
        m.scatterer = Scatterer::Complex;
    }
    if (target.rcsM2 > 0)
        m.rcsM2 = target.rcsM2;
    if (target.heightM > 0)
        m.heightM = target.heightM;
    return m;
}

double seaSigma0Db(int seaState, Band band)
{
    if (seaState < 1 || seaState > 9)
        return kMinusInfinity;
    return kSeaSigma0XDb[seaState] + (band == Band::S ? kSeaSDb : 0);
}

double seaCriticalRangeM(int seaState, Band band, double antennaHeightM)
{
    if (seaState < 1 || seaState > 9)
        return 0;
    const double sigmaH = kSeaWaveHeightM[seaState] / 4;
    return 4.0 * std::numbers::pi * antennaHeightM * sigmaH / wavelengthM(band);
}

double seaWindDb(double bearingDeg, double windFromDeg)
{
    return -kSeaDownwindDb / 2 * (1 - std::cos((bearingDeg - windFromDeg) * kDegToRad));
}

double seaClutterCnrDb(const RadarSettings& radar, int seaState, double rangeM)
{
    const double sigma0 = seaSigma0Db(seaState, radar.band);
    if (sigma0 == kMinusInfinity || !(rangeM > 0))
        return kMinusInfinity;
    const double rc = seaCriticalRangeM(seaState, radar.band, radar.antennaHeightM);
    const double area = kBeamWidthFactor * rangeM * radar.beamwidthDeg * kDegToRad * returnExtentM(radar.pulseUs);
    double cnr = calibrationDb(radar.band) + sigma0 + 10.0 * std::log10(area) - 40.0 * std::log10(rangeM);
    if (rangeM > rc)
        cnr -= 40.0 * std::log10(rangeM / rc);
    return cnr;
}

double seaReachM(const RadarSettings& radar, int seaState)
{
    if (seaClutterCnrDb(radar, seaState, 1.0) == kMinusInfinity)
        return 0;
    // The CNR falls with range: halve the bracket in log range.
    double lo = 1, hi = 1e6;
    if (seaClutterCnrDb(radar, seaState, hi) >= 0)
        return hi;
    for (int i = 0; i < 60; ++i) {
        const double mid = std::sqrt(lo * hi);
        (seaClutterCnrDb(radar, seaState, mid) >= 0 ? lo : hi) = mid;
    }
    return lo;
}

double stcReachM(const RadarSettings& radar, int seaState)
{
    return std::max(1.5 * seaReachM(radar, seaState), 0.5 * kMetresPerNm);
}

double rainReflectivityPerM(Band band, double rateMmH)
{
    if (!(rateMmH > 0))
        return 0;
    const double z = kZPerRate * std::pow(rateMmH, kZExponent) * 1e-18;  // m^6 / m^3
    const double lambda = wavelengthM(band);
    return std::pow(std::numbers::pi, 5) * kWaterK2 * z / (lambda * lambda * lambda * lambda);
}

namespace {

// The CNR (linear) of rain of volume reflectivity 1 / m in a cell at rangeM.
double rainUnitCnr(const RadarSettings& radar, double rangeM)
{
    const double width = kBeamWidthFactor * rangeM * radar.beamwidthDeg * kDegToRad;
    const double height = std::min(rangeM * kElevationBeamwidthDeg * kDegToRad, kRainHeightM);
    const double volume = width * height * returnExtentM(radar.pulseUs);
    return toLinear(calibrationDb(radar.band) - 40.0 * std::log10(rangeM)) * volume;
}

}  // namespace

double rainCnrDb(const RadarSettings& radar, double rateMmH, double rangeM)
{
    const double eta = rainReflectivityPerM(radar.band, rateMmH);
    if (!(eta > 0) || !(rangeM > 0))
        return kMinusInfinity;
    return 10.0 * std::log10(eta * rainUnitCnr(radar, rangeM));
}

VideoModel::VideoModel() { setView(defaultSettings(Band::X, 12), 12, nullptr); }

void VideoModel::setView(const RadarSettings& radar, double rangeNm, const LandGrid* land, double groundEastM,
                         double groundNorthM, double reachRadii)
{
    radar_ = radar;
    groundEastM_ = groundEastM;
    groundNorthM_ = groundNorthM;
    // The page keeps the display's scale; only the spoke reaches further.
    metresPerPixel_ = rangeNm * kMetresPerNm / kDisplayRadius;
    rangeM_ = rangeNm * kMetresPerNm * std::max(reachRadii, 1.0);
    cellM_ = rangeM_ / kCellsPerSpoke;
    pulseM_ = returnExtentM(radar.pulseUs);
    landPulseCells_ = std::max(1, static_cast<int>(std::lround(pulseM_ / cellM_)));
    land_ = land && !land->empty() ? land : nullptr;
    const RainCoefficients rain = rainCoefficients(frequencyGhz(radar.band));
    rainK_ = rain.k;
    rainAlpha_ = rain.alpha;
    for (int k = 0; k < kCellsPerSpoke; ++k)
        rainUnit_[static_cast<size_t>(k)] = static_cast<float>(rainUnitCnr(radar_, (k + 0.5) * cellM_));
    setSea(seaState_, windFromDeg_);
    forgetLand();
    // The shadow line over open sea, the same on every spoke.
    blockTop_.fill(0);
    const LandGrid* keep = land_;
    land_ = nullptr;
    terrain(0, 1);
    land_ = keep;
    seaShadow_ = shadow_;
    for (TargetState& state : states_)
        state.propagationRangeM = -1;
    targetsMoved();
}

namespace {

// A lattice value of the relief, in -1..1.
double reliefAt(uint64_t seed, double x, double y)
{
    const uint64_t key =
        static_cast<uint64_t>(static_cast<int64_t>(x)) ^ static_cast<uint64_t>(static_cast<int64_t>(y)) << 32;
    return 2.0 * uniform(seed, key, 0, kStreamRelief) - 1.0;
}

}  // namespace

// Value noise in -1..1 at ground point (east, north), m: lattice values from
// the seed, smoothed between them by 3t^2 - 2t^3. A spoke crosses a lattice
// square in many cells: its four values are kept until it leaves.
double VideoModel::relief(double east, double north) const
{
    const double fx = east / kReliefLatticeM, fy = north / kReliefLatticeM;
    const double ix = std::floor(fx), iy = std::floor(fy);
    Lattice& l = lattice_;
    if (!(l.ix == ix && l.iy == iy && l.seed == seed_)) {
        l = {ix, iy, seed_, reliefAt(seed_, ix, iy), reliefAt(seed_, ix + 1, iy), reliefAt(seed_, ix, iy + 1),
             reliefAt(seed_, ix + 1, iy + 1)};
    }
    const auto smooth = [](double t) { return t * t * (3.0 - 2.0 * t); };
    const double tx = smooth(fx - ix), ty = smooth(fy - iy);
    const double bottom = l.v00 + tx * (l.v10 - l.v00);
    const double top = l.v01 + tx * (l.v11 - l.v01);
    return bottom + ty * (top - bottom);
}

double VideoModel::landHeightAt(double x, double y) const
{
    // Water stays water: the shore lies where the nearest cell says.
    if (!land_ || land_->heightAtPage(x, y) <= 0)
        return 0;
    // The grid's cell centres lie at i / cellsPerPixel - 0.5 + 0.5 / cellsPerPixel.
    const double cpp = land_->cellsPerPixel();
    const double gx = (x + 0.5) * cpp - 0.5, gy = (y + 0.5) * cpp - 0.5;
    const double ix = std::floor(gx), iy = std::floor(gy);
    const double tx = gx - ix, ty = gy - iy;
    const auto h = [&](double i, double j) { return land_->heightAtPage((i + 0.5) / cpp - 0.5, (j + 0.5) / cpp - 0.5); };
    const double h00 = h(ix, iy), h10 = h(ix + 1, iy), h01 = h(ix, iy + 1), h11 = h(ix + 1, iy + 1);
    if (h00 <= 0 && h10 <= 0 && h01 <= 0 && h11 <= 0)
        return 0;
    double height = (1 - ty) * ((1 - tx) * h00 + tx * h10) + ty * ((1 - tx) * h01 + tx * h11);
    const double east = (x - kDisplayCentre) * metresPerPixel_ + groundEastM_;
    const double north = (y - kDisplayCentre) * metresPerPixel_ + groundNorthM_;
    height = std::max(height, 0.1);
    return height + kReliefShare * std::min(height, kReliefTopM) * relief(east, north);
}

void VideoModel::setSea(int seaState, double windFromDeg)
{
    seaState_ = seaState;
    windFromDeg_ = windFromDeg;
    for (int k = 0; k < kCellsPerSpoke; ++k) {
        const double cnr = seaClutterCnrDb(radar_, seaState_, (k + 0.5) * cellM_);
        seaCnr_[static_cast<size_t>(k)] = cnr == kMinusInfinity ? 0.0f : static_cast<float>(toLinear(cnr));
    }
}

void VideoModel::targetsMoved()
{
    states_.resize(targets_.size());
    for (size_t i = 0; i < targets_.size(); ++i)
        prepareTarget(i);
}

void VideoModel::prepareTarget(size_t index)
{
    const VideoTarget& t = targets_[index];
    TargetState& s = states_[index];
    const double dx = (t.x - kDisplayCentre) * metresPerPixel_, dy = (t.y - kDisplayCentre) * metresPerPixel_;
    s.rangeM = std::hypot(dx, dy);
    s.bearingDeg = std::atan2(dx, dy) / kDegToRad;
    // The arc of the strongest echo reaches 2.3 beamwidths off it; the hull
    // spreads it by its own angle; half a spoke for the spoke's own width.
    const double hullDeg = std::atan2(t.lengthM / 2, std::max(s.rangeM, 1.0)) / kDegToRad;
    s.reachDeg = 2.5 * radar_.beamwidthDeg + hullDeg + 180.0 / kSpokesPerTurn;
}

double VideoModel::landSlice(double r, double px, double py, double height, double shadow) const
{
    const double low = std::max(shadow, 0.0);
    if (!(height > low))
        return 0;
    // Trees, walls and rocks spread each face's echo over kRoughnessM more
    // height either way: the lobes of the sea's reflection average out over
    // it, as on real land.
    const double spreadLow = std::max(low - kRoughnessM, 0.0), spreadHigh = height + kRoughnessM;
    const double snr =
        landCellSnrDb(radar_, r, spreadLow, spreadHigh) + 10.0 * std::log10((height - low) / (spreadHigh - spreadLow));
    if (snr == kMinusInfinity)
        return 0;
    const double patchM = metresPerPixel_ / (land_ ? land_->cellsPerPixel() : 1);
    const uint64_t ix = static_cast<uint64_t>(
        static_cast<int64_t>(std::floor(((px - kDisplayCentre) * metresPerPixel_ + groundEastM_) / patchM)));
    const uint64_t iy = static_cast<uint64_t>(
        static_cast<int64_t>(std::floor(((py - kDisplayCentre) * metresPerPixel_ + groundNorthM_) / patchM)));
    // East index ^ north index << 32: a patch west of the start has an east
    // index with its high bits set, which an OR would let hide the north one.
    const uint64_t patch = ix ^ iy << 32;
    const double texture =
        -0.5 * std::log(uniform(seed_, patch, 0, kStreamLand) * uniform(seed_, patch, 1, kStreamLand));
    return toLinear(snr) * texture;
}

void VideoModel::terrain(double sinB, double cosB)
{
    const double ha = radar_.antennaHeightM;
    const double twoA = 2.0 * kEffectiveEarthRadiusM;
    const double pixelsPerMetre = 1.0 / metresPerPixel_;
    double maxAngle = kMinusInfinity;
    for (int k = 0; k < kCellsPerSpoke; ++k) {
        const size_t kk = static_cast<size_t>(k);
        const double r = (k + 0.5) * cellM_;
        const double shadow = maxAngle == kMinusInfinity ? kMinusInfinity : ha + r * maxAngle + r * r / twoA;
        shadow_[kk] = static_cast<float>(std::max(shadow, -1e30));
        land_slices_[kk] = 0;
        double height = 0;
        if (land_) {
            const double px = kDisplayCentre + r * pixelsPerMetre * sinB;
            const double py = kDisplayCentre + r * pixelsPerMetre * cosB;
            height = landHeightAt(px, py);
            if (height > 0)
                land_slices_[kk] = landSlice(r, px, py, height, shadow);
        }
        onLand_[kk] = height > 0;
        const double top = std::max(height, static_cast<double>(blockTop_[kk]));
        maxAngle = std::max(maxAngle, (top - ha) / r - r / twoA);
    }
}

void VideoModel::hullShadows(double sinB, double cosB, int from)
{
    // The shadow line before a cell is the highest angle of what lies
    // nearer: the land's (the shadow line already held) or a hull's. Only
    // where a hull's rises over the land's does anything change, and of the
    // land only the cells of land there are worked out again.
    const double ha = radar_.antennaHeightM;
    const double twoA = 2.0 * kEffectiveEarthRadiusM;
    const double pixelsPerMetre = 1.0 / metresPerPixel_;
    double hullAngle = kMinusInfinity;
    for (int k = from; k < kCellsPerSpoke; ++k) {
        const size_t kk = static_cast<size_t>(k);
        const double r = (k + 0.5) * cellM_;
        hullShadow_[kk] = -1e30f;
        if (hullAngle != kMinusInfinity) {
            const double held = shadow_[kk] > -1e29f ? shadow_[kk] : kMinusInfinity;
            const double shadow = ha + r * hullAngle + r * r / twoA;
            hullShadow_[kk] = static_cast<float>(shadow);
            if (shadow > held) {
                shadow_[kk] = static_cast<float>(shadow);
                if (land_ && onLand_[kk]) {
                    const double px = kDisplayCentre + r * pixelsPerMetre * sinB;
                    const double py = kDisplayCentre + r * pixelsPerMetre * cosB;
                    land_slices_[kk] = landSlice(r, px, py, landHeightAt(px, py), shadow);
                }
            }
        }
        if (blockTop_[kk] > 0)
            hullAngle = std::max(hullAngle, (blockTop_[kk] - ha) / r - r / twoA);
    }
}

const VideoModel::LandSpoke& VideoModel::landSpoke(size_t spoke)
{
    LandSpoke& cached = landCache_[spoke];
    if (cached.shadow.empty()) {
        const std::array<float, kCellsPerSpoke> hulls = blockTop_;
        blockTop_.fill(0);
        terrain(directions().s[spoke], directions().c[spoke]);
        blockTop_ = hulls;
        cached.shadow.assign(shadow_.begin(), shadow_.end());
        cached.slices.assign(land_slices_.begin(), land_slices_.end());
        cached.onLand.assign(onLand_.begin(), onLand_.end());
    }
    return cached;
}

void VideoModel::spoke(int spoke, uint64_t turn, const Receiver& receiver, uint8_t* brightness)
{
    spokeVideo(spoke, turn, receiver, video_.data());
    receiver.process(video_.data(), brightness);
}

void VideoModel::spokeVideo(int spoke, uint64_t turn, const Receiver& receiver, float* videoDb)
{
    const size_t si = static_cast<size_t>(spoke);
    const double sinB = directions().s[si], cosB = directions().c[si];
    const double spokeDeg = 360.0 * spoke / kSpokesPerTurn;
    const double ha = radar_.antennaHeightM;
    const double k0Db = calibrationDb(radar_.band);
    steady_.fill(0);
    gauss_.fill(0);
    land_slices_.fill(0);
    lossDb_.fill(0);
    blockTop_.fill(0);

    // V2: the targets near this spoke, their scatterers' cells, and the hulls
    // the spoke crosses.
    struct Hit {
        int from, to;
        double snr;  // linear
        int line;    // the spoke of the scatterer's own bearing
        float shadow;  // the land's shadow line there, at the target's front
    };
    struct Painting {
        int front;
        int hullFront;  // the nearest cell of its hull or its scatterers on this spoke
        double top;
        Scatterer scatterer;
        size_t first, count;  // into hits
    };
    static thread_local std::vector<Hit> hits;
    static thread_local std::vector<Painting> paintings;
    hits.clear();
    paintings.clear();
    for (size_t i = 0; i < targets_.size(); ++i) {
        TargetState& s = states_[i];
        double off = s.bearingDeg - spokeDeg;
        off -= 360.0 * std::floor(off / 360.0 + 0.5);
        if (std::abs(off) > s.reachDeg)
            continue;
        const VideoTarget& t = targets_[i];
        if (std::abs(s.rangeM - s.propagationRangeM) > cellM_ / 4) {
            s.propagationDb = propagationDb(radar_.band, ha, t.heightM, t.scatterer, s.rangeM);
            s.propagationRangeM = s.rangeM;
        }
        const double hx = std::sin(t.headingDeg * kDegToRad), hy = std::cos(t.headingDeg * kDegToRad);
        const double cx = (t.x - kDisplayCentre) * metresPerPixel_, cy = (t.y - kDisplayCentre) * metresPerPixel_;
        // The hull as the spoke crosses it: within half its beam (L / 6.5).
        int hullFrom = kCellsPerSpoke;
        {
            const double halfWidth = std::max(t.lengthM / 13.0, 1.0);
            const double sx = cx - hx * t.lengthM / 2, sy = cy - hy * t.lengthM / 2;
            const double c0 = sx * cosB - sy * sinB, c1 = c0 + t.lengthM * (hx * cosB - hy * sinB);
            double lo = 0, hi = 1;
            if (c1 != c0) {
                const double ta = (-halfWidth - c0) / (c1 - c0), tb = (halfWidth - c0) / (c1 - c0);
                lo = std::max(0.0, std::min(ta, tb));
                hi = std::min(1.0, std::max(ta, tb));
            } else if (std::abs(c0) > halfWidth) {
                lo = 1, hi = 0;
            }
            if (lo <= hi) {
                const double a0 = sx * sinB + sy * cosB, da = t.lengthM * (hx * sinB + hy * cosB);
                const double near = std::min(a0 + lo * da, a0 + hi * da), far = std::max(a0 + lo * da, a0 + hi * da);
                if (far > 0) {
                    const int from = std::max(0, static_cast<int>(std::floor(std::max(near, 0.0) / cellM_)));
                    const int to = std::min(kCellsPerSpoke - 1, static_cast<int>(std::floor(far / cellM_)));
                    hullFrom = from;
                    for (int k = from; k <= to; ++k)
                        blockTop_[static_cast<size_t>(k)] =
                            std::max(blockTop_[static_cast<size_t>(k)], static_cast<float>(t.heightM));
                }
            }
        }
        if (s.propagationDb == kMinusInfinity)
            continue;
        const double sigma = swerlingRcsM2(t.rcsM2, seed_, t.id, turn);
        if (!(sigma > 0))
            continue;
        const int n = std::clamp(static_cast<int>(std::ceil(t.lengthM / cellM_)), 1, kMaxScatterers);
        const double base = k0Db + s.propagationDb + 10.0 * std::log10(sigma / n);
        Painting p{kCellsPerSpoke, kCellsPerSpoke, t.heightM, t.scatterer, hits.size(), 0};
        for (int j = 0; j < n; ++j) {
            const double along = ((j + 0.5) / n - 0.5) * t.lengthM;
            const double px = cx + along * hx, py = cy + along * hy;
            const double r = std::hypot(px, py);
            if (!(r > 0) || r >= rangeM_)
                continue;
            const double bearing = std::atan2(px, py) / kDegToRad;
            const double snr = base - 40.0 * std::log10(r) + twoWayPatternDb(bearing - spokeDeg, radar_.beamwidthDeg);
            if (snr < kFaintestDb)
                continue;
            const int from = static_cast<int>(r / cellM_);
            const int to = std::min(kCellsPerSpoke - 1, static_cast<int>((r + pulseM_) / cellM_));
            const int line = static_cast<int>(std::lround(bearing * (kSpokesPerTurn / 360.0))) & (kSpokesPerTurn - 1);
            hits.push_back({from, to, toLinear(snr), line, 0});
            p.front = std::min(p.front, from);
        }
        p.count = hits.size() - p.first;
        p.hullFront = std::min(p.front, hullFrom);
        if (p.count > 0)
            paintings.push_back(p);
    }

    // V6: rain along the spoke, its volume return and its loss.
    for (const VideoRain& rain : rain_) {
        const double rx = (rain.x - kDisplayCentre) * metresPerPixel_, ry = (rain.y - kDisplayCentre) * metresPerPixel_;
        const double radius = rain.radiusPx * metresPerPixel_;
        const double t0 = rx * sinB + ry * cosB;
        const double d2 = rx * rx + ry * ry - t0 * t0;
        if (!(radius > 0) || d2 >= radius * radius || !(rain.rateMmH > 0))
            continue;
        const double half = std::sqrt(radius * radius - d2);
        const int from = std::max(0, static_cast<int>(std::floor((t0 - half) / cellM_)));
        const int to = std::min(kCellsPerSpoke - 1, static_cast<int>(std::floor((t0 + half) / cellM_)));
        const double etaPerRate = rainReflectivityPerM(radar_.band, 1.0);
        for (int k = from; k <= to; ++k) {
            const double along = (k + 0.5) * cellM_ - t0;
            const double q = 1.0 - (d2 + along * along) / (radius * radius);
            if (!(q > 0))
                continue;
            const double rate = rain.rateMmH * q;
            const size_t kk = static_cast<size_t>(k);
            gauss_[kk] += etaPerRate * std::pow(rate, kZExponent) * rainUnit_[kk];
            lossDb_[kk] += 2.0 * rainK_ * std::pow(rate, rainAlpha_) * cellM_ / 1000.0;
        }
    }

    // V4 for the targets: the ground hides a scatterer whatever way the
    // antenna points, so its shadow line is the land's on the line of sight
    // to it, the spoke of its own bearing, not this one's.
    for (const Painting& p : paintings)
        for (size_t h = p.first; h < p.first + p.count; ++h) {
            Hit& hit = hits[h];
            const size_t front = static_cast<size_t>(p.front);
            hit.shadow = land_ ? landSpoke(static_cast<size_t>(hit.line)).shadow[front] : seaShadow_[front];
        }

    // V3 and V4: out along the spoke, the shadow line and the land's faces.
    // Without a hull across the spoke they are the view's own, kept from the
    // first time the spoke was computed.
    // With a hull across the spoke, the cells from the first one it covers
    // on are worked out again from the shadow line kept there.
    const auto firstBlocked = std::find_if(blockTop_.begin(), blockTop_.end(), [](float h) { return h > 0; });
    const int blockedFrom = static_cast<int>(firstBlocked - blockTop_.begin());
    if (land_) {
        const LandSpoke& cached = landSpoke(si);
        std::copy(cached.shadow.begin(), cached.shadow.end(), shadow_.begin());
        std::copy(cached.slices.begin(), cached.slices.end(), land_slices_.begin());
        std::copy(cached.onLand.begin(), cached.onLand.end(), onLand_.begin());
    } else {
        std::copy(seaShadow_.begin(), seaShadow_.end(), shadow_.begin());
        land_slices_.fill(0);
        onLand_.fill(0);
    }
    if (blockedFrom < kCellsPerSpoke)
        hullShadows(sinB, cosB, blockedFrom);

    // V2: each scatterer where the target's top rises over the shadow line
    // at its front: the land's on its line of sight, or a hull's nearer
    // along the spoke. Its own hull is not nearer than its front: taken
    // where the spoke first meets the hull, a ship taller than the antenna
    // does not hide itself on the spokes that cross it.
    for (const Painting& p : paintings) {
        const double hull = p.hullFront > blockedFrom ? hullShadow_[static_cast<size_t>(p.hullFront)] : -1e30;
        for (size_t h = p.first; h < p.first + p.count; ++h) {
            const double shadow = std::max(static_cast<double>(hits[h].shadow), hull);
            if (!(p.top > shadow))
                continue;
            double share = 1;
            if (p.scatterer == Scatterer::Complex && shadow > p.top / 2)
                share = (p.top - shadow) / (p.top / 2);
            for (int c = hits[h].from; c <= hits[h].to; ++c)
                steady_[static_cast<size_t>(c)] += share * hits[h].snr;
        }
    }

    // V5: the sea, on water in view. Each cell keeps only its scale here:
    // the texture is drawn in V7, and only where it can tell.
    seaScale_.fill(0);
    if (seaState_ > 0) {
        const double wind = toLinear(seaWindDb(spokeDeg, windFromDeg_));
        for (int k = 0; k < kCellsPerSpoke; ++k) {
            const size_t kk = static_cast<size_t>(k);
            if (seaCnr_[kk] > 0 && !onLand_[kk] && !(shadow_[kk] > 0))
                seaScale_[kk] = seaCnr_[kk] * wind;
        }
    }

    // The pulse adds up the land's faces; rain takes its toll of all behind.
    double faces = 0, keep = 1;
    for (int k = 0; k < kCellsPerSpoke; ++k) {
        const size_t kk = static_cast<size_t>(k);
        faces += land_slices_[kk];
        if (k >= landPulseCells_)
            faces -= land_slices_[static_cast<size_t>(k - landPulseCells_)];
        if (faces > 0)
            steady_[kk] += faces;
        keep_[kk] = keep;
        if (keep < 1)
            steady_[kk] *= keep;
        if (lossDb_[kk] > 0)
            keep *= toLinear(-lossDb_[kk]);
    }

    // V7: echo plus noise. Most cells hold noise alone, or noise and a little
    // sea or rain, far under the least power the receiver can use: there the
    // draws are bounded from above without a logarithm (clutterMayPaint) and
    // the cell is left empty when even the bound falls short.
    const uint64_t keyBase = static_cast<uint64_t>(spoke) * kCellsPerSpoke;
    const uint64_t noise = noisePrefix(seed_, turn);
    const EchoDraws draws = echoDraws(seed_, turn);
    // The sea's texture is one number for two cells of four spokes: this
    // spoke's share of its key is mixed once, each pair's once.
    const uint64_t seaPrefix = mix64(mix64(seed_) ^ turn);
    const uint64_t seaKey = static_cast<uint64_t>(spoke >> 2);
    int seaPair = -1;
    double seaV = 1;
    const auto seaUniform = [&](int k) {
        if (k >> 1 != seaPair) {
            seaPair = k >> 1;
            seaV = unitOf(mix64(mix64(seaPrefix ^ (seaKey | static_cast<uint64_t>(seaPair) << 16)) ^ kStreamSea));
        }
        return seaV;
    };
    // And the texture itself, -ln v, worked out once for the pair.
    int seaLogPair = -1;
    double seaLog = 0;
    const auto seaTexture = [&](int k) {
        const double v = seaUniform(k);
        if (seaLogPair != seaPair) {
            seaLogPair = seaPair;
            seaLog = -std::log(v);
        }
        return seaLog;
    };
    for (int k = 0; k < kCellsPerSpoke; ++k) {
        const size_t kk = static_cast<size_t>(k);
        const uint64_t key = keyBase + kk;
        const double s = steady_[kk];
        const double sea = seaScale_[kk], rain = gauss_[kk], keep = keep_[kk];
        double x = kMinusInfinity;
        if (s > 1e-12) {
            // The clutter's power: rain, then the sea's texture over its
            // scale, and the loss of the rain inward of the cell.
            double c = rain + (sea > 0 ? sea * seaTexture(k) : 0.0);
            if (keep < 1)
                c *= keep;
            x = cellDb(s, c, draws, key);
        } else if (sea == 0 && rain == 0) {
            const double u = noiseUniform(noise, key);
            if (!(u > receiver.noiseCutoff(k)))
                x = powerDb(-std::log(u), receiver.leastPower(k));
        } else {
            const double u = noiseUniform(noise, key);
            const double least = receiver.leastPower(k);
            const double v = sea > 0 ? seaUniform(k) : 1.0;
            if (clutterMayPaint(u, v, rain, sea, keep, least)) {
                double c = rain + (sea > 0 ? sea * seaTexture(k) : 0.0);
                if (keep < 1)
                    c *= keep;
                x = powerDb((1.0 + c) * -std::log(u), least);
            }
        }
        videoDb[k] = static_cast<float>(x);
    }
}

bool clutterMayPaint(double u, double v, double rain, double sea, double keep, double least)
{
    // With -ln w <= (1 - w^2) / (2 w) (from ln x <= (x - 1/x) / 2, x >= 1)
    // for both draws, times 2 u and 2 v, so that nothing is divided. Over the
    // bound by a margin, so that rounding never turns away a cell the exact
    // sum would paint.
    double cv = 2.0 * v * rain + sea * (1.0 - v) * (1.0 + v);
    if (keep < 1)
        cv *= keep;
    return (2.0 * v + cv) * ((1.0 - u) * (1.0 + u)) >= least * (1 - 1e-9) * 4.0 * u * v;
}

int ScanConverter::spokeOf(int32_t x, int32_t y, const ScreenFrame& frame)
{
    const double dx = x - frame.originX, dy = y - frame.originY;
    double bearing = std::atan2(dx, dy) / kDegToRad + frame.rotationDeg;
    bearing = std::fmod(bearing, 360.0);
    if (bearing < 0)
        bearing += 360;
    return static_cast<int>(std::lround(bearing * kSpokesPerTurn / 360.0)) % kSpokesPerTurn;
}

ScanConverter::CellSpan ScanConverter::cellsOf(int32_t x, int32_t y, const ScreenFrame& frame)
{
    const double d = std::hypot(double(x - frame.originX), double(y - frame.originY));
    const double perPixel = kCellsPerSpoke / (kDisplayRadius * std::max(frame.reachRadii, 1.0));
    const int first = std::clamp(static_cast<int>(std::floor((d - 0.5) * perPixel)), 0, kCellsPerSpoke - 1);
    // A cell that only touches the pixel's outer edge is the next pixel's.
    const int last = std::clamp(static_cast<int>(std::ceil((d + 0.5) * perPixel)) - 1, first, kCellsPerSpoke - 1);
    return {first, last};
}

int ScanConverter::spokeOf(int32_t x, int32_t y) { return spokeOf(x, y, ScreenFrame{}); }

int ScanConverter::cellOf(int32_t x, int32_t y)
{
    const double d = std::hypot(double(x - kDisplayCentre), double(y - kDisplayCentre));
    return std::min(kCellsPerSpoke - 1, static_cast<int>(d * kCellsPerSpoke / kDisplayRadius));
}

ScanConverter::CellSpan ScanConverter::cellsOf(int32_t x, int32_t y) { return cellsOf(x, y, ScreenFrame{}); }

ScanConverter::ScanConverter(const ScreenFrame& frame) : frame_(frame)
{
    std::vector<std::vector<uint32_t>> bySpoke(kSpokesPerTurn);
    for (int32_t y = 0; y < 2 * kDisplayCentre; ++y)
        for (int32_t x = 0; x < 2 * kDisplayCentre; ++x) {
            const int32_t dx = x - kDisplayCentre, dy = y - kDisplayCentre;
            if (dx * dx + dy * dy > kDisplayRadius * kDisplayRadius)
                continue;
            const CellSpan span = cellsOf(x, y, frame);
            bySpoke[static_cast<size_t>(spokeOf(x, y, frame))].push_back(
                static_cast<uint32_t>(x) | static_cast<uint32_t>(y) << 9 | static_cast<uint32_t>(span.first) << 18 |
                static_cast<uint32_t>(span.last - span.first) << 27);
        }
    first_.reserve(kSpokesPerTurn + 1);
    for (const auto& pixels : bySpoke) {
        first_.push_back(static_cast<uint32_t>(pixels_.size()));
        pixels_.insert(pixels_.end(), pixels.begin(), pixels.end());
    }
    first_.push_back(static_cast<uint32_t>(pixels_.size()));
}

ScanConverter::ScanConverter() : ScanConverter(ScreenFrame{}) {}

void ScanConverter::write(const RowTable& echo, int spoke, const uint8_t* brightness) const
{
    if (echo.width() < 2 * kDisplayCentre || echo.height() < 2 * kDisplayCentre || spoke < 0 ||
        spoke >= kSpokesPerTurn)
        return;
    const size_t si = static_cast<size_t>(spoke);
    for (uint32_t i = first_[si]; i < first_[si + 1]; ++i) {
        const uint32_t p = pixels_[i];
        const uint32_t first = (p >> 18) & 511, last = first + (p >> 27);
        uint8_t b = brightness[first];
        for (uint32_t c = first + 1; c <= last; ++c)
            b = std::max(b, brightness[c]);
        echo[static_cast<int32_t>((p >> 9) & 511)][p & 511] = b ? static_cast<uint8_t>(kVideoClassCode + b) : 0;
    }
}

}  // namespace radar
