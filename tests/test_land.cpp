// Land for a view: GSHHG's land, sea, lakes and islands at known places,
// views that hold no bin corner, GeoJSON polygons with holes and lines,
// the rise of the land from the shore, and the [coast] keys that set it.
#include "land.h"
#include "scenario.h"
#include "shorelines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

bool haveGshhg(char letter)
{
    return fs::exists(std::string(kGshhgFolder) + "/binned_GSHHS_" + letter + ".nc");
}

Scenario worldAt(GeoPoint centre, double rangeNm)
{
    Scenario s;
    s.radar.latitude = centre.latitude;
    s.radar.longitude = centre.longitude;
    s.radar.rangeNm = rangeNm;
    return s;
}

float heightAt(const LandGrid& grid, const Projection& projection, GeoPoint p)
{
    const PagePoint at = projection.toPage(p);
    return grid.heightAtPage(at.x, at.y);
}

TEST(LandGrid, GshhgKnownPlacesAreLandOrWater)
{
    if (!haveGshhg('f') || !haveGshhg('h') || !haveGshhg('i'))
        GTEST_SKIP() << "the gmt-gshhg packages are not installed";
    struct Place {
        const char* what;
        GeoPoint centre;
        double rangeNm;
        GeoPoint point;
        bool land;
    };
    const Place places[] = {
        {"Kent above Dover", {51.12, 1.33}, 6, {51.13, 1.25}, true},
        {"the Channel off Dover", {51.12, 1.33}, 6, {51.05, 1.40}, false},
        {"France at Guînes", {51.03, 1.45}, 24, {50.86, 1.86}, true},
        {"Lake Geneva", {46.48, 6.60}, 12, {46.45, 6.55}, false},
        {"Lausanne", {46.48, 6.60}, 12, {46.52, 6.63}, true},
        {"Lake Geneva, high resolution", {46.45, 6.55}, 36, {46.45, 6.55}, false},
        {"Lausanne, high resolution", {46.45, 6.55}, 36, {46.55, 6.65}, true},
        {"the Isle of Wight", {50.75, -1.20}, 12, {50.67, -1.30}, true},
        {"the Solent", {50.75, -1.20}, 12, {50.78, -1.22}, false},
        {"the Channel off Ventnor", {50.75, -1.20}, 12, {50.56, -1.20}, false},
        {"London, intermediate resolution", {51.12, 1.33}, 96, {51.50, -0.12}, true},
        {"the North Sea, intermediate resolution", {51.12, 1.33}, 96, {52.30, 2.50}, false},
        {"Calais, intermediate resolution", {51.12, 1.33}, 96, {50.80, 2.20}, true},
    };
    for (const Place& place : places) {
        const Projection projection(place.centre, place.rangeNm);
        const LandGrid grid = BuildLandGrid(worldAt(place.centre, place.rangeNm), projection, 1);
        const PagePoint at = projection.toPage(place.point);
        ASSERT_LT(std::hypot(at.x - kDisplayCentre, at.y - kDisplayCentre), kDisplayRadius) << place.what;
        EXPECT_EQ(heightAt(grid, projection, place.point) > 0, place.land) << place.what;
    }
}

// At 0.25 nm no bin corner is on the page: the level still comes from the
// bin's corners, through the shorelines between them and the page.
TEST(LandGrid, GshhgViewWithNoBinCornerIsFilled)
{
    if (!haveGshhg('f'))
        GTEST_SKIP() << "gmt-gshhg-full is not installed";
    struct View {
        const char* what;
        GeoPoint centre;
        bool land;
    };
    const View views[] = {
        {"inland France, near Bourges", {47.08, 2.40}, true},
        {"the Bay of Biscay", {45.50, -5.00}, false},
        {"the middle of the Channel", {50.30, -2.00}, false},
        {"inland England, Oxford", {51.75, -1.26}, true},
    };
    for (const View& view : views) {
        const Projection projection(view.centre, 0.25);
        const LandGrid grid = BuildLandGrid(worldAt(view.centre, 0.25), projection, 2);
        ASSERT_EQ(grid.side(), 802);
        size_t land = 0;
        for (float h : grid.heights())
            land += h > 0;
        EXPECT_EQ(land, view.land ? grid.heights().size() : 0u) << view.what;
        if (view.land) {  // far from any water: full height
            EXPECT_FLOAT_EQ(grid.heightAtPage(200, 200), 30.0f) << view.what;
        }
    }
}

// The Dover view at 12 nm: every land cell is above 0, the shore is low and
// land well inland stands at the coast's full height.
TEST(LandGrid, GshhgLandRisesFromTheShore)
{
    if (!haveGshhg('f'))
        GTEST_SKIP() << "gmt-gshhg-full is not installed";
    Scenario s = worldAt({51.12, 1.33}, 12);
    s.coast.landHeightM = 50;
    s.coast.landRampNm = 1;
    const Projection projection({51.12, 1.33}, 12);
    const LandGrid grid = BuildLandGrid(s, projection, 2);
    EXPECT_FLOAT_EQ(heightAt(grid, projection, {51.20, 1.10}), 50.0f);  // Kent, miles inland
    EXPECT_EQ(heightAt(grid, projection, {51.05, 1.40}), 0.0f);          // the Channel
    // Along the line from the sea towards Canterbury the height never falls
    // while it rises, and starts low at the shore.
    float previous = 0, firstLand = -1;
    for (int k = 0; k <= 200; ++k) {
        const GeoPoint p{51.10 + k * 0.0005, 1.40 - k * 0.0007};
        const float h = heightAt(grid, projection, p);
        if (h > 0 && firstLand < 0)
            firstLand = h;
        if (firstLand >= 0) {
            EXPECT_GE(h + 1e-3f, previous) << k;
        }
        previous = h;
    }
    ASSERT_GT(firstLand, 0);
    EXPECT_LT(firstLand, 50 * 0.1);
}

class MapFile {
public:
    explicit MapFile(const std::string& text)
        : path_(fs::temp_directory_path() / ("tarnscope-land-" + std::to_string(::getpid()) + ".geojson"))
    {
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~MapFile() { fs::remove(path_); }
    std::string path() const { return path_.string(); }

private:
    fs::path path_;
};

Scenario mapAt(GeoPoint centre, double rangeNm, const std::string& path)
{
    Scenario s = worldAt(centre, rangeNm);
    s.coast.kind = CoastKind::GeoJson;
    s.coast.file = path;
    return s;
}

// Near (0, 0) a degree of latitude is 110.6 km and of longitude 111.3 km;
// at 2 nm a page pixel is 18.52 m and 0.01 degrees is about 60 pixels.
TEST(LandGrid, GeoJsonPolygonsHolesAndLines)
{
    const MapFile map(R"({"type": "FeatureCollection", "features": [
      {"type": "Feature", "properties": {"name": "island", "tags": {"a": [1, 2]}},
       "geometry": {"type": "Polygon", "coordinates": [
         [[-0.02, -0.02], [0.02, -0.02], [0.02, 0.02], [-0.02, 0.02], [-0.02, -0.02]],
         [[-0.005, -0.005], [-0.005, 0.005], [0.005, 0.005], [0.005, -0.005], [-0.005, -0.005]]]}},
      {"type": "Feature", "properties": {"height_m": 120},
       "geometry": {"type": "MultiPolygon", "coordinates": [
         [[[0.025, 0.025], [0.03, 0.025], [0.03, 0.03], [0.025, 0.03]]]]}},
      {"type": "Feature", "properties": {"height_m": 8},
       "geometry": {"type": "LineString", "coordinates": [[-0.03, -0.025], [0.03, -0.027]]}}
    ]})");
    Scenario s = mapAt({0, 0}, 2, map.path());
    s.coast.landRampNm = 0;
    const Projection projection({0, 0}, 2);
    const LandGrid grid = BuildLandGrid(s, projection, 2);
    struct Point {
        const char* what;
        GeoPoint p;
        float height;
    };
    const Point points[] = {
        {"inside the outline", {0.012, 0.0}, 30},
        {"inside the outline, other side", {-0.015, -0.01}, 30},
        {"in the hole", {0.0, 0.0}, 0},
        {"in the hole near its edge", {0.004, -0.004}, 0},
        {"outside", {0.0, 0.023}, 0},
        {"the small island with its own height", {0.0275, 0.0275}, 120},
        {"the breakwater line", {-0.026, 0.0}, 8},
        {"beside the breakwater", {-0.0245, 0.0}, 0},
    };
    for (const Point& point : points)
        EXPECT_FLOAT_EQ(heightAt(grid, projection, point.p), point.height) << point.what;
}

// A straight shore: land south of latitude 0. The land is at 0.x of its
// height x of the ramp in from the shore, within a cell's share.
TEST(LandGrid, HeightRisesEvenlyOverTheRamp)
{
    const MapFile map(R"({"type": "Polygon", "coordinates": [[[-1, -1], [1, -1], [1, 0], [-1, 0], [-1, -1]]]})");
    Scenario s = mapAt({0, 0}, 6, map.path());
    s.coast.landHeightM = 40;
    s.coast.landRampNm = 1;
    const Projection projection({0, 0}, 6);
    const int32_t cellsPerPixel = 2;
    const LandGrid grid = BuildLandGrid(s, projection, cellsPerPixel);
    const double rampPx = kMetresPerNm / projection.metresPerPixel();  // 33.3
    const double shoreY = projection.toPage({0, 0}).y;
    const double cellPx = 1.0 / cellsPerPixel;
    for (double share : {0.0, 0.1, 0.25, 0.5, 0.75, 0.99, 1.0, 1.5, 3.0}) {
        const double y = shoreY - share * rampPx - cellPx / 2;
        const float h = grid.heightAtPage(200, y);
        EXPECT_NEAR(h, 40 * std::min(share, 1.0), 40 * cellPx / rampPx) << share;
        EXPECT_GT(h, 0) << share;
    }
    EXPECT_EQ(grid.heightAtPage(200, shoreY + cellPx), 0);
    // Water just off the page (the shore about 3.4 pixels above its top
    // row) still lowers the land at its edge.
    const MapFile south(R"({"type": "Polygon", "coordinates": [[[-1, -1], [1, -1], [1, 0.1022], [-1, 0.1022]]]})");
    const LandGrid top = BuildLandGrid(mapAt({0, 0}, 6, south.path()), projection, 1);
    const double offPage = projection.toPage({0.1022, 0}).y - 400;
    ASSERT_GT(offPage, 1);
    const double defaultRampPx = rampPx / 2;
    EXPECT_NEAR(top.heightAtPage(200, 400), 30 * offPage / defaultRampPx, 30 / defaultRampPx);
}

TEST(LandGrid, NoneEmptyAndBadArguments)
{
    Scenario s = worldAt({51, 1}, 12);
    s.coast.kind = CoastKind::None;
    const Projection projection({51, 1}, 12);
    EXPECT_TRUE(BuildLandGrid(s, projection, 2).empty());
    EXPECT_EQ(BuildLandGrid(s, projection, 2).heightAtPage(200, 200), 0);
    EXPECT_THROW(BuildLandGrid(s, projection, 0), std::invalid_argument);
    EXPECT_THROW(BuildLandGrid(s, projection, kMaxLandCellsPerPixel + 1), std::invalid_argument);
    EXPECT_THROW(LandGrid(1, std::vector<float>(10)), std::invalid_argument);
    EXPECT_THROW(LandGrid(0, std::vector<float>(4)), std::invalid_argument);
    const LandGrid two(1, {0, 1, 2, 3});
    EXPECT_EQ(two.side(), 2);
    EXPECT_EQ(two.heightAtPage(1, 0), 1);
    EXPECT_EQ(two.heightAtPage(0, 1), 2);
    EXPECT_EQ(two.heightAtPage(2, 0), 0);
    EXPECT_EQ(two.heightAtPage(-1, 0), 0);
    EXPECT_EQ(two.heightAtPage(std::nan(""), 0), 0);
}

std::string scenarioError(const std::string& text)
{
    try {
        ParseScenario(text, "s.toml");
    } catch (const ScenarioError& e) {
        return e.what();
    }
    return "";
}

TEST(LandGrid, CoastKeysAreReadAndChecked)
{
    const std::string radar = "[radar]\nlatitude = 51\nlongitude = 1\n[coast]\n";
    const Scenario defaults = ParseScenario(radar, "s.toml");
    EXPECT_EQ(defaults.coast.landHeightM, 30);
    EXPECT_EQ(defaults.coast.landRampNm, 0.5);
    const Scenario given = ParseScenario(radar + "land_height_m = 120\nland_ramp_nm = 0\n", "s.toml");
    EXPECT_EQ(given.coast.landHeightM, 120);
    EXPECT_EQ(given.coast.landRampNm, 0);
    struct Bad {
        std::string line;
        std::string message;
    };
    const Bad bad[] = {
        {"land_height_m = 0", "s.toml:5:17: land_height_m must be above 0 and at most 9000 (got 0)"},
        {"land_height_m = -3", "s.toml:5:17: land_height_m must be above 0 and at most 9000 (got -3)"},
        {"land_height_m = 9001", "s.toml:5:17: land_height_m must be above 0 and at most 9000 (got 9001)"},
        {"land_height_m = nan", "s.toml:5:17: land_height_m must be a finite number (got nan)"},
        {"land_height_m = \"high\"", "s.toml:5:17: land_height_m must be a number (got a string)"},
        {"land_ramp_nm = -0.1", "s.toml:5:16: land_ramp_nm must be between 0 and 96 (got -0.1)"},
        {"land_ramp_nm = 97", "s.toml:5:16: land_ramp_nm must be between 0 and 96 (got 97)"},
        {"land_rise_nm = 1", "s.toml:5:1: unknown key 'land_rise_nm' in [coast]"},
    };
    for (const Bad& b : bad)
        EXPECT_EQ(scenarioError(radar + b.line + "\n"), b.message);
}

TEST(LandGrid, BadHeightInAMapIsRefusedWhereItIs)
{
    const std::string before = R"({"type": "Feature", "properties": {"height_m": )";
    const std::string after = R"(}, "geometry": {"type": "LineString", "coordinates": [[0, 0], [1, 1]]}})";
    for (const std::string value : {"0", "-5", "\"tall\"", "9001", "null"}) {
        try {
            ParseGeoJsonMap(before + value + after, "m.geojson");
            ADD_FAILURE() << value;
        } catch (const ScenarioError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "m.geojson:1:48: properties.height_m: height_m must be a number of metres above 0 and at most 9000")
                << value;
        }
    }
    // Given twice is refused as any key given twice; other properties are
    // not looked at.
    EXPECT_THROW(ParseGeoJsonMap(R"({"type": "Feature", "properties": {"height_m": 1, "height_m": 2},
        "geometry": {"type": "LineString", "coordinates": [[0, 0], [1, 1]]}})", "m.geojson"), ScenarioError);
    const GeoJsonMap ok = ParseGeoJsonMap(R"({"type": "Feature", "properties": {"x": {"height_m": -1}, "height_m": 7.5},
        "geometry": {"type": "LineString", "coordinates": [[0, 0], [1, 1]]}})", "m.geojson");
    ASSERT_EQ(ok.shapes.size(), 1u);
    EXPECT_EQ(ok.shapes[0].heightM, 7.5);
    EXPECT_FALSE(ok.shapes[0].area);
}

}  // namespace

// The bins of one view serve the next while its disc lies within what was
// read: a view moved a little with own ship, or far, or at another range,
// has the land that a read for it alone gives.
TEST(LandGrid, AViewMovedHasTheLandOfAFreshRead)
{
    if (!haveGshhg('f') || !haveGshhg('h'))
        GTEST_SKIP() << "the gmt-gshhg packages are not installed";
    const GeoPoint dover{51.05, 1.40};
    const struct {
        const char* what;
        GeoPoint centre;
        double rangeNm;
    } views[] = {
        {"Dover Strait", dover, 12},
        {"a pixel on", {51.051, 1.401}, 12},
        {"two miles on", {51.08, 1.42}, 12},
        {"the Solent, far off", {50.75, -1.20}, 12},
        {"back at Dover at 6 nm", dover, 6},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.what);
        const Scenario s = worldAt(view.centre, view.rangeNm);
        const Projection projection(view.centre, view.rangeNm);
        const LandGrid built = BuildLandGrid(s, projection, 2);
        const double reachM = LandReachM(projection, 2, s.coast.landRampNm);
        const LandGrid fresh = FillGshhgLand(
            ReadGshhgBins(kGshhgFolder, ResolutionForRange(view.rangeNm), view.centre, reachM), projection, 2,
            s.coast.landHeightM, s.coast.landRampNm);
        ASSERT_FALSE(fresh.empty());
        EXPECT_TRUE(built.heights() == fresh.heights());
    }
}
