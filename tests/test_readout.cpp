// Reading the display: the pixel under the pointer against GeographicLib's
// inverse problem, the text of ranges, bearings, positions and the clock,
// the range scale's steps and the rings that go with them, the markers drawn
// and taken off again, and which ship's echo the display shows under the
// pointer.
#include "raster.h"
#include "readout.h"
#include "scene.h"
#include "sweep.h"

#include "scenario_support.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <vector>

namespace {

const GeoPoint kRadar{50.95, 1.45};

Scenario openSea(double rangeNm)
{
    Scenario s;
    s.radar.latitude = kRadar.latitude;
    s.radar.longitude = kRadar.longitude;
    s.radar.rangeNm = rangeNm;
    s.coast.kind = CoastKind::None;
    return s;
}

TargetSettings ship(const std::string& name, double bearing, double nm, double lengthM)
{
    TargetSettings t;
    t.name = name;
    const GeoPoint at = direct(kRadar, bearing, nm * kMetresPerNm);
    t.latitude = at.latitude;
    t.longitude = at.longitude;
    t.lengthM = lengthM;
    return t;
}

// The radii of the circles the overlay drew, read where they cross the
// column twelve pixels east of the centre below it, clear of the bearing
// scale's ticks and labels and the rings' labels: each circle once, rounded to the pixel.
std::vector<int> circleRadii(const Page& display)
{
    std::vector<int> radii;
    int previousY = 1000;
    for (int y = 199; y >= 0; --y) {
        if (display.at(212, y) != kSceneOverlayCode)
            continue;
        if (y != previousY - 1)
            radii.push_back(int(std::lround(std::hypot(12.0, 200.0 - y))));
        previousY = y;
    }
    return radii;
}

// Line `line` of a status text, counting from 0.
std::string lineOf(const std::string& text, int line)
{
    std::stringstream in(text);
    std::string out;
    for (int i = 0; i <= line; ++i)
        std::getline(in, out);
    return out;
}

}  // namespace

TEST(Readout, PixelsAgainstTheGeodesicInverseProblem)
{
    // The projection is azimuthal equidistant, so a pixel's geodesic distance
    // from the radar is its page distance times the scale and its azimuth the
    // page angle: GeographicLib's inverse problem between the radar and the
    // position read must give both back.
    const GeoPoint centres[] = {
        {51.03, 1.45}, {0, 179.99}, {-33.9, 18.4}, {71.5, -20}, {-89.5, 0}};
    const double ranges[] = {0.25, 12, 96};
    const struct {
        int32_t x, y;
    } pixels[] = {{200, 200}, {201, 200}, {200, 399}, {200, 0}, {0, 200}, {399, 200}, {341, 341},
                  {59, 341}, {123, 45}, {262, 17}, {0, 0}, {399, 399}, {342, 342}, {58, 341}};
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    for (const GeoPoint& c : centres)
        for (double range : ranges) {
            const Projection projection(c, range);
            for (const auto& p : pixels) {
                SCOPED_TRACE(testing::Message() << "centre " << c.latitude << "," << c.longitude
                                                << " range " << range << " pixel " << p.x << ","
                                                << p.y);
                const PixelReadout r = ReadPixel(projection, p.x, p.y);
                const double dx = p.x - 200.0, dy = p.y - 200.0;
                ASSERT_EQ(r.onDisplay, dx * dx + dy * dy <= 200.0 * 200.0);
                if (!r.onDisplay)
                    continue;
                double s12 = 0, azi1 = 0, azi2 = 0;
                wgs84.Inverse(c.latitude, c.longitude, r.position.latitude, r.position.longitude,
                              s12, azi1, azi2);
                const double pageMetres = std::hypot(dx, dy) * projection.metresPerPixel();
                EXPECT_NEAR(s12, pageMetres, 1e-6);
                EXPECT_NEAR(r.rangeNm, pageMetres / kMetresPerNm, 1e-9);
                if (dx == 0 && dy == 0)
                    continue;
                const double pageBearing = std::fmod(std::atan2(dx, dy) * 180 / M_PI + 360, 360);
                EXPECT_NEAR(std::remainder(azi1 - pageBearing, 360), 0, 1e-7);
                EXPECT_NEAR(std::remainder(r.bearing - pageBearing, 360), 0, 1e-7);
                EXPECT_GE(r.bearing, 0);
                EXPECT_LT(r.bearing, 360);
            }
        }
}

TEST(Readout, TextOfRangesBearingsPositionsAndTheClock)
{
    const struct {
        double value;
        const char* text;
    } bearings[] = {{45, "045.0\u00b0"},    {0, "000.0\u00b0"},      {359.94, "359.9\u00b0"},
                    {359.96, "000.0\u00b0"}, {-0.2, "359.8\u00b0"}, {180.05, "180.1\u00b0"}},
      ranges[] = {{2.3456, "2.35 nm"}, {0, "0.00 nm"}, {96.004, "96.00 nm"}},
      clocks[] = {{0, "00:00:00"}, {59.99, "00:00:59"}, {3725.5, "01:02:05"}, {360000, "100:00:00"}};
    for (const auto& b : bearings)
        EXPECT_EQ(FormatBearing(b.value), b.text) << b.value;
    for (const auto& r : ranges)
        EXPECT_EQ(FormatRange(r.value), r.text) << r.value;
    for (const auto& c : clocks)
        EXPECT_EQ(FormatClock(c.value), c.text) << c.value;

    const struct {
        GeoPoint position;
        const char* text;
    } positions[] = {
        {{51.10205, 1.45}, "51\u00b006.123'N 001\u00b027.000'E"},
        {{-33.5, -70.25}, "33\u00b030.000'S 070\u00b015.000'W"},
        // A minute that rounds up to 60 carries into the degree.
        {{0.9999999999, -0.9999999999}, "01\u00b000.000'N 001\u00b000.000'W"},
        // Nothing south or west of zero once rounded.
        {{-0.0000001, -0.0000001}, "00\u00b000.000'N 000\u00b000.000'E"},
        {{12, 190}, "12\u00b000.000'N 170\u00b000.000'W"},
        {{-90, 180}, "90\u00b000.000'S 180\u00b000.000'W"},
    };
    for (const auto& p : positions)
        EXPECT_EQ(FormatPosition(p.position), p.text);
    EXPECT_EQ(FormatScale(0.25), "0.25 nm");
    EXPECT_EQ(FormatScale(12), "12 nm");
}

TEST(Readout, RangeScaleSteps)
{
    const struct {
        double from;
        int direction;
        double to;
    } cases[] = {{12, +1, 24},  {12, -1, 6},    {0.25, -1, 0.25}, {96, +1, 96}, {0.25, +1, 0.5},
                 {0.75, +1, 1.5}, {1.5, -1, 0.75}, {10, +1, 12},    {10, -1, 6},  {0.3, -1, 0.25},
                 {0.3, +1, 0.5}, {50, +1, 96},   {50, -1, 48},     {12, 0, 12}};
    for (const auto& c : cases)
        EXPECT_EQ(NextRangeStep(c.from, c.direction), c.to) << c.from << " " << c.direction;
}

TEST(Readout, MarkersLieOnTheirCircleAndLineAndComeOffAgain)
{
    const Projection projection({51.03, 1.45}, 12);
    std::mt19937 rng(7);
    const struct {
        int32_t x, y;
    } clicks[] = {{300, 200}, {200, 350}, {130, 90}, {201, 201}, {341, 341}};
    for (const auto& click : clicks) {
        SCOPED_TRACE(testing::Message() << click.x << "," << click.y);
        Page page;
        for (uint8_t& b : page.bytes)
            b = static_cast<uint8_t>(rng() % 128);  // nothing of the markers' class 4
        const std::vector<uint8_t> before = page.bytes;
        const Markers m = MarkersAt(projection, click.x, click.y);
        ASSERT_TRUE(m.set);
        MarkerOverlay overlay;
        overlay.draw(page.rows, m, 12);
        const double radius = std::hypot(click.x - 200.0, click.y - 200.0);
        const double a = std::atan2(click.x - 200.0, click.y - 200.0);
        int drawn = 0;
        for (const PointRec& p : overlay.circle())
            EXPECT_NEAR(std::hypot(p.x - 200.0, p.y - 200.0), radius, 0.71);
        for (const PointRec& p : overlay.line()) {
            // Distance from the ray: within half a pixel's diagonal.
            const double along = (p.x - 200.0) * std::sin(a) + (p.y - 200.0) * std::cos(a);
            const double across = (p.x - 200.0) * std::cos(a) - (p.y - 200.0) * std::sin(a);
            EXPECT_GE(along, -0.71);
            EXPECT_LE(std::abs(across), 0.71);
        }
        for (size_t i = 0; i < page.bytes.size(); ++i)
            if (page.bytes[i] != before[i]) {
                ++drawn;
                EXPECT_EQ(page.bytes[i], kMarkerCode);
            }
        // Dashed: about half of each figure's pixels.
        const size_t figure = overlay.circle().size() + overlay.line().size();
        EXPECT_GT(drawn, int(figure / 3));
        EXPECT_LT(drawn, int(figure * 2 / 3 + 8));
        overlay.restore(page.rows);
        EXPECT_EQ(page.bytes, before);
        overlay.restore(page.rows);  // twice is once
        EXPECT_EQ(page.bytes, before);
    }

    // A marker beyond a shorter scale leaves only its line on the display;
    // none is drawn for markers not set, or for a click off the display.
    Page page;
    MarkerOverlay overlay;
    Markers far = MarkersAt(projection, 390, 200);
    overlay.draw(page.rows, far, 6);
    EXPECT_TRUE(overlay.circle().empty());
    EXPECT_FALSE(overlay.line().empty());
    overlay.draw(page.rows, Markers{}, 12);
    EXPECT_FALSE(overlay.drawn());
    EXPECT_EQ(std::count(page.bytes.begin(), page.bytes.end(), 0), 400 * 400);
    EXPECT_FALSE(MarkersAt(projection, 0, 0).set);
}

TEST(Readout, RingsGoWithTheScaleAndTheRimIsAlwaysThere)
{
    // As marine radars pair them, for every step of the range scale.
    const double paired[] = {0.05, 0.1, 0.25, 0.25, 0.5, 1, 2, 4, 8, 16};
    for (size_t i = 0; i < kRangeSteps.size(); ++i)
        EXPECT_EQ(StandardRingsNm(kRangeSteps[i]), paired[i]) << kRangeSteps[i];
    // Off the list (a range from the file or the command line): a quarter.
    EXPECT_EQ(StandardRingsNm(10), 2.5);
    EXPECT_EQ(StandardRingsNm(2), 0.5);

    // The scenario's own rings hold at its own range only.
    const struct {
        const char* name;
        double ownRangeNm;
        bool ringsGiven;
        double ringsNm;  // as the scenario holds them
        double viewNm;
        double drawnNm;  // 0: no ring, only the rim
    } cases[] = {
        {"given, held at its own range", 12, true, 3, 12, 3},
        {"given, paired after a change up", 12, true, 3, 96, 16},
        {"given, paired after a change down", 12, true, 2, 1.5, 0.25},
        {"given, paired at 3 nm", 12, true, 2, 3, 0.5},
        {"none given, the reader's own at its own range", 10, false, 2.5, 10, 2.5},
        {"none given, paired after a change", 10, false, 2.5, 12, 2},
        {"given wider than the range", 1.5, true, 2, 1.5, 0},
        {"switched off, at its own range", 12, true, 0, 12, 0},
        {"switched off, after a change", 12, true, 0, 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scenario s = openSea(c.ownRangeNm);
        s.radar.ringsGiven = c.ringsGiven;
        s.radar.ringsNm = c.ringsNm;
        Scene scene(s);
        Page echo, display;
        scene.setView(kRadar, c.viewNm, 0);
        EXPECT_EQ(scene.ringsNm(), c.drawnNm);
        scene.drawOverlay(display.rows);
        std::vector<int> expected;
        if (c.drawnNm > 0)
            for (int k = 1; k * c.drawnNm <= c.viewNm * (1 + 1e-9); ++k)
                expected.push_back(int(std::lround(k * c.drawnNm * 200 / c.viewNm)));
        if (expected.empty() || expected.back() != 200)
            expected.push_back(200);  // the rim
        EXPECT_EQ(circleRadii(display), expected);
    }

    // Every step of the scale, stepped to from a scenario's own range.
    for (double range : kRangeSteps) {
        SCOPED_TRACE(range);
        Scenario s = openSea(12);
        s.radar.ringsGiven = true;
        s.radar.ringsNm = 3;
        Scene scene(s);
        Page echo, display;
        scene.setView(kRadar, range, 0);
        scene.drawOverlay(display.rows);
        const double rings = range == 12 ? 3 : StandardRingsNm(range);
        const std::vector<int> radii = circleRadii(display);
        ASSERT_EQ(radii.size(), size_t(std::lround(range / rings)));
        EXPECT_EQ(radii.back(), 200);
    }

    // A spacing far under a pixel fills the disc once, without a circle for
    // every ring asked for.
    Scenario dense = openSea(96);
    dense.radar.ringsGiven = true;
    dense.radar.ringsNm = 1e-9;
    Page display;
    Scene(dense).drawOverlay(display.rows);
    for (int y = 0; y <= 150; ++y)
        ASSERT_EQ(display.at(205, y), kSceneOverlayCode) << y;
}

TEST(Readout, TheStatusLineNamesTheRingsDrawn)
{
    Scenario s = openSea(1.5);
    s.radar.ringsGiven = true;
    s.radar.ringsNm = 2;  // wider than the range: none is drawn
    ScenarioSweep sweep(std::make_unique<Scene>(s));
    Page echo;
    sweep.start(echo.rows);
    EXPECT_EQ(lineOf(StatusText(sweep, std::nullopt, {}), 0), "Range 1.5 nm   Rings off");
    sweep.setView(echo.rows, kRadar, 3);
    EXPECT_EQ(lineOf(StatusText(sweep, std::nullopt, {}), 0), "Range 3 nm   Rings 0.5 nm");
}

TEST(Readout, TheStatusLineGivesOwnShipsHeadingAndSpeedAndWhatIsOrdered)
{
    // Before any order: the scenario's course and speed, both as steered and
    // as ordered. Then an order to port and faster, part carried out: the
    // heading 350 - 30 deg/min x 10 s, the speed 12 + 5 kn/min x 10 s.
    Scenario s = openSea(6);
    s.radar.course = 350;
    s.radar.courseGiven = true;
    s.radar.speedKn = 12;
    ScenarioSweep sweep(std::make_unique<Scene>(s));
    Page echo, display;
    sweep.start(echo.rows);
    EXPECT_EQ(lineOf(StatusText(sweep, std::nullopt, {}), 5), "Hdg 350.0\u00b0\u2192350.0\u00b0  12.0\u219212.0 kn");
    sweep.orderOwnShip(300.5, 20);
    for (int n = 0; n < 1000; ++n)
        sweep.tick(echo.rows, display.rows);
    EXPECT_EQ(lineOf(StatusText(sweep, std::nullopt, {}), 5), "Hdg 345.0\u00b0\u2192300.5\u00b0  12.8\u219220.0 kn");
    // The markers follow; a note has the last line.
    Markers m;
    m.set = true;
    m.rangeNm = 2.5;
    m.bearing = 90;
    const std::string text = StatusText(sweep, std::nullopt, m, {}, "a note");
    EXPECT_EQ(lineOf(text, 5), "Hdg 345.0\u00b0\u2192300.5\u00b0  12.8\u219220.0 kn   VRM 2.50 nm   EBL 090.0\u00b0");
    EXPECT_EQ(lineOf(text, 6), "a note");
}

TEST(Readout, TheShipNamedIsTheEchoWhereTheDisplayShowsIt)
{
    // A ship steaming north at 4 x 20 kn, 18 pixels a second at 0.25 nm:
    // once the beam (or the ring) has passed it and gone on, the echo page
    // holds it further north than the display shows it.
    for (SweepKind kind : {SweepKind::Beam, SweepKind::Ring}) {
        SCOPED_TRACE(kind == SweepKind::Beam ? "beam" : "ring");
        Scenario s = openSea(0.25);
        s.radar.sweep = kind;
        s.radar.timeFactor = 4;
        s.radar.ringsGiven = true;
        s.radar.ringsNm = 0;
        TargetSettings t = ship("ship", 90, 0.1, 10);
        t.speedKn = 20;
        s.targets.push_back(t);
        ScenarioSweep sweep(std::make_unique<Scene>(s));
        Page echo, display;
        sweep.start(echo.rows);
        // A quarter turn past the ship (bearing 090), or the ring 60 pixels past it.
        for (int n = 0; n < (kind == SweepKind::Beam ? 128 : 140); ++n)
            sweep.tick(echo.rows, display.rows);

        // Named only where the display shows a return, over the ship's block
        // as it was when the beam painted it; its arc beyond the block, wider
        // than the ship, names nothing.
        int shown = 0, lit = 0;
        for (int32_t y = 0; y < 400; ++y)
            for (int32_t x = 0; x < 400; ++x) {
                const uint8_t code = display.at(x, y);
                const bool video = (code >> 5) == 7 && (code & 31) != 0;
                lit += video;
                const int named = sweep.paintedTarget(x, y);
                ASSERT_TRUE(named == -1 || (named == 0 && video)) << x << "," << y << " code " << int(code) << " echo " << int(echo.at(x, y));
                shown += named == 0;
            }
        EXPECT_GE(shown, 4);
        EXPECT_GT(lit, shown);

        // Where the echo page has it now, the display shows nothing, and the
        // status line names no ship; over what the display shows, it does.
        const Scene::Echo now = sweep.scene().echo(0);
        ASSERT_TRUE(now.shown);
        const int32_t x = now.x0, y = now.y0 + now.size - 1;
        ASSERT_EQ(display.at(x, y), 0);
        EXPECT_EQ(lineOf(StatusText(sweep, PointerPixel{x, y}, {}), 3), "");
        for (int32_t py = 0; py < 400; ++py)
            for (int32_t px = 0; px < 400; ++px)
                if (sweep.paintedTarget(px, py) == 0) {
                    EXPECT_EQ(lineOf(StatusText(sweep, PointerPixel{px, py}, {}), 3).rfind("ship:  ", 0), 0u);
                    py = 400;
                    break;
                }
    }
}

TEST(Readout, OverlappingEchoesAndTheEdgesOfTheirBoxes)
{
    // Two ships whose boxes overlap: the later one names the pixels where
    // they meet. After a whole turn each pixel named is one the display
    // shows a return on, in the box of the ship it names, and not one pixel
    // beyond either box.
    Scenario s = openSea(0.25);
    s.radar.ringsGiven = true;
    s.radar.ringsNm = 0;
    s.targets.push_back(ship("first", 60, 0.12, 16));
    s.targets.push_back(ship("second", 60, 0.124, 10));
    ScenarioSweep sweep(std::make_unique<Scene>(s));
    Page echo, display;
    sweep.start(echo.rows);
    for (int n = 0; n < 260; ++n)
        sweep.tick(echo.rows, display.rows);
    const Scene::Echo a = sweep.scene().echo(0), b = sweep.scene().echo(1);
    ASSERT_TRUE(a.shown && b.shown);
    const auto inside = [](const Scene::Echo& e, int32_t x, int32_t y) {
        return x >= e.x0 && x < e.x0 + e.size && y >= e.y0 && y < e.y0 + e.size;
    };
    int first = 0, second = 0;
    for (int32_t y = 0; y < 400; ++y)
        for (int32_t x = 0; x < 400; ++x) {
            const int expected = inside(b, x, y) ? 1 : inside(a, x, y) ? 0 : -1;
            const int named = sweep.paintedTarget(x, y);
            if (named < 0)
                continue;
            ASSERT_EQ(named, expected) << x << "," << y;
            ASSERT_NE(display.at(x, y), 0) << x << "," << y;
            first += named == 0;
            second += named == 1;
        }
    // They do overlap, and each is named where it shows.
    EXPECT_TRUE(inside(a, b.x0, b.y0) || inside(a, b.x0 + b.size - 1, b.y0 + b.size - 1) ||
                inside(a, b.x0, b.y0 + b.size - 1) || inside(a, b.x0 + b.size - 1, b.y0));
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_GT(first, 0);
    // Off the page: none.
    EXPECT_EQ(sweep.paintedTarget(-1, 200), -1);
    EXPECT_EQ(sweep.paintedTarget(200, 400), -1);
}
