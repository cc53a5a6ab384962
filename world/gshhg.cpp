// GSHHG's binned shorelines, read with the netCDF C library straight from the
// files Debian installs.
//
// How the binned files are laid out (checked against the coast of the Dover
// Strait, Sydney Heads, Cape Cod and Fiji; see tests/test_shorelines.cpp):
// - The world is cut into square bins of Bin_size_in_minutes (60, 120, 300,
//   600 and 1200 for full, high, intermediate, low and crude), numbered row by
//   row from the north: bin b has its south-west corner at longitude
//   (b % nx) * size, counted east from Greenwich over 0..360, and latitude
//   90 - (b / nx + 1) * size. Every size divides 180, so no bin straddles the
//   antimeridian.
// - A bin's segments are Id_of_first_segment_in_a_bin ..
//   + N_segments_in_a_bin - 1. A segment's info word packs, from bit 0:
//   exit side (3 bits), entry side (3 bits), level (3 bits: 1 land, 2 lake,
//   3 island in a lake, 4 pond; 6 marks Antarctica's grounding line, drawn
//   only when its ice front is not), and from bit 9 up the number of points.
// - A point is two unsigned 16-bit offsets from the bin's south-west corner
//   in units of size / 65535: 65535 is the bin's whole width. (The files'
//   "1/65535 of 1 degree" unit string holds only for the 1-degree bins.)
// The pieces come out as the file cuts them, at bin edges; each lies within
// one bin, so its longitudes are continuous and within -180..180 once the
// bin's west edge is taken into that range.
#include "shorelines.h"
#include "scenario.h"

#include <netcdf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

struct ResolutionFile {
    char letter;
    const char* package;
};

ResolutionFile fileFor(ShorelineResolution resolution)
{
    switch (resolution) {
    case ShorelineResolution::Full: return {'f', "gmt-gshhg-full"};
    case ShorelineResolution::High: return {'h', "gmt-gshhg-high"};
    case ShorelineResolution::Intermediate: return {'i', "gmt-gshhg-low"};
    case ShorelineResolution::Low: return {'l', "gmt-gshhg-low"};
    case ShorelineResolution::Crude: return {'c', "gmt-gshhg-low"};
    }
    return {'f', "gmt-gshhg-full"};
}

class NcFile {
public:
    explicit NcFile(const std::string& path) : path_(path)
    {
        check(nc_open(path.c_str(), NC_NOWRITE, &id_), "cannot be opened");
    }
    ~NcFile()
    {
        if (id_ >= 0)
            nc_close(id_);
    }
    NcFile(const NcFile&) = delete;
    NcFile& operator=(const NcFile&) = delete;

    void check(int status, const std::string& what) const
    {
        if (status != NC_NOERR)
            throw ScenarioError(path_ + ": " + what + " (" + nc_strerror(status) + ")");
    }
    bool has(const char* name) const
    {
        int id;
        return nc_inq_varid(id_, name, &id) == NC_NOERR;
    }
    [[noreturn]] void corrupt(const std::string& what) const
    {
        throw ScenarioError(path_ + ": not a GSHHG shoreline file as expected: " + what);
    }

    // A one-dimensional variable and its length.
    struct Variable {
        int id;
        size_t length;
    };
    Variable variable(const char* name) const
    {
        Variable v{};
        check(nc_inq_varid(id_, name, &v.id), std::string("has no variable ") + name);
        int dims = 0;
        check(nc_inq_varndims(id_, v.id, &dims), std::string("cannot read variable ") + name);
        if (dims != 1)
            corrupt(std::string(name) + " is not a list");
        int dim = 0;
        check(nc_inq_vardimid(id_, v.id, &dim), std::string("cannot read variable ") + name);
        check(nc_inq_dimlen(id_, dim, &v.length), std::string("cannot read variable ") + name);
        return v;
    }
    int scalar(const char* name) const
    {
        const Variable v = variable(name);
        if (v.length < 1)
            corrupt(std::string(name) + " is empty");
        int value = 0;
        const size_t start = 0;
        check(nc_get_var1_int(id_, v.id, &start, &value), std::string("cannot read ") + name);
        return value;
    }
    // Reads count values from start, after checking the range lies inside.
    template <typename T>
    void read(const Variable& v, size_t start, size_t count, T* out, const char* name) const
    {
        if (start > v.length || count > v.length - start)
            corrupt(std::string(name) + " is indexed past its end");
        if (count == 0)
            return;
        int status;
        if constexpr (sizeof(T) == 2)
            status = nc_get_vara_short(id_, v.id, &start, &count, out);
        else if constexpr (sizeof(T) == 1)
            status = nc_get_vara_schar(id_, v.id, &start, &count, out);
        else
            status = nc_get_vara_int(id_, v.id, &start, &count, out);
        check(status, std::string("cannot read ") + name);
    }

private:
    std::string path_;
    int id_ = -1;
};

}  // namespace

ShorelineResolution ResolutionForRange(double rangeNm)
{
    // A display pixel is rangeNm * 1852 / 200 m: 111 m at 12 nm, 222 m at
    // 24 nm, 444 m at 48 nm. The sets are thinned to within 0.2 km (high)
    // and 1 km (intermediate) of the full line: high is at most a pixel off
    // above 24 nm, intermediate two pixels at 48 nm and less beyond, and
    // both read far fewer points than full over a wide disc.
    if (rangeNm <= 24)
        return ShorelineResolution::Full;
    if (rangeNm <= 48)
        return ShorelineResolution::High;
    return ShorelineResolution::Intermediate;
}

namespace {

// Walks the bins that reach within radiusM of centre: visitor.bin(row,
// column, binDegrees, levels) for each (levels: the word of its corners'
// levels when withLevels, else 0), then visitor.segment(info word, points,
// dx, dy) for each of its segments but Antarctica's grounding line where the
// ice front is drawn, with every index checked before it is followed.
template <typename Visitor>
void walkBins(const std::string& folder, ShorelineResolution resolution, GeoPoint centre, double radiusM,
              bool withLevels, Visitor& visitor)
{
    const ResolutionFile which = fileFor(resolution);
    const std::string path = folder + "/binned_GSHHS_" + which.letter + ".nc";
    if (!std::isfinite(centre.latitude) || !std::isfinite(centre.longitude) ||
        std::abs(centre.latitude) > 90 || !(radiusM >= 0) || !std::isfinite(radiusM))
        throw ScenarioError(path + ": shorelines asked for around an impossible centre or radius");

    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            throw ScenarioError(std::string("the world's shorelines need the Debian package ") +
                                which.package + " (missing " + path + ")");
        throw ScenarioError(path + ": cannot be read: " + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode))
        throw ScenarioError(path + ": not a regular file");

    const NcFile nc(path);
    const int binMinutes = nc.scalar("Bin_size_in_minutes");
    const int nx = nc.scalar("N_bins_in_360_longitude_range");
    const int ny = nc.scalar("N_bins_in_180_degree_latitude_range");
    if (binMinutes <= 0 || nx <= 0 || ny <= 0 || int64_t{binMinutes} * nx != 360 * 60 ||
        int64_t{binMinutes} * ny != 180 * 60)
        nc.corrupt("its bins do not cover the globe");
    const auto firstSegment = nc.variable("Id_of_first_segment_in_a_bin");
    const auto segmentCount = nc.variable("N_segments_in_a_bin");
    const auto segmentInfo = nc.variable("Embedded_npts_levels_exit_entry_for_a_segment");
    const auto firstPoint = nc.variable("Id_of_first_point_in_a_segment");
    const auto dxs = nc.variable("Relative_longitude_from_SW_corner_of_bin");
    const auto dys = nc.variable("Relative_latitude_from_SW_corner_of_bin");
    if (firstSegment.length != size_t(nx) * size_t(ny) || segmentCount.length != firstSegment.length)
        nc.corrupt("the number of bins does not match");
    if (firstPoint.length != segmentInfo.length || dys.length != dxs.length)
        nc.corrupt("its lists differ in length");
    // Files before 2.3 have one Antarctica and no flag.
    NcFile::Variable antarcticFlag{};
    const bool hasAntarcticFlag = nc.has("Embedded_ANT_flag");
    if (hasAntarcticFlag) {
        antarcticFlag = nc.variable("Embedded_ANT_flag");
        if (antarcticFlag.length != segmentInfo.length)
            nc.corrupt("its lists differ in length");
    }

    NcFile::Variable levelsVariable{};
    if (withLevels) {
        levelsVariable = nc.variable("Embedded_node_levels_in_a_bin");
        if (levelsVariable.length != firstSegment.length)
            nc.corrupt("the number of bins does not match");
    }

    const double binDegrees = binMinutes / 60.0;
    const GeoBox box = BoxAround(centre, radiusM);

    // Rows count from the north; a row takes the bins whose span touches the band.
    const int firstRow = std::clamp(static_cast<int>(std::floor((90 - box.north) / binDegrees)), 0, ny - 1);
    const int lastRow = std::clamp(static_cast<int>(std::floor((90 - box.south) / binDegrees)), 0, ny - 1);
    // Columns as one or two runs of 0..nx-1.
    std::vector<std::pair<int, int>> columnRuns;  // first, count
    {
        const int64_t west = static_cast<int64_t>(std::floor(box.west / binDegrees));
        const int64_t east = static_cast<int64_t>(std::floor(box.east / binDegrees));
        if (box.allLongitudes || east - west + 1 >= nx) {
            columnRuns.push_back({0, nx});
        } else {
            const int first = static_cast<int>(((west % nx) + nx) % nx);
            const int count = static_cast<int>(east - west + 1);
            if (first + count <= nx) {
                columnRuns.push_back({first, count});
            } else {
                columnRuns.push_back({first, nx - first});
                columnRuns.push_back({0, first + count - nx});
            }
        }
    }

    std::vector<int> binFirst, segInfo, segStart;
    std::vector<short> binCount, binLevels, dx, dy;
    std::vector<signed char> flags;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (const auto& [firstColumn, columns] : columnRuns) {
            const size_t firstBin = size_t(row) * size_t(nx) + size_t(firstColumn);
            binFirst.resize(columns);
            binCount.resize(columns);
            nc.read(firstSegment, firstBin, columns, binFirst.data(), "Id_of_first_segment_in_a_bin");
            nc.read(segmentCount, firstBin, columns, binCount.data(), "N_segments_in_a_bin");
            binLevels.assign(columns, 0);
            if (withLevels)
                nc.read(levelsVariable, firstBin, columns, binLevels.data(), "Embedded_node_levels_in_a_bin");
            for (int c = 0; c < columns; ++c) {
                visitor.bin(row, firstColumn + c, binDegrees, static_cast<uint16_t>(binLevels[c]));
                if (binCount[c] == 0)
                    continue;
                if (binFirst[c] < 0 || binCount[c] < 0)
                    nc.corrupt("a bin has a negative segment index or count");
                const size_t segments = size_t(binCount[c]);
                segInfo.resize(segments);
                segStart.resize(segments);
                nc.read(segmentInfo, size_t(binFirst[c]), segments, segInfo.data(),
                        "Embedded_npts_levels_exit_entry_for_a_segment");
                nc.read(firstPoint, size_t(binFirst[c]), segments, segStart.data(),
                        "Id_of_first_point_in_a_segment");
                bool anyGroundingLine = false;
                size_t lowest = SIZE_MAX, highest = 0, total = 0;
                for (size_t s = 0; s < segments; ++s) {
                    const uint32_t word = static_cast<uint32_t>(segInfo[s]);
                    const size_t points = word >> 9;
                    anyGroundingLine = anyGroundingLine || ((word >> 6) & 7) == 6;
                    if (segStart[s] < 0 || size_t(segStart[s]) > dxs.length ||
                        points > dxs.length - size_t(segStart[s]))
                        nc.corrupt("a segment's points lie past the end of the point list");
                    lowest = std::min(lowest, size_t(segStart[s]));
                    highest = std::max(highest, size_t(segStart[s]) + points);
                    total += points;
                }
                if (anyGroundingLine && hasAntarcticFlag) {
                    flags.resize(segments);
                    nc.read(antarcticFlag, size_t(binFirst[c]), segments, flags.data(), "Embedded_ANT_flag");
                }
                // A bin's points lie together in the file: one read for all
                // of them, unless the segments are scattered.
                const bool together = highest - lowest <= 2 * total + 4096;
                if (together) {
                    dx.resize(highest - lowest);
                    dy.resize(highest - lowest);
                    nc.read(dxs, lowest, highest - lowest, dx.data(), "Relative_longitude_from_SW_corner_of_bin");
                    nc.read(dys, lowest, highest - lowest, dy.data(), "Relative_latitude_from_SW_corner_of_bin");
                }
                for (size_t s = 0; s < segments; ++s) {
                    const uint32_t word = static_cast<uint32_t>(segInfo[s]);
                    const size_t points = word >> 9;
                    const bool antarcticIce = !flags.empty() && anyGroundingLine && flags[s] != 0;
                    // Antarctica comes twice, as its ice front and as its
                    // grounding line; the ice front is the coast a ship meets.
                    if (((word >> 6) & 7) == 6 && !antarcticIce)
                        continue;
                    if (points < 2)
                        continue;
                    size_t offset = size_t(segStart[s]) - lowest;
                    if (!together) {
                        dx.resize(points);
                        dy.resize(points);
                        nc.read(dxs, size_t(segStart[s]), points, dx.data(), "Relative_longitude_from_SW_corner_of_bin");
                        nc.read(dys, size_t(segStart[s]), points, dy.data(), "Relative_latitude_from_SW_corner_of_bin");
                        offset = 0;
                    }
                    visitor.segment(word, points, dx.data() + offset, dy.data() + offset);
                }
                if (anyGroundingLine)
                    flags.clear();
            }
        }
    }
}

}  // namespace

std::vector<GeoLine> ReadGshhgShorelines(const std::string& folder, ShorelineResolution resolution,
                                         GeoPoint centre, double radiusM)
{
    struct Lines {
        std::vector<GeoLine> lines;
        double west = 0, south = 0, unit = 0;
        void bin(int row, int column, double binDegrees, uint16_t)
        {
            west = column * binDegrees;
            if (west >= 180)
                west -= 360;
            south = 90 - (row + 1) * binDegrees;
            unit = binDegrees / 65535.0;
        }
        void segment(uint32_t, size_t points, const short* dx, const short* dy)
        {
            GeoLine line(points);
            for (size_t p = 0; p < points; ++p)
                line[p] = {south + static_cast<uint16_t>(dy[p]) * unit, west + static_cast<uint16_t>(dx[p]) * unit};
            lines.push_back(std::move(line));
        }
    } visitor;
    walkBins(folder, resolution, centre, radiusM, false, visitor);
    return std::move(visitor.lines);
}

GshhgBins ReadGshhgBins(const std::string& folder, ShorelineResolution resolution, GeoPoint centre,
                        double radiusM)
{
    struct Bins {
        GshhgBins result;
        void bin(int row, int column, double binDegrees, uint16_t levels)
        {
            result.binDegrees = binDegrees;
            GshhgBin b;
            b.row = row;
            b.column = column;
            // Corners counter-clockwise from the south-west, 3 bits each
            // from bit 9 down.
            for (int k = 0; k < 4; ++k)
                b.cornerLevels[k] = static_cast<uint8_t>((levels >> (9 - 3 * k)) & 7);
            result.bins.push_back(std::move(b));
        }
        void segment(uint32_t word, size_t points, const short* dx, const short* dy)
        {
            GshhgBin& b = result.bins.back();
            b.segments.push_back({static_cast<uint8_t>((word >> 6) & 7), b.u.size(), points});
            for (size_t p = 0; p < points; ++p) {
                b.u.push_back(static_cast<uint16_t>(dx[p]));
                b.v.push_back(static_cast<uint16_t>(dy[p]));
            }
        }
    } visitor;
    walkBins(folder, resolution, centre, radiusM, true, visitor);
    return std::move(visitor.result);
}
