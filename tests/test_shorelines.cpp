// Shorelines: GSHHG's binned files decoded against known coasts on four
// sides of the globe and across the antimeridian, the bins chosen for a disc,
// missing and broken files; GeoJSON's geometries and its errors.
#include "shorelines.h"
#include "scenario.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>
#include <netcdf.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Geodesic distance in metres on the WGS84 ellipsoid. The inverse solution reduces longitudes
// itself, so points at 179.9 and -179.9 come out 0.2 degrees apart, not most of the way round the
// globe.
double distanceM(GeoPoint a, GeoPoint b)
{
    double s12;
    GeographicLib::Geodesic::WGS84().Inverse(a.latitude, a.longitude, b.latitude, b.longitude, s12);
    return s12;
}

// The distance from place to the nearest point of the lines.
double nearestM(const std::vector<GeoLine>& lines, GeoPoint place)
{
    // With no lines at all the result stays INFINITY, which fails a coast's upper bound but passes
    // the lower bound of an inland or mid-channel place. Distances are taken to the lines'
    // vertices, not to the stretches between them, so the result can overstate the gap where
    // vertices are far apart.
    double best = INFINITY;
    for (const GeoLine& line : lines)
        for (const GeoPoint& p : line)
            best = std::min(best, distanceM(place, p));
    return best;
}

// Reads the installed data set in kGshhgFolder, so the tests that use it depend on those files;
// when one is missing the reader throws and the test fails rather than being skipped.
std::vector<GeoLine> world(ShorelineResolution resolution, GeoPoint centre, double radiusM)
{
    return ReadGshhgShorelines(kGshhgFolder, resolution, centre, radiusM);
}

// Metres in a nautical mile. The reader takes radii in metres, so 12 * kNm asks for 22224 m.
constexpr double kNm = 1852;

// Known coastal points on four sides of the globe. The full set's lines pass
// within a few hundred metres of them (the places are given to 100 m or so);
// with the bins or the offsets decoded wrongly they would be kilometres off.
// Inland and mid-channel points have no shoreline near them.
TEST(GshhgShorelines, KnownCoastsComeOutWhereTheyAre)
{
    // Both bounds are checked for each row: a coastal place has 0 as its lower bound, so just the
    // 350 m limit bites, and a place away from the shore has INFINITY as its upper bound, so just
    // the lower limit does.
    const struct {
        const char* place;
        GeoPoint centre;  // of the display
        GeoPoint point;
        double nearestAtLeastM, nearestAtMostM;
    } cases[] = {
        {"Cap Gris-Nez", {51.05, 1.45}, {50.8697, 1.5833}, 0, 350},
        {"South Foreland", {51.05, 1.45}, {51.1397, 1.3747}, 0, 350},
        {"Admiralty Pier, Dover", {51.05, 1.45}, {51.112, 1.32}, 0, 350},
        {"mid-strait", {51.05, 1.45}, {51.02, 1.45}, 8000, INFINITY},
        {"Canterbury, inland", {51.05, 1.45}, {51.28, 1.08}, 7000, INFINITY},
        {"Sydney Heads", {-33.85, 151.25}, {-33.83, 151.29}, 0, 350},
        {"Provincetown, Cape Cod", {42.0, -70.2}, {42.05, -70.19}, 0, 350},
        {"Taveuni, Fiji, on the antimeridian", {-16.8, 180}, {-16.8, 180}, 0, 350},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        const auto lines = world(ShorelineResolution::Full, c.centre, 12 * kNm);
        const double nearest = nearestM(lines, c.point);
        EXPECT_GE(nearest, c.nearestAtLeastM);
        EXPECT_LE(nearest, c.nearestAtMostM);
    }
}

// Each resolution's bins have their own size (1 to 20 degrees); all put
// Cap Gris-Nez where it is, within what each thinning allows.
TEST(GshhgShorelines, EveryResolutionDecodesItsBinSize)
{
    const GeoPoint cape{50.8697, 1.5833};
    // The second value is the greatest distance in metres allowed between the cape and the nearest
    // vertex. It grows from 350 to 26000 as the sets get coarser, because thinning leaves fewer
    // vertices to measure to.
    const std::pair<ShorelineResolution, double> cases[] = {
        {ShorelineResolution::Full, 350},  {ShorelineResolution::High, 450},
        {ShorelineResolution::Intermediate, 1500}, {ShorelineResolution::Low, 5500},
        {ShorelineResolution::Crude, 26000},
    };
    for (const auto& [resolution, withinM] : cases) {
        SCOPED_TRACE(static_cast<int>(resolution));
        EXPECT_LE(nearestM(world(resolution, {51.05, 1.45}, 12 * kNm), cape), withinM);
    }
}

// The island of Taveuni is cut by the antimeridian: its pieces end on
// either side at +-180, and no piece jumps across the globe.
TEST(GshhgShorelines, AntimeridianPiecesStayInRangeAndUnbroken)
{
    // 180 and -180 name the same meridian and must give the same coverage. At this latitude 0.1
    // degrees is about 10.7 km, so the 24-mile disc (44.4 km) around 179.9 still reaches well past
    // the antimeridian.
    for (double centreLongitude : {180.0, -180.0, 179.9}) {
        SCOPED_TRACE(centreLongitude);
        const auto lines = world(ShorelineResolution::Full, {-16.8, centreLongitude}, 24 * kNm);
        bool east = false, west = false;
        for (const GeoLine& line : lines) {
            for (size_t i = 0; i < line.size(); ++i) {
                ASSERT_GE(line[i].longitude, -180);
                ASSERT_LE(line[i].longitude, 180);
                // These two flags demand points within 0.05 degrees of the antimeridian on both
                // sides. Without them an empty result, or one that lost the bins across the line,
                // would pass the range checks.
                east = east || line[i].longitude > 179.95;
                west = west || line[i].longitude < -179.95;
                if (i > 0) {
                    // A piece that carried on from 179.99 to -179.99 would show a step of 359.98
                    // degrees here, so the one-degree limit catches a line that was not cut at the
                    // antimeridian.
                    ASSERT_LT(std::abs(line[i].longitude - line[i - 1].longitude), 1);
                }
            }
        }
        EXPECT_TRUE(east);
        EXPECT_TRUE(west);
    }
}

// The box around a disc, which the shoreline reader, the grid projection and
// the land's culling all trust: every point of the disc (walked round its rim
// and inside it with GeographicLib) lies in the box, across the antimeridian
// and near either pole too, and the box is at most a little wider than the
// disc. A disc that holds a pole takes every longitude.
TEST(GeoBox, HoldsEveryPointWithinReach)
{
    // Whether a pole is inside follows from the centre's distance to it: 89.5 N is about 30
    // nautical miles from the pole, within 96, while 87 N is about 180 away, beyond 150. From 88 S
    // the pole is about 120 away, within 150.
    const struct {
        const char* place;
        GeoPoint centre;
        double radiusM;
        bool allLongitudes;
    } cases[] = {
        {"the equator", {0, 0}, 96 * kNm, false},
        {"Dover Strait", {51.05, 1.45}, 12 * kNm, false},
        {"Fiji, across the antimeridian", {-16.8, 179.9}, 48 * kNm, false},
        {"west of the antimeridian", {10, -179.95}, 300 * kNm, false},
        {"Svalbard, far north", {78.2, 15.6}, 96 * kNm, false},
        {"Ross Sea, far south", {-77.6, 166.5}, 96 * kNm, false},
        {"short of the north pole", {87, 40}, 150 * kNm, false},
        {"over the north pole", {89.5, 40}, 96 * kNm, true},
        {"over the south pole", {-88, -120}, 150 * kNm, true},
        {"a tiny disc", {33.3, -118.4}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        const GeoBox box = BoxAround(c.centre, c.radiusM);
        EXPECT_EQ(box.allLongitudes, c.allLongitudes);
        if (c.allLongitudes) {
            // On the side of the enclosed pole the box must end at exactly 90 degrees; a southern
            // box is negated so that one comparison serves both hemispheres.
            EXPECT_EQ(c.centre.latitude > 0 ? box.north : -box.south, 90);
        }
        // The extremes start inverted so that the first sample replaces them all. Longitudes are
        // kept as offsets from the centre, which keeps a disc across the antimeridian in one
        // unbroken range.
        double south = 90, north = -90, west = 180, east = -180;  // longitudes from the centre's
        for (double fraction : {1.0, 0.5}) {
            // 7200 azimuths of 0.05 degrees make one full circle, walked once at the full radius
            // and once at half of it.
            for (int k = 0; k < 7200; ++k) {
                GeoPoint p{};
                GeographicLib::Geodesic::WGS84().Direct(c.centre.latitude, c.centre.longitude, k * 0.05,
                                                        fraction * c.radiusM, p.latitude, p.longitude);
                // The remainder brings the difference into -180 to 180: with the centre at 179.9,
                // a point at -179.9 gives 0.2 and not -359.8.
                const double dLon = std::remainder(p.longitude - c.centre.longitude, 360.0);
                ASSERT_GE(p.latitude, box.south) << k;
                ASSERT_LE(p.latitude, box.north) << k;
                if (!box.allLongitudes) {
                    // The box's sides must run on past 180 instead of wrapping. For the disc
                    // around 179.9 the east side lies near 180.7, an offset of about 0.8; written
                    // as -179.3 it would give about -359 and fail here.
                    ASSERT_GE(dLon, box.west - c.centre.longitude) << k;
                    ASSERT_LE(dLon, box.east - c.centre.longitude) << k;
                }
                south = std::min(south, p.latitude);
                north = std::max(north, p.latitude);
                west = std::min(west, dLon);
                east = std::max(east, dLon);
            }
        }
        // The sampled circles pass around an enclosed pole without touching it. From 89.5 N with
        // 96 miles, the half-radius circle comes nearest, at about 89.7, so the true extent of 90
        // has to be put in by hand before the widths are compared.
        if (c.allLongitudes) {  // the pole itself is in the disc
            north = c.centre.latitude > 0 ? 90 : north;
            south = c.centre.latitude < 0 ? -90 : south;
        }
        // Room to spare, but little: 3% and 0.01 degrees each way at most.
        EXPECT_LE(box.north - box.south, (north - south) * 1.03 + 0.02);
        // A box that takes in all longitudes has no meaningful sides to compare. For the one-metre
        // disc the relative allowance is almost nothing, and the fixed 0.02 degrees is what leaves
        // room.
        if (!box.allLongitudes) {
            EXPECT_LE(box.east - box.west, (east - west) * 1.03 + 0.02);
        }
    }
}

// The bins read are those that reach the disc: every point of a wider read
// that lies in the disc is in the narrower one, and the narrower one holds
// nothing far outside the disc's box (a bin's width at most).
TEST(GshhgShorelines, BinsCoverTheDiscAndLittleMore)
{
    const struct {
        const char* place;
        GeoPoint centre;
        double radiusM;
    } cases[] = {
        {"Dover Strait", {51.05, 1.45}, 12 * kNm},
        {"Svalbard, far north", {78.2, 15.6}, 96 * kNm},
        {"Fiji, across the antimeridian", {-16.8, 179.8}, 48 * kNm},
        {"Ross Sea ice front", {-77.6, 166.5}, 48 * kNm},
        {"near the north pole", {89.5, 40}, 96 * kNm},
        {"Le Havre, across the prime meridian", {49.48, 0.1}, 12 * kNm},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        const auto narrow = world(ShorelineResolution::High, c.centre, c.radiusM);
        // The read at three times the radius is the reference: whatever it holds inside the
        // smaller disc must also have come with the narrow read, or a bin was left out.
        const auto wide = world(ShorelineResolution::High, c.centre, 3 * c.radiusM);
        // Points are matched by their exact double values, so a stored point has to decode to the
        // same bits whatever radius was asked for.
        std::set<std::pair<double, double>> got;
        for (const GeoLine& line : narrow)
            for (const GeoPoint& p : line)
                got.insert({p.latitude, p.longitude});
        size_t inDisc = 0;
        for (const GeoLine& line : wide)
            for (const GeoPoint& p : line)
                if (distanceM(c.centre, p) <= c.radiusM) {
                    ++inDisc;
                    ASSERT_TRUE(got.count({p.latitude, p.longitude})) << p.latitude << " " << p.longitude;
                }
        // Two-degree bins: nothing further than the disc's reach plus a bin.
        const double reachDeg = c.radiusM / 110000 + 2.01;
        // A degree of latitude is slightly longer than 110000 m, so reachDeg errs on the wide
        // side. For 12 nautical miles it is 0.20 + 2.01, about 2.21 degrees.
        for (const auto& [lat, lon] : got) {
            ASSERT_LE(std::abs(lat - c.centre.latitude), reachDeg);
            // Near a pole the cosine below goes to zero and the longitude limit stops meaning
            // anything, so that check is left out there. Svalbard's band ends near 81.8 degrees
            // and is still checked; the case at 89.5 N is not.
            if (std::abs(c.centre.latitude) + reachDeg < 85) {
                const double dlon = std::remainder(lon - c.centre.longitude, 360.0);
                // The reach is turned into longitude at the band's poleward edge, where a given
                // distance spans the most degrees, and a further bin's width is added. For
                // Svalbard that is 3.63 / 0.142 + 2.01, about 27.5 degrees.
                ASSERT_LE(std::abs(dlon), reachDeg / std::cos((std::abs(c.centre.latitude) + reachDeg) * M_PI / 180) + 2.01);
            }
        }
        // The disc near the pole holds open ocean and no shore, so it may find nothing. Elsewhere
        // a count of zero would mean that the membership check above was never exercised.
        if (std::string(c.place) != "near the north pole") {
            EXPECT_GT(inDisc, 0u);
        }
    }
}

TEST(GshhgShorelines, ResolutionFollowsTheRange)
{
    // The upper limits are inclusive: 24 still gets the full set and 24.1 the next one down, and
    // likewise at 48. Moving a limit means changing the pair of rows around it.
    const std::pair<double, ShorelineResolution> cases[] = {
        {0.25, ShorelineResolution::Full},  {12, ShorelineResolution::Full},
        {24, ShorelineResolution::Full},    {24.1, ShorelineResolution::High},
        {48, ShorelineResolution::High},    {48.1, ShorelineResolution::Intermediate},
        {96, ShorelineResolution::Intermediate},
    };
    for (const auto& [range, resolution] : cases)
        EXPECT_EQ(ResolutionForRange(range), resolution) << range;
}

// Runs read and returns the ScenarioError's text, or "" when nothing was thrown, so comparing with
// "" asserts success. Any other exception type passes through and fails the calling test.
std::string errorOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const ScenarioError& e) {
        return e.what();
    }
    return "";
}

// A scratch folder that lives as long as the object. The process id keeps parallel test processes
// apart, but two objects in one process would share the folder and the second would empty it, so
// keep one alive at a time.
class TempDir {
public:
    TempDir() : path_(fs::temp_directory_path() / ("tarnscope-shorelines-" + std::to_string(::getpid())))
    {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    // With no name this gives the folder itself, which is what the reader wants as its data
    // folder.
    std::string path(const std::string& name = "") const { return name.empty() ? path_.string() : (path_ / name).string(); }
    std::string write(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps the bytes as given, which matters for the column counts and broken
        // headers under test. The temporary stream closes at the end of this statement, so the
        // file is complete before its path is returned.
        std::ofstream(path_ / name, std::ios::binary) << text;
        return path(name);
    }

private:
    fs::path path_;
};

TEST(GshhgShorelines, MissingFileNamesThePackage)
{
    // The whole message is compared, so each tail carries the full path and the closing bracket.
    // The intermediate and crude files come from the same package, so the package name cannot be
    // derived from the resolution's name.
    const std::pair<ShorelineResolution, std::string> cases[] = {
        {ShorelineResolution::Full, "gmt-gshhg-full (missing /nowhere/binned_GSHHS_f.nc)"},
        {ShorelineResolution::High, "gmt-gshhg-high (missing /nowhere/binned_GSHHS_h.nc)"},
        {ShorelineResolution::Intermediate, "gmt-gshhg-low (missing /nowhere/binned_GSHHS_i.nc)"},
        {ShorelineResolution::Crude, "gmt-gshhg-low (missing /nowhere/binned_GSHHS_c.nc)"},
    };
    for (const auto& [resolution, tail] : cases)
        EXPECT_EQ(errorOf([&] { ReadGshhgShorelines("/nowhere", resolution, {51, 1}, 1000); }),
                  "the world's shorelines need the Debian package " + tail);
}

// A netCDF file shaped like the shoreline files, with the counts given.
void writeShorelineFile(const std::string& path, int binMinutes, size_t bins, int firstSegment, short segments,
                        int firstPointOfSegment, int infoWord)
{
    int nc, scalarDim, binDim, segDim, ptDim;
    // NC_CLOBBER lets a caller write case after case over the same path. A failed ASSERT leaves
    // just this helper, and the calling test carries on.
    ASSERT_EQ(nc_create(path.c_str(), NC_CLOBBER | NC_NETCDF4, &nc), NC_NOERR);
    nc_def_dim(nc, "Dimension_of_scalar", 1, &scalarDim);
    nc_def_dim(nc, "Dimension_of_bin_arrays", bins, &binDim);
    // There is room for one segment and four points whatever the arguments say, so a case goes out
    // of bounds simply by passing a larger index or count.
    nc_def_dim(nc, "Dimension_of_segment_arrays", 1, &segDim);
    nc_def_dim(nc, "Dimension_of_point_arrays", 4, &ptDim);
    auto def = [&](const char* name, nc_type type, int dim) {
        int id;
        nc_def_var(nc, name, type, 1, &dim, &id);
        return id;
    };
    const int size = def("Bin_size_in_minutes", NC_INT, scalarDim);
    const int nx = def("N_bins_in_360_longitude_range", NC_INT, scalarDim);
    const int ny = def("N_bins_in_180_degree_latitude_range", NC_INT, scalarDim);
    const int first = def("Id_of_first_segment_in_a_bin", NC_INT, binDim);
    const int count = def("N_segments_in_a_bin", NC_SHORT, binDim);
    const int info = def("Embedded_npts_levels_exit_entry_for_a_segment", NC_INT, segDim);
    const int start = def("Id_of_first_point_in_a_segment", NC_INT, segDim);
    const int dx = def("Relative_longitude_from_SW_corner_of_bin", NC_SHORT, ptDim);
    const int dy = def("Relative_latitude_from_SW_corner_of_bin", NC_SHORT, ptDim);
    nc_enddef(nc);
    // The globe in minutes divided by the bin size: 1200 gives 18 by 9, or 162 bins. 1000 does not
    // divide 21600 evenly and gives 21, so the bins fall short of a full circle, which is the case
    // the reader must refuse.
    const int binsAcross = 21600 / binMinutes, binsDown = 10800 / binMinutes;
    nc_put_var_int(nc, size, &binMinutes);
    nc_put_var_int(nc, nx, &binsAcross);
    nc_put_var_int(nc, ny, &binsDown);
    // All bins get the same index and count, so the fault is met whichever bin the disc selects.
    const std::vector<int> firsts(bins, firstSegment);
    const std::vector<short> counts(bins, segments);
    nc_put_var_int(nc, first, firsts.data());
    nc_put_var_short(nc, count, counts.data());
    nc_put_var_int(nc, info, &infoWord);
    nc_put_var_int(nc, start, &firstPointOfSegment);
    // The same four offsets serve for longitude and latitude. The stored -1 stands for 65535, so a
    // reader that took the values as signed would put that point outside its bin.
    const short points[4] = {0, 100, -1, 200};
    nc_put_var_short(nc, dx, points);
    nc_put_var_short(nc, dy, points);
    nc_close(nc);
}

TEST(GshhgShorelines, BrokenFilesAreRefusedNotFollowed)
{
    TempDir dir;
    const std::string file = dir.path("binned_GSHHS_c.nc");
    auto read = [&] {
        return errorOf([&] { ReadGshhgShorelines(dir.path(), ShorelineResolution::Crude, {51, 1}, 1000); });
    };
    // The point count sits in the word from bit 9 upwards, and the shifts bind before the |, so
    // this is 1024 + 64 = 1088 and 1088 >> 9 gives back 2.
    const int twoPoints = 2 << 9 | 1 << 6;
    // The bad rows change one thing from the sound one. For example, segment 1 with a count of 1
    // ends at 2 where the file has one segment, and two points from index 3 end at 5 where it has
    // four.
    const struct {
        const char* what;
        int binMinutes;
        size_t bins;
        int firstSegment;
        short segments;
        int firstPoint;
        int info;
        std::string message;  // "" when the file reads
    } cases[] = {
        {"sound", 1200, 162, 0, 1, 0, twoPoints, ""},
        {"bins do not tile the globe", 1000, 162, 0, 1, 0, twoPoints, "its bins do not cover the globe"},
        {"too few bins", 1200, 100, 0, 1, 0, twoPoints, "the number of bins does not match"},
        {"segment past the end", 1200, 162, 1, 1, 0, twoPoints, "indexed past its end"},
        {"negative segment index", 1200, 162, -5, 1, 0, twoPoints, "negative segment index"},
        {"negative segment count", 1200, 162, 0, -1, 0, twoPoints, "negative segment index or count"},
        {"points past the end", 1200, 162, 0, 1, 3, twoPoints, "points lie past the end"},
        {"huge point count", 1200, 162, 0, 1, 0, -1, "points lie past the end"},
        {"negative point index", 1200, 162, 0, 1, -2, twoPoints, "points lie past the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeShorelineFile(file, c.binMinutes, c.bins, c.firstSegment, c.segments, c.firstPoint, c.info);
        const std::string message = read();
        if (c.message.empty()) {
            EXPECT_EQ(message, "");
        } else {
            // rfind with position 0 tests for a prefix: the message must open with the file's
            // path, while the particular reason may stand anywhere after it.
            EXPECT_EQ(message.rfind(file + ": not a GSHHG shoreline file as expected: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
    // The sound file's one piece, decoded: its bin holds 50..70 N, 0..20 E,
    // and offset 65535 (stored as -1) is the bin's far edge.
    writeShorelineFile(file, 1200, 162, 0, 1, 1, 3 << 9 | 1 << 6);
    const auto lines = ReadGshhgShorelines(dir.path(), ShorelineResolution::Crude, {51, 1}, 1000);
    // All 162 bins refer to the segment, so getting one line back also shows that a single bin was
    // read for this small disc.
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 3u);
    // The piece starts at point 1, so the offsets are 100, 65535 and 200 over a bin of 20 degrees:
    // latitude 50 + 0.0305, then the far edge at 70, then longitude 0.0610.
    EXPECT_NEAR(lines[0][0].latitude, 50 + 100 * 20 / 65535.0, 1e-9);
    EXPECT_NEAR(lines[0][1].latitude, 70, 1e-9);
    EXPECT_NEAR(lines[0][2].longitude, 200 * 20 / 65535.0, 1e-9);

    // The text opens with the classic netCDF signature but has no valid header after it, so the
    // failure must come from opening the file and be reported with its path.
    dir.write("binned_GSHHS_c.nc", "CDF\x01 not really");
    EXPECT_NE(read().find(file + ": cannot be opened"), std::string::npos) << read();
    fs::remove(file);
    fs::create_directory(file);
    EXPECT_EQ(read(), file + ": not a regular file");
}

// GeoJSON ---------------------------------------------------------------

std::vector<GeoLine> parse(const std::string& text)
{
    // The name is just a label for messages; no such file is read, and the expected errors below
    // all begin with it.
    return ParseGeoJsonLines(text, "map.geojson");
}

TEST(GeoJsonLines, EveryGeometryGivesItsLines)
{
    // The second position carries a third value, which is accepted and does not add to the point
    // count.
    const std::string line = R"({"type":"LineString","coordinates":[[1,50],[2,51,10]]})";
    const std::string square = R"([[0,0],[1,0],[1,1],[0,1],[0,0]])";
    // Rings count with their closing position, so a square is five points. The MultiPolygon has
    // one ring in its first polygon and two in its second: three lines, fifteen points. Point and
    // MultiPoint geometries are accepted but add no line.
    const struct {
        const char* what;
        std::string text;
        size_t lines;
        size_t points;  // in all
    } cases[] = {
        {"LineString", line, 1, 2},
        {"MultiLineString", R"({"type":"MultiLineString","coordinates":[[[1,2],[3,4]],[[5,6],[7,8],[9,10]]]})", 2, 5},
        {"Polygon with a hole", R"({"type":"Polygon","coordinates":[)" + square + "," + square + "]}", 2, 10},
        {"MultiPolygon", R"({"type":"MultiPolygon","coordinates":[[)" + square + "],[" + square + "," + square + "]]}", 3, 15},
        {"GeometryCollection", R"({"type":"GeometryCollection","geometries":[)" + line +
                                   R"(,{"type":"Point","coordinates":[1,2]},{"type":"GeometryCollection","geometries":[)" + line + "]}]}",
         2, 4},
        {"Feature, its properties passed over (a key twice there too)", R"({"type":"Feature","properties":{"name":"x","n":[[[[1]]]],"name":"y"},"geometry":)" + line + "}", 1, 2},
        {"FeatureCollection", R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":null,"properties":null},)"
                                  R"({"type":"Feature","geometry":{"type":"MultiPoint","coordinates":[[1,2]]}},)"
                                  R"({"type":"Feature","geometry":)" + line + "}]}",
         1, 2},
        {"empty geometries stand for nothing", R"({"type":"GeometryCollection","geometries":[)" + line +
                                                   R"(,{"type":"LineString","coordinates":[]},{"type":"Polygon","coordinates":[]}]})",
         1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto lines = parse(c.text);
        EXPECT_EQ(lines.size(), c.lines);
        size_t points = 0;
        for (const GeoLine& l : lines)
            points += l.size();
        EXPECT_EQ(points, c.points);
    }
}

// Longitude comes first in GeoJSON: a square island east of Greenwich and
// north of the equator comes out with latitude and longitude where they belong.
TEST(GeoJsonLines, SquareIslandLongitudeFirst)
{
    const auto lines = parse(R"({"type":"Polygon","coordinates":[[[1.5,51],[1.6,51],[1.6,51.2],[1.5,51.2],[1.5,51]]]})");
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].size(), 5u);
    EXPECT_EQ(lines[0][0].latitude, 51);
    EXPECT_EQ(lines[0][0].longitude, 1.5);
    // The corner opposite the first differs from it in both values, so swapped or repeated
    // coordinates cannot pass.
    EXPECT_EQ(lines[0][2].latitude, 51.2);
    EXPECT_EQ(lines[0][2].longitude, 1.6);
}

TEST(GeoJsonLines, BadMapsAreReportedWithWhere)
{
    // Deep enough to exhaust the stack of a parser that recursed without a limit. The 65th bracket
    // is the first refused, hence column 65; behind the five characters of {"a":, whose object is
    // already one level, it is the 64th bracket, at column 69.
    const std::string nested = std::string(100000, '[') + std::string(100000, ']');
    // Messages are matched as prefixes, so a row may stop early. Columns count from 1 in
    // characters: in the row with the accented name the bad type stands at column 22, where
    // counting bytes would give 23.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"", "map.geojson:1:1: not JSON (syntax error while parsing value - unexpected end of input"},
        {"{\"type\": \"LineString\",\n\"coordinates\": [[1,2],[3,4]],}", "map.geojson:2:30: not JSON (syntax error while parsing object key - unexpected '}'"},
        {nested, "map.geojson:1:65: not GeoJSON (nested more than 64 deep)"},
        {"{\"a\":" + nested + "}", "map.geojson:1:69: not GeoJSON (nested more than 64 deep)"},
        {"[1,2]", "map.geojson:1:1: not GeoJSON (expected an object)"},
        {"{\"coordinates\":[]}", "map.geojson:1:1: not GeoJSON (no \"type\")"},
        {R"({"type":"Circle","coordinates":[]})", "map.geojson:1:9: unknown GeoJSON type \"Circle\""},
        {R"({"type":"LineString"})", "map.geojson:1:1: a LineString needs \"coordinates\""},
        {R"({"type":"FeatureCollection"})", "map.geojson:1:1: a FeatureCollection needs a \"features\" array"},
        {R"({"type":"FeatureCollection","features":[{"type":"Point"}]})", "map.geojson:1:41: features[0]: not a GeoJSON Feature"},
        {R"({"type":"Feature"})", "map.geojson:1:1: a Feature needs a \"geometry\""},
        {R"({"type":"GeometryCollection","geometries":{}})", "map.geojson:1:1: a GeometryCollection needs a \"geometries\" array"},
        {R"({"type":"LineString","coordinates":[[1,2]]})",
         "map.geojson:1:36: coordinates: a line of a LineString needs two or more positions"},
        {R"({"type":"LineString","coordinates":[[1,2],[3]]})", "map.geojson:1:43: coordinates[1]: a position must be"},
        {R"({"type":"LineString","coordinates":[[1,2],[3,4,5,6]]})", "map.geojson:1:43: coordinates[1]: a position must be"},
        {R"({"type":"LineString","coordinates":[[1,2],["3",4]]})",
         "map.geojson:1:44: coordinates[1]: a position's values must be finite numbers"},
        {R"({"type":"LineString","coordinates":[[1,2],[1e400,4]]})",
         "map.geojson:1:44: not JSON (number overflow parsing '1e400')"},
        {R"({"type":"LineString","coordinates":[[1,2],[3,91]]})", "map.geojson:1:43: coordinates[1]: position out of range"},
        {R"({"type":"LineString","coordinates":[[1,2],[181,4]]})", "map.geojson:1:43: coordinates[1]: position out of range"},
        {R"({"type":"Polygon","coordinates":[[1,2],[3,4]]})", "map.geojson:1:35: coordinates[0][0]: a position must be"},
        {R"({"type":"Polygon","coordinates":[3]})", "map.geojson:1:34: coordinates[0]: expected an array"},
        {R"({"type":"Point","coordinates":[200,0]})", "map.geojson:1:31: coordinates: position out of range"},
        {R"({"type":"FeatureCollection","features":[{"type":"Feature","geometry":{"type":"MultiPolygon","coordinates":[[[[0,0],[1,1]]],[[[0,0],[1,"x"]]]]}}]})",
         "map.geojson:1:135: features[0].geometry.coordinates[1][0][1]: a position's values must be finite numbers"},
        {R"({"type":"Point","coordinates":[1,2]})", "map.geojson: holds no lines"},
        {R"({"type":"FeatureCollection","features":[]})", "map.geojson: holds no lines"},
        {"{\"type\":\"Feature\",\"geometry\":{\"type\":\"Li\\nne\"}}", "map.geojson:1:38: geometry: unknown GeoJSON type \"Li ne\""},
        // A key given twice, where the second stands; columns count
        // characters, after a byte-order mark too; lines count.
        {R"({"type":"LineString","coordinates":[[1,2],[3,4]],"coordinates":[[5,6],[7,8]]})",
         "map.geojson:1:50: the key \"coordinates\" given twice in one object"},
        {R"({"type":"Feature","geometry":{"type":"LineString","type":"Point","coordinates":[1,2]}})",
         "map.geojson:1:51: the key \"type\" given twice in one object"},
        {"\xEF\xBB\xBF{\"type\":\"Circle\",\"coordinates\":[]}", "map.geojson:1:9: unknown GeoJSON type"},
        {"{\"name\":\"\xC3\x8Ele\",\"type\":\"Circle\"}", "map.geojson:1:22: unknown GeoJSON type"},
        {"{\"type\": \"LineString\",\n \"coordinates\": [[1,2],\n  [3,95]]}", "map.geojson:3:3: coordinates[1]: position out of range"},
    };
    for (const auto& c : cases) {
        // Cut short because the nested inputs are 200,000 characters long and would swamp a
        // failure report.
        SCOPED_TRACE(c.text.substr(0, 80));
        const std::string message = errorOf([&] { parse(c.text); });
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        // A message must stay on one line even when it quotes the input: the type name holding an
        // escaped newline comes back as "Li ne", with a space in its place.
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST(GeoJsonLines, ReadingRefusesWhatIsNotARegularFile)
{
    TempDir dir;
    // The byte 0xFF is not valid UTF-8, so this reads only if the path is passed on as raw bytes.
    const std::string good = dir.write("island-\xff.geojson", R"({"type":"LineString","coordinates":[[1,2],[3,4]]})");
    EXPECT_EQ(ReadGeoJsonLines(good).size(), 1u);
    const std::string huge = dir.write("huge.geojson", "");
    // Extending the empty file to 1 GiB writes no data, and on most file systems it takes up
    // hardly any disk space.
    fs::resize_file(huge, uintmax_t{1} << 30);
    // /dev/zero has no end, so the file's type has to be checked before any reading starts. A
    // folder is refused with the same words.
    const std::pair<std::string, std::string> cases[] = {
        {dir.path("missing.geojson"), dir.path("missing.geojson") + ": cannot be read: No such file or directory"},
        {dir.path(), dir.path() + ": not a regular file"},
        {"/dev/zero", "/dev/zero: not a regular file"},
        {huge, huge + ": larger than 64 MiB"},
    };
    for (const auto& [path, message] : cases)
        EXPECT_EQ(errorOf([&] { ReadGeoJsonLines(path); }), message);
}

}  // namespace
