// The world's shorelines for a 12 nm display off Dover, at full resolution,
// beside reading the same number of points' offsets with netCDF alone: the
// ratio is what choosing bins, checking indexes and decoding points add to
// the library's own reading and decompression. Before the benchmarks run,
// one read's point count and the process's peak memory are printed.
#include "bench_ratio.h"
#include "shorelines.h"

#include <benchmark/benchmark.h>
#include <netcdf.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const GeoPoint kDover{51.05, 1.45};
constexpr double kRadiusM = 12 * kMetresPerNm;
const std::string kFull = std::string(kGshhgFolder) + "/binned_GSHHS_f.nc";

size_t pointsIn(const std::vector<GeoLine>& lines)
{
    size_t n = 0;
    for (const GeoLine& line : lines)
        n += line.size();
    return n;
}

void BM_ReadDoverShorelines(benchmark::State& state)
{
    size_t points = 0;
    for (auto _ : state) {
        const auto lines = ReadGshhgShorelines(kGshhgFolder, ShorelineResolution::Full, kDover, kRadiusM);
        points = pointsIn(lines);
        benchmark::DoNotOptimize(points);
    }
    state.counters["points"] = static_cast<double>(points);
}

// The first point of the bin that holds Dover (row 38 from the north, 51..52 N;
// column 1, 1..2 E), and the number of points the reader returns.
struct Span {
    size_t first = 0;
    size_t count = 0;
};

Span doverSpan()
{
    static const Span span = [] {
        Span s;
        s.count = pointsIn(ReadGshhgShorelines(kGshhgFolder, ShorelineResolution::Full, kDover, kRadiusM));
        int nc, var;
        if (nc_open(kFull.c_str(), NC_NOWRITE, &nc) != NC_NOERR)
            return s;
        size_t bin = 38 * 360 + 1;
        int segment = 0, point = 0;
        nc_inq_varid(nc, "Id_of_first_segment_in_a_bin", &var);
        nc_get_var1_int(nc, var, &bin, &segment);
        size_t seg = static_cast<size_t>(segment);
        nc_inq_varid(nc, "Id_of_first_point_in_a_segment", &var);
        nc_get_var1_int(nc, var, &seg, &point);
        nc_close(nc);
        s.first = static_cast<size_t>(point);
        return s;
    }();
    return span;
}

void BM_ReadSamePointsOnly(benchmark::State& state)
{
    const Span span = doverSpan();
    std::vector<short> dx(span.count), dy(span.count);
    for (auto _ : state) {
        int nc, xid, yid;
        if (nc_open(kFull.c_str(), NC_NOWRITE, &nc) != NC_NOERR) {
            state.SkipWithError("the full-resolution shoreline file is missing");
            return;
        }
        nc_inq_varid(nc, "Relative_longitude_from_SW_corner_of_bin", &xid);
        nc_inq_varid(nc, "Relative_latitude_from_SW_corner_of_bin", &yid);
        nc_get_vara_short(nc, xid, &span.first, &span.count, dx.data());
        nc_get_vara_short(nc, yid, &span.first, &span.count, dy.data());
        nc_close(nc);
        benchmark::DoNotOptimize(dx.data());
        benchmark::DoNotOptimize(dy.data());
    }
    state.counters["points"] = static_cast<double>(span.count);
}
BENCH_PAIR_EACH(BM_ReadDoverShorelines, BM_ReadSamePointsOnly, benchmark::kMicrosecond);

long peakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

}  // namespace

int main(int argc, char** argv)
{
    const long before = peakKb();
    try {
        const auto lines = ReadGshhgShorelines(kGshhgFolder, ShorelineResolution::Full, kDover, kRadiusM);
        std::printf("Dover Strait, 12 nm, full resolution: %zu pieces, %zu points\n", lines.size(), pointsIn(lines));
    } catch (const std::exception& e) {
        std::printf("%s\n", e.what());
        return 1;
    }
    std::printf("peak memory (VmHWM): %ld kB before the read, %ld kB after it\n\n", before, peakKb());
    return bench::runWithRatios(argc, argv);
}
