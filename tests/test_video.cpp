// The radar video against what it was not written from: the IMO detection
// table (MSC.192(79) Table 2) seen through whole spokes, the analytic painted
// arc of a Gaussian beam, the pulse's depth c tau / 2, the radar horizon
// 2.23 (sqrt ha + sqrt ht), the geometry of a shadow, the Beta-function
// integral of rain's attenuation along a cell's diameter; and the receiver's
// controls, the scan conversion and the seeds.
#include "raster.h"
#include "receiver.h"
#include "scene.h"
#include "sweep.h"
#include "video.h"

#include "scenario_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kNm = 1852.0;
constexpr double kSpokeDeg = 360.0 / radar::kSpokesPerTurn;

// A page point at range and bearing on a display of rangeNm.
PagePoint pageAt(double rangeNm, double bearingDeg, double displayNm)
{
    const double px = rangeNm / displayNm * kDisplayRadius, a = bearingDeg * std::numbers::pi / 180;
    return {kDisplayCentre + px * std::sin(a), kDisplayCentre + px * std::cos(a)};
}

radar::VideoTarget targetAt(double rangeNm, double bearingDeg, double displayNm, double rcsM2, double heightM,
                            radar::Scatterer kind, double lengthM, uint64_t id = 1)
{
    radar::VideoTarget t;
    const PagePoint p = pageAt(rangeNm, bearingDeg, displayNm);
    t.x = p.x;
    t.y = p.y;
    t.headingDeg = 90;
    t.lengthM = lengthM;
    t.rcsM2 = rcsM2;
    t.heightM = heightM;
    t.scatterer = kind;
    t.id = id;
    return t;
}

int spokeNear(double bearingDeg)
{
    return static_cast<int>(std::lround(bearingDeg / kSpokeDeg)) % radar::kSpokesPerTurn;
}

// A video and a receiver over a view.
struct Radar {
    radar::VideoModel video;
    radar::Receiver receiver;
    double displayNm;
    Radar(radar::Band band, double displayNm, const LandGrid* land = nullptr, OperatorControls controls = {},
          int seaState = 0)
        : displayNm(displayNm)
    {
        setUp(radar::defaultSettings(band, displayNm), land, controls, seaState);
    }
    Radar(const radar::RadarSettings& settings, double displayNm, const LandGrid* land = nullptr,
          OperatorControls controls = {}, int seaState = 0)
        : displayNm(displayNm)
    {
        setUp(settings, land, controls, seaState);
    }
    void setUp(const radar::RadarSettings& settings, const LandGrid* land, OperatorControls controls, int seaState)
    {
        video.setSea(seaState, 0);
        video.setView(settings, displayNm, land);
        receiver.configure(controls, video.cellM(), radar::stcReachM(settings, seaState));
    }
    std::vector<uint8_t> spoke(int index, uint64_t turn)
    {
        std::vector<uint8_t> cells(radar::kCellsPerSpoke);
        video.spoke((index % radar::kSpokesPerTurn + radar::kSpokesPerTurn) % radar::kSpokesPerTurn, turn, receiver,
                    cells.data());
        return cells;
    }
    // Lit cells within the window: spokes within halfDeg of bearing, ranges
    // fromNm .. toNm.
    int litCells(double bearingDeg, double halfDeg, double fromNm, double toNm, uint64_t turn)
    {
        const int s0 = spokeNear(bearingDeg - halfDeg), n = static_cast<int>(std::ceil(2 * halfDeg / kSpokeDeg));
        const int c0 = std::max(0, static_cast<int>(fromNm * kNm / video.cellM()));
        const int c1 = std::min(radar::kCellsPerSpoke - 1, static_cast<int>(toNm * kNm / video.cellM()));
        int lit = 0;
        for (int s = s0; s <= s0 + n; ++s) {
            const std::vector<uint8_t> cells = spoke(s, turn);
            for (int c = c0; c <= c1; ++c)
                lit += cells[static_cast<size_t>(c)] != 0;
        }
        return lit;
    }
    // The whole disc scan-converted into a page.
    Page page(uint64_t turn)
    {
        Page p;
        static const radar::ScanConverter converter;
        for (int s = 0; s < radar::kSpokesPerTurn; ++s)
            converter.write(p.rows, s, spoke(s, turn).data());
        return p;
    }
};

// A land grid of 2 cells a pixel from a height at page coordinates.
LandGrid landFrom(const std::function<float(double x, double y)>& height)
{
    const int32_t cpp = 2, side = (2 * kDisplayCentre + 1) * cpp;
    std::vector<float> heights(static_cast<size_t>(side) * side);
    for (int32_t j = 0; j < side; ++j)
        for (int32_t i = 0; i < side; ++i)
            heights[static_cast<size_t>(j) * side + i] = height((i + 0.5) / cpp - 0.5, (j + 0.5) / cpp - 0.5);
    return LandGrid(cpp, std::move(heights));
}

struct TableRow {
    const char* name;
    double xNm, sNm, lengthM;
};
// MSC.192(79) Table 2, the sea targets, antenna 15 m, no clutter.
const TableRow kSeaRows[] = {
    {"ship_5000gt", 11, 11, 110},          {"ship_500gt", 8, 8, 50}, {"small_vessel_reflector", 5.0, 3.7, 10},
    {"buoy_reflector", 4.9, 3.6, 1},       {"buoy", 4.6, 3.0, 1},   {"small_vessel", 3.4, 3.0, 10},
};

}  // namespace

TEST(VideoImoTable, EachTypeShowsEightScansInTenAtItsRangeAndFadesByTwiceIt)
{
    for (radar::Band band : {radar::Band::X, radar::Band::S})
        for (const TableRow& row : kSeaRows) {
            const radar::TargetType* type = radar::findTargetType(row.name);
            ASSERT_NE(type, nullptr);
            const double tableNm = band == radar::Band::X ? row.xNm : row.sNm;
            for (double factor : {1.0, 2.0}) {
                SCOPED_TRACE(std::string(band == radar::Band::X ? "X " : "S ") + row.name + " at " +
                             std::to_string(factor * tableNm) + " nm");
                const double rangeNm = factor * tableNm;
                Radar r(band, 24);
                r.video.targets() = {targetAt(rangeNm, 37, 24, radar::rcsM2(*type, band), type->heightM,
                                              type->scatterer, row.lengthM)};
                r.video.targetsMoved();
                int shown = 0, scans = 0;
                for (uint64_t seed = 1; seed <= 4; ++seed) {
                    r.video.setSeed(seed);
                    for (uint64_t turn = 0; turn < 10; ++turn, ++scans)
                        shown += r.litCells(37, 1.5, rangeNm - 0.1, rangeNm + 0.15, turn) > 0;
                }
                if (factor == 1.0)
                    EXPECT_GE(shown, scans * 8 / 10);
                else
                    EXPECT_LE(shown, scans * 2 / 10);
            }
        }
}

namespace {

// The painted arc of a point target, degrees, in one scan: the spokes with a
// lit cell at its range.
double arcDeg(Radar& r, double rangeNm, double bearingDeg, uint64_t turn)
{
    int lit = 0;
    for (int s = spokeNear(bearingDeg) - 120; s <= spokeNear(bearingDeg) + 120; ++s) {
        const std::vector<uint8_t> cells = r.spoke(s, turn);
        const int c = static_cast<int>(rangeNm * kNm / r.video.cellM());
        lit += cells[static_cast<size_t>(c)] != 0 || cells[static_cast<size_t>(c) + 1] != 0;
    }
    return lit * kSpokeDeg;
}

double medianArcDeg(const radar::RadarSettings& settings, double rcsM2)
{
    Radar r(settings, 6);
    r.video.targets() = {targetAt(3, 100, 6, rcsM2, 5, radar::Scatterer::Point, 1)};
    r.video.targetsMoved();
    std::vector<double> arcs;
    for (uint64_t turn = 0; turn < 21; ++turn)
        arcs.push_back(arcDeg(r, 3, 100, turn));
    std::nth_element(arcs.begin(), arcs.begin() + 10, arcs.end());
    return arcs[10];
}

}  // namespace

TEST(VideoBeam, APointTargetPaintsAnArcOfTheBeamwidthThatWidensWithStrengthAndBeam)
{
    // A Gaussian beam paints the bearings where SNR + pattern >= T: 2 b
    // sqrt((SNR - T) / 24.08) wide, a beamwidth at 6.02 dB over the
    // threshold. The median Swerling draw is ln 2 of the mean: the rcs is set
    // so that the median scan is 6.02 dB over T.
    radar::RadarSettings settings = radar::defaultSettings(radar::Band::X, 6);
    const double range = 3 * kNm;
    const double unit = radar::targetSnrDb(settings, 1.0, 5, radar::Scatterer::Point, range, 0);
    const double rcs = std::pow(10.0, (radar::thresholdDb() + 6.02 - unit) / 10.0) / std::log(2.0);
    // Near the threshold the noise widens the arc a little (an echo just
    // under T plus noise often crosses it); far over it the arc is the
    // pattern's own, 2 b sqrt(36.02 / 24.08) = 2.45 b at 30 dB more.
    EXPECT_NEAR(medianArcDeg(settings, rcs), settings.beamwidthDeg, 0.4 * settings.beamwidthDeg);
    const double strong = medianArcDeg(settings, rcs * 1000);
    EXPECT_NEAR(strong, 2.45 * settings.beamwidthDeg, 0.12 * 2.45 * settings.beamwidthDeg);
    // Twice the beam, the same strength on its axis: twice the arc.
    radar::RadarSettings wide = settings;
    wide.beamwidthDeg *= 2;
    EXPECT_NEAR(medianArcDeg(wide, rcs * 1000) / strong, 2.0, 0.2);
}

TEST(VideoPulse, AnEchoIsAsDeepAsHalfThePulse)
{
    for (double pulseUs : {0.1, 0.3, 1.0}) {
        SCOPED_TRACE(pulseUs);
        radar::RadarSettings settings = radar::defaultSettings(radar::Band::X, 6);
        settings.pulseUs = pulseUs;
        Radar r(settings, 6);
        r.video.targets() = {targetAt(3, 200, 6, 1e4, 5, radar::Scatterer::Point, 1)};
        r.video.targetsMoved();
        const std::vector<uint8_t> cells = r.spoke(spokeNear(200), 0);
        int first = -1, last = -1;
        for (int c = 0; c < radar::kCellsPerSpoke; ++c)
            if (cells[static_cast<size_t>(c)] != 0 && std::abs(c * r.video.cellM() - 3 * kNm) < 500)
                (first < 0 ? first : last) = c, last = c;
        ASSERT_GE(first, 0);
        const double depthM = (last - first + 1) * r.video.cellM();
        const double want = 299792458.0 * pulseUs * 1e-6 / 2;
        EXPECT_NEAR(depthM, want, 1.5 * r.video.cellM());
    }
}

TEST(VideoHorizon, ATargetShowsJustInsideTheRadarHorizonAndNeverBeyond)
{
    struct Case {
        double antennaM, targetM;
    };
    // The sea's reflection cancels the direct ray ever more toward the
    // horizon (F -> 0 there, propagation.h): a reflector of 1e14 m2 stands
    // for any echo strong enough to be seen through it 2 % inside.
    for (radar::Band band : {radar::Band::X, radar::Band::S})
        for (const Case& c : {Case{15, 10}, Case{30, 4}, Case{15, 25}}) {
            const double horizonNm = 2.23 * (std::sqrt(c.antennaM) + std::sqrt(c.targetM));
            radar::RadarSettings settings = radar::defaultSettings(band, 24);
            settings.antennaHeightM = c.antennaM;
            for (double factor : {0.98, 1.005}) {
                SCOPED_TRACE(std::to_string(c.antennaM) + " m over " + std::to_string(c.targetM) + " m at " +
                             std::to_string(factor) + " of the horizon");
                Radar r(settings, 24);
                r.video.targets() = {
                    targetAt(factor * horizonNm, 300, 24, 1e14, c.targetM, radar::Scatterer::Point, 1)};
                r.video.targetsMoved();
                int shown = 0;
                for (uint64_t turn = 0; turn < 10; ++turn)
                    shown += r.litCells(300, 1.0, factor * horizonNm - 0.1, factor * horizonNm + 0.2, turn) >= 2;
                if (factor < 1)
                    EXPECT_GE(shown, 8);
                else
                    EXPECT_EQ(shown, 0);
            }
        }
}

TEST(VideoShadow, AnIslandHidesTheShipAndTheLandBehindIt)
{
    // An island 50 m high, 0.3 nm across, 3 nm north on a 6 nm display; land
    // 20 m high from 5 nm north on. A ship 10 m high at 4 nm, behind the
    // island and then out of its shadow.
    const double pxPerNm = kDisplayRadius / 6.0;
    const LandGrid land = landFrom([&](double x, double y) -> float {
        const double dx = x - kDisplayCentre, dy = y - kDisplayCentre;
        if (std::hypot(dx, dy - 3 * pxPerNm) < 0.15 * pxPerNm)
            return 50;
        return dy > 5 * pxPerNm ? 20 : 0;
    });
    Radar r(radar::Band::X, 6, &land);
    for (double bearing : {0.0, 20.0}) {
        SCOPED_TRACE(bearing);
        r.video.targets() = {targetAt(4, bearing, 6, 3525, 10, radar::Scatterer::Complex, 50)};
        r.video.targetsMoved();
        int shown = 0, landLit = 0;
        for (uint64_t turn = 0; turn < 10; ++turn) {
            shown += r.litCells(bearing, 0.5, 3.9, 4.15, turn) > 0;
            landLit += r.litCells(bearing, 0.3, 5.2, 5.8, turn);
        }
        if (bearing == 0) {
            // Noise alone: about 0.2 false alarms in these 2,000 cells.
            EXPECT_EQ(shown, 0);
            EXPECT_LE(landLit, 2);
        } else {
            EXPECT_GE(shown, 9);
            EXPECT_GT(landLit, 100);
        }
    }
}

// Land north of shoreNm on a displayNm display, rising 1 m in 20 m inland,
// and the page the whole disc of one turn makes of it.
struct RisingCoast {
    double shoreY;
    LandGrid land;
    Page page;
    RisingCoast(double displayNm, double shoreNm)
        : shoreY(kDisplayCentre + shoreNm * kDisplayRadius / displayNm), land(landFrom([&](double, double y) -> float {
              const double mPerPx = displayNm * kNm / kDisplayRadius;
              return y > shoreY ? static_cast<float>(1 + (y - shoreY) * mPerPx / 20) : 0.0f;
          }))
    {
        Radar r(radar::Band::X, displayNm, &land);
        page = r.page(3);
    }
};

TEST(VideoLand, ACoastFacingTheRadarIsFilledAndOpenWaterIsDark)
{
    const RisingCoast coast(12, 4);
    const double shoreY = coast.shoreY;
    const Page& page = coast.page;
    int landPixels = 0, landLit = 0, waterPixels = 0, waterLit = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            if (!InsideDisplay(x, y))
                continue;
            const uint8_t code = page.at(x, y);
            EXPECT_TRUE(code == 0 || (code > radar::kVideoClassCode && code <= 255)) << x << "," << y;
            if (y > shoreY + 2) {
                ++landPixels;
                landLit += code != 0;
            } else if (y < shoreY - 4 && std::hypot(x - 200, y - 200) > 5) {
                ++waterPixels;
                waterLit += code != 0;
            }
        }
    EXPECT_GT(landPixels, 10000);
    EXPECT_GE(landLit, landPixels * 9 / 10);
    // Open water: the receiver's false alarms, 1 in 10,000 cells.
    EXPECT_LE(waterLit, waterPixels / 1000);
}

TEST(VideoLand, TheLandsGrainIsTheSameEitherSideOfTheRadar)
{
    // Land north of 0.5 nm on the 1.5 nm scale. Its grain (the faces' texture) is
    // drawn per patch of ground: west of the radar, where the patches'
    // east index is negative, it must still change from patch to patch
    // northward, not run in streaks down the columns.
    const RisingCoast coast(1.5, 0.5);
    const double shoreY = coast.shoreY;
    const Page& page = coast.page;
    // Mean step in brightness to the next pixel north and to the next east,
    // on land, in a band west of the radar and one east of it.
    struct Steps {
        double north = 0, east = 0;
    };
    const auto steps = [&](int x0, int x1) {
        Steps s;
        int n = 0;
        for (int y = static_cast<int>(shoreY) + 10; y < 340; ++y)
            for (int x = x0; x < x1; ++x) {
                const int c = page.at(x, y), north = page.at(x, y + 1), east = page.at(x + 1, y);
                if (c == 0 || north == 0 || east == 0)
                    continue;
                s.north += std::abs(c - north);
                s.east += std::abs(c - east);
                ++n;
            }
        EXPECT_GT(n, 5000);
        s.north /= n;
        s.east /= n;
        return s;
    };
    const Steps west = steps(90, 180), east = steps(220, 310);
    EXPECT_GT(west.north, 0.7 * west.east);
    EXPECT_GT(west.north, 0.7 * east.north);
}

TEST(VideoSea, SeaClutterNeverLiesOnLandAndIsDenserUpwind)
{
    // Land east of the centre from 0.3 nm on; a sea of state 3 from the north.
    const LandGrid land = landFrom([](double x, double) -> float { return x > kDisplayCentre + 20 ? 8.0f : 0.0f; });
    Radar calm(radar::Band::X, 3, &land, {}, 0), rough(radar::Band::X, 3, &land, {}, 3);
    const Page calmPage = calm.page(1), roughPage = rough.page(1);
    int differOnLand = 0, north = 0, south = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x) {
            if (!InsideDisplay(x, y))
                continue;
            if (x > kDisplayCentre + 22)
                differOnLand += calmPage.at(x, y) != roughPage.at(x, y);
            else if (x < kDisplayCentre - 10 && roughPage.at(x, y) != 0 &&
                     std::abs(x - kDisplayCentre) < std::abs(y - kDisplayCentre))
                (y > kDisplayCentre ? north : south) += 1;
        }
    EXPECT_EQ(differOnLand, 0);
    // Looking into the wind the sea is 5 dB stronger: with its fall of R^-7
    // beyond the critical range, its returns reach about 18 % further.
    EXPECT_GT(north + south, 1000);
    EXPECT_GT(north, south * 108 / 100);
}

TEST(VideoClutter, TheBoundWithoutLogarithmsNeverTurnsAwayACellThatPaints)
{
    // Against the cell's power worked out with logarithms, (1 + C) (-ln u),
    // C = keep (rain + sea (-ln v)): over draws from the tiniest to the
    // nearest 1, weak and strong clutter, and the receiver's least powers.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0), exponent(-6.0, 4.0);
    const std::vector<double> draws = {1e-300, 1e-12, 1e-4, 0.01, 0.3, 0.5, 0.9, 1 - 1e-6, 1 - 1e-12, 1.0};
    int empty = 0, turnedAway = 0;
    for (int i = 0; i < 400000; ++i) {
        const double u = i < 1000 ? draws[size_t(i) % draws.size()] : std::max(unit(random), 1e-300);
        const double v = i < 1000 ? draws[size_t(i / 10) % draws.size()] : std::max(unit(random), 1e-300);
        const double rain = i % 3 == 0 ? 0.0 : std::pow(10.0, exponent(random));
        const double sea = i % 5 == 0 ? 0.0 : std::pow(10.0, exponent(random));
        const double keep = i % 2 == 0 ? 1.0 : std::max(unit(random), 1e-3);
        const double least = std::pow(10.0, exponent(random) / 3);
        const double c = keep * (rain + sea * -std::log(v));
        const bool paints = (1.0 + c) * -std::log(u) >= least;
        const bool may = radar::clutterMayPaint(u, v, rain, sea, keep, least);
        ASSERT_TRUE(may || !paints) << "u " << u << " v " << v << " rain " << rain << " sea " << sea << " keep "
                                    << keep << " least " << least;
        empty += !paints;
        turnedAway += !may;
    }
    // And it does its work: noise alone at the threshold of a false alarm in
    // 10^4 (least ln 10^4) is turned away for a median draw, and so are most
    // cells of the mix above that stay empty.
    EXPECT_FALSE(radar::clutterMayPaint(0.5, 1.0, 0, 0, 1, std::log(1e4)));
    EXPECT_TRUE(radar::clutterMayPaint(1e-5, 1.0, 0, 0, 1, std::log(1e4)));
    EXPECT_GT(turnedAway, empty * 85 / 100);
}

TEST(VideoRain, RainAttenuatesWhatLiesBehindItByTheIntegralAlongItsDiameter)
{
    // A cell of radius r and centre rate p, raining p (1 - (d/r)^2): along a
    // diameter the two-way loss is 2 k p^alpha r_km * sqrt(pi) Gamma(alpha + 1)
    // / Gamma(alpha + 3/2). A cliff behind it, strong enough that the noise
    // adds nothing, loses exactly that.
    for (radar::Band band : {radar::Band::X, radar::Band::S}) {
        const LandGrid land = landFrom([](double, double y) -> float { return y > kDisplayCentre + 160 ? 60.0f : 0.0f; });
        Radar dry(band, 6, &land), wet(band, 6, &land);
        const PagePoint c = pageAt(2.5, 0, 6);
        wet.video.rain() = {{c.x, c.y, 1.0 / 6 * kDisplayRadius, 50}};
        const int spoke = 0;
        std::vector<float> a(radar::kCellsPerSpoke), b(radar::kCellsPerSpoke);
        dry.video.spokeVideo(spoke, 0, dry.receiver, a.data());
        wet.video.spokeVideo(spoke, 0, wet.receiver, b.data());
        const int cliff = static_cast<int>(4.8 * kNm / dry.video.cellM()) + 1;
        const radar::RainCoefficients k = radar::rainCoefficients(radar::frequencyGhz(band));
        const double want = 2 * k.k * std::pow(50.0, k.alpha) * (1.0 * kNm / 1000) * std::sqrt(std::numbers::pi) *
                            std::tgamma(k.alpha + 1) / std::tgamma(k.alpha + 1.5);
        EXPECT_GT(a[static_cast<size_t>(cliff)], 40);
        EXPECT_NEAR(a[static_cast<size_t>(cliff)] - b[static_cast<size_t>(cliff)], want, 0.05 * want + 0.2)
            << (band == radar::Band::X ? "X" : "S");
    }
}

TEST(VideoReceiver, GainMovesTheThresholdFromSpeckleToStrongEchoesOnly)
{
    const struct {
        int gain;
        double leastShare, mostShare;
    } cases[] = {{100, 0.4, 0.8}, {50, 0.3e-4, 3e-4}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gain);
        Radar r(radar::Band::X, 12, nullptr, {c.gain, 0, 0});
        long lit = 0, cells = 0;
        for (int s = 0; s < radar::kSpokesPerTurn; s += 4)
            for (uint8_t b : r.spoke(s, 0)) {
                lit += b != 0;
                ++cells;
            }
        EXPECT_GE(double(lit) / cells, c.leastShare);
        EXPECT_LE(double(lit) / cells, c.mostShare);
    }
    // At gain 0 a strong echo (a large ship at 1 nm) still shows; a weak one not.
    Radar r(radar::Band::X, 3, nullptr, {0, 0, 0});
    r.video.targets() = {targetAt(1, 45, 3, 1e5, 10, radar::Scatterer::Complex, 110, 1),
                         targetAt(2.5, 135, 3, 2.5, 2, radar::Scatterer::Complex, 10, 2)};
    r.video.targetsMoved();
    EXPECT_GT(r.litCells(45, 1, 0.9, 1.2, 0), 0);
    EXPECT_EQ(r.litCells(135, 2, 2.3, 2.7, 0), 0);
}

TEST(VideoReceiver, SeaControlClearsTheSeaNearTheRadarAndKeepsAShipInIt)
{
    const int seaState = 4;
    const double shipNm = 0.4;
    int clutter[2] = {0, 0}, ship[2] = {0, 0};
    for (int sea : {0, 100}) {
        Radar r(radar::Band::X, 3, nullptr, {50, sea, 0}, seaState);
        r.video.targets() = {targetAt(shipNm, 90, 3, 3525, 5, radar::Scatterer::Complex, 50)};
        r.video.targetsMoved();
        for (uint64_t turn = 0; turn < 3; ++turn) {
            clutter[sea / 100] += r.litCells(270, 60, 0.1, 1.0, turn);
            ship[sea / 100] += r.litCells(90, 1, shipNm - 0.03, shipNm + 0.06, turn) > 0;
        }
    }
    EXPECT_GT(clutter[0], 3000);
    EXPECT_LT(clutter[1], clutter[0] / 10);
    EXPECT_EQ(ship[0], 3);
    EXPECT_EQ(ship[1], 3);
}

TEST(VideoReceiver, RainControlKeepsTheLeadingEdgeOfAShipInRain)
{
    // A ship inside a heavy shower at 3 nm on a 6 nm display.
    int rainLit[2] = {0, 0}, edges = 0;
    for (int rain : {0, 100}) {
        Radar r(radar::Band::X, 6, nullptr, {50, 0, rain});
        const PagePoint c = pageAt(3, 60, 6);
        r.video.rain() = {{c.x, c.y, 0.8 / 6 * kDisplayRadius, 30}};
        r.video.targets() = {targetAt(3, 60, 6, 1.2e5, 10, radar::Scatterer::Complex, 110)};
        r.video.targetsMoved();
        for (uint64_t turn = 0; turn < 5; ++turn) {
            rainLit[rain / 100] += r.litCells(50, 4, 2.5, 2.9, turn) + r.litCells(70, 4, 3.1, 3.5, turn);
            if (rain == 100) {
                // The ship's first cells along its spoke.
                const std::vector<uint8_t> cells = r.spoke(spokeNear(60), turn);
                const int front = static_cast<int>((3 * kNm - 60) / r.video.cellM());
                bool lit = false;
                for (int k = front; k <= front + 4; ++k)
                    lit = lit || cells[static_cast<size_t>(k)] != 0;
                edges += lit;
            }
        }
    }
    EXPECT_GT(rainLit[0], 500);
    EXPECT_LT(rainLit[1], rainLit[0] / 5);
    EXPECT_EQ(edges, 5);
}

TEST(VideoScanConversion, EveryPixelOfTheDiscTakesItsSpokeAndTheBrightestCellItSpans)
{
    const radar::ScanConverter converter;
    Page page;
    std::vector<uint8_t> cells(radar::kCellsPerSpoke);
    std::vector<int> writes(400 * 400, 0);
    for (int s = 0; s < radar::kSpokesPerTurn; ++s) {
        // Each spoke's cells say which spoke and cell they are.
        for (int c = 0; c < radar::kCellsPerSpoke; ++c)
            cells[static_cast<size_t>(c)] = static_cast<uint8_t>(1 + (s * 7 + c) % 31);
        std::fill(page.bytes.begin(), page.bytes.end(), 0);
        converter.write(page.rows, s, cells.data());
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 400; ++x) {
                if (page.at(x, y) == 0)
                    continue;
                ++writes[static_cast<size_t>(y) * 400 + x];
                const double dx = x - 200, dy = y - 200;
                double bearing = std::atan2(dx, dy) * 180 / std::numbers::pi;
                bearing += bearing < 0 ? 360 : 0;
                const double off = std::remainder(bearing - s * kSpokeDeg, 360.0);
                EXPECT_LE(std::abs(off), kSpokeDeg / 2 + 1e-9) << x << "," << y;
                // The cells met by its distance, centre less and more half a pixel.
                const double d = std::hypot(dx, dy) * radar::kCellsPerSpoke / kDisplayRadius;
                const double half = 0.5 * radar::kCellsPerSpoke / kDisplayRadius;
                int brightest = 0;
                for (int c = 0; c < radar::kCellsPerSpoke; ++c)
                    if (c + 1 > d - half && c < d + half)
                        brightest = std::max(brightest, 1 + (s * 7 + c) % 31);
                EXPECT_EQ(page.at(x, y), radar::kVideoClassCode + brightest) << x << "," << y;
            }
    }
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            EXPECT_EQ(writes[static_cast<size_t>(y) * 400 + x], InsideDisplay(x, y) ? 1 : 0) << x << "," << y;
}

namespace {

Scenario seededScenario(int64_t seed, SweepKind sweep)
{
    Scenario s;
    s.radar.latitude = 50.95;
    s.radar.longitude = 1.45;
    s.radar.rangeNm = 6;
    s.radar.seed = seed;
    s.radar.sweep = sweep;
    s.coast.kind = CoastKind::None;
    s.clutter.seaState = 4;
    s.clutter.windFromDeg = 200;
    for (int k = 0; k < 5; ++k) {
        TargetSettings t;
        const GeoPoint at = direct({50.95, 1.45}, 70.0 * k, (1 + k) * kNm);
        t.latitude = at.latitude;
        t.longitude = at.longitude;
        t.speedKn = 12;
        t.course = 30.0 * k;
        t.lengthM = 40 + 30 * k;
        s.targets.push_back(t);
    }
    RainSettings rain;
    const GeoPoint at = direct({50.95, 1.45}, 300, 3 * kNm);
    rain.latitude = at.latitude;
    rain.longitude = at.longitude;
    rain.radiusNm = 1;
    rain.rateMmH = 8;
    s.rain.push_back(rain);
    return s;
}

struct Pages {
    Page echo, display;
};

Pages run(const Scenario& s, int ticks)
{
    ScenarioSweep sweep(std::make_unique<Scene>(s));
    Pages p;
    sweep.start(p.echo.rows);
    for (int n = 0; n < ticks; ++n)
        sweep.tick(p.echo.rows, p.display.rows);
    return p;
}

}  // namespace

TEST(VideoSweep, TheSameSeedGivesTheSameBytesAndAnotherDiffers)
{
    for (SweepKind kind : {SweepKind::Beam, SweepKind::Ring}) {
        const Pages a = run(seededScenario(1, kind), 300), b = run(seededScenario(1, kind), 300);
        const Pages c = run(seededScenario(2, kind), 300);
        EXPECT_EQ(a.echo.bytes, b.echo.bytes);
        EXPECT_EQ(a.display.bytes, b.display.bytes);
        EXPECT_NE(a.echo.bytes, c.echo.bytes);
        EXPECT_NE(a.display.bytes, c.display.bytes);
        // Every return is in class 7; the display's other classes are the
        // overlay's, the trace's and the ring's.
        for (uint8_t code : a.echo.bytes)
            EXPECT_TRUE(code == 0 || code > radar::kVideoClassCode);
    }
}

TEST(VideoSweep, TheBeamWritesTheVideoJustAheadOfItsRevealAndTheRingAllAtOnce)
{
    Scenario s = seededScenario(1, SweepKind::Beam);
    ScenarioSweep beam(std::make_unique<Scene>(s));
    Pages p;
    beam.start(p.echo.rows);
    // 2.56 s a turn: 8 spokes a tick, and two ahead.
    for (int n = 1; n <= 64; ++n) {
        beam.tick(p.echo.rows, p.display.rows);
        EXPECT_EQ(beam.spokesComputed(), 8 * n + 3);
    }
    // Behind the beam's quarter turn the sea is painted; ahead of it nothing.
    int behind = 0, ahead = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            if (p.echo.at(x, y) != 0 && (x > 200 && y > 200))
                ++behind;
            else if (p.echo.at(x, y) != 0 && (x < 199 || y < 198))
                ++ahead;
    EXPECT_GT(behind, 100);
    EXPECT_EQ(ahead, 0);

    s.radar.sweep = SweepKind::Ring;
    ScenarioSweep ring(std::make_unique<Scene>(s));
    Pages q;
    ring.start(q.echo.rows);
    ring.tick(q.echo.rows, q.display.rows);
    EXPECT_EQ(ring.spokesComputed(), 0);  // the beam's count; the ring computes whole turns
    int quadrants[4] = {0, 0, 0, 0};
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            if (q.echo.at(x, y) != 0)
                ++quadrants[(x > 200) + 2 * (y > 200)];
    for (int quadrant : quadrants)
        EXPECT_GT(quadrant, 20);
}

// A ship taller than the antenna, its hull along the line of sight: every
// spoke across its echo paints it, those that cross its own hull too.
TEST(VideoShadow, AShipTallerThanTheAntennaDoesNotHideItself)
{
    const radar::RadarSettings settings = radar::defaultSettings(radar::Band::X, 12);
    Radar r(settings, 12);
    for (double heading : {10.0, 24.0, 45.0}) {
        SCOPED_TRACE(heading);
        radar::VideoTarget ship = targetAt(6, 21, 12, 1e5, 2 * settings.antennaHeightM, radar::Scatterer::Complex, 300);
        ship.headingDeg = heading;
        r.video.targets() = {ship};
        r.video.targetsMoved();
        for (uint64_t turn = 0; turn < 4; ++turn)
            for (double off = -1; off <= 1; off += kSpokeDeg) {
                const std::vector<uint8_t> cells = r.spoke(spokeNear(21 + off), turn);
                int lit = 0;
                for (int c = static_cast<int>(5.8 * kNm / r.video.cellM()); c <= 6.2 * kNm / r.video.cellM(); ++c)
                    lit += cells[static_cast<size_t>(c)] != 0;
                EXPECT_GT(lit, 0) << "turn " << turn << ", " << off << " degrees off";
            }
    }
}
