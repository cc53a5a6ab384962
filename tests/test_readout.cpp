// Reading the display: the pixel under the pointer against GeographicLib's
// inverse problem, the text of ranges, bearings, positions and the clock,
// the range scale's steps, and the markers drawn and taken off again.
#include "raster.h"
#include "readout.h"
#include "scene.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

struct Page {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(400 * 400, 0);
    RowTable rows{bytes.data(), 400, 400};
};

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
