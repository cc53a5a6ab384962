// The beam kernels with arbitrary arguments: sectors of any two directions
// (ticks of the beam, small integer vectors whose edges run through pixel
// centres, any int32 vectors), centres and radii far off the page, odd page
// sizes, placeholder tables and copies between pages of different extent.
// Each page is its own heap block of exactly width * height bytes, so the
// sanitizers see any access outside it, and every result is checked pixel by
// pixel against the membership rules written plainly in 128-bit arithmetic.
#include "fuzz_count.h"
#include "fuzz_input.h"
#include "raster.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

namespace {

struct Page {
    int32_t w, h;
    std::unique_ptr<uint8_t[]> bytes;  // exactly w * h, no slack
    RowTable rows;

    Page(int32_t width, int32_t height, uint32_t seed)
        : w(width), h(height), bytes(new uint8_t[static_cast<size_t>(width) * height])
    {
        for (size_t i = 0; i < size(); ++i)
            bytes[i] = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
        if (h > 0)
            rows = RowTable(bytes.get(), w, h);  // a height of 0 keeps the placeholder
    }
    size_t size() const { return static_cast<size_t>(w) * static_cast<size_t>(h); }
};

using Wide = __int128;
struct Vec {
    int64_t x, y;
};
Wide cross(Vec a, Vec b) { return Wide{a.x} * b.y - Wide{a.y} * b.x; }
Wide dot(Vec a, Vec b) { return Wide{a.x} * b.x + Wide{a.y} * b.y; }
bool atOrAfter(Vec u, Vec d) { return cross(u, d) < 0 || (cross(u, d) == 0 && dot(u, d) > 0); }
bool inDisc(Vec d, int64_t r) { return Wide{d.x} * d.x + Wide{d.y} * d.y <= Wide{r} * r; }

bool inSector(Vec u, Vec v, int64_t r, Vec d)
{
    if (cross(u, v) >= 0 || r < 0 || r > 65535 || !inDisc(d, r))
        return false;
    const Vec probe = (d.x == 0 && d.y == 0) ? Vec{0, 1} : d;  // the centre goes with north
    return atOrAfter(u, probe) && cross(v, probe) > 0;
}

// On the side v's major component points to, at or after v, and the end of
// that half-line of pixels along the minor axis.
bool onTrace(Vec v, int64_t r, Vec d)
{
    if (r < 1 || r > 65535 || (v.x == 0 && v.y == 0) || !inDisc(d, r))
        return false;
    const bool yMajor = (v.y < 0 ? -v.y : v.y) >= (v.x < 0 ? -v.x : v.x);
    const int64_t major = yMajor ? d.y : d.x, vMajor = yMajor ? v.y : v.x;
    if (major == 0 || (major > 0) != (vMajor > 0))
        return false;
    const Vec e = yMajor ? Vec{1, 0} : Vec{0, 1};
    return atOrAfter(v, d) &&
           !(atOrAfter(v, {d.x + e.x, d.y + e.y}) && atOrAfter(v, {d.x - e.x, d.y - e.y}));
}

Vec ray(uint32_t angle)
{
    int32_t x, y;
    SectorRay(angle, &x, &y);
    return {x, y};
}

Vec direction(FuzzInput& in, uint8_t mode)
{
    switch (mode & 3) {
    case 0:  // small integers: exact ties on many pixels
        return {static_cast<int8_t>(in.byte()) >> 4, static_cast<int8_t>(in.byte()) >> 4};
    case 1:
        return ray(static_cast<uint32_t>(in.word()));
    case 2:
        return {static_cast<int8_t>(in.byte()), static_cast<int8_t>(in.byte())};
    default:
        return {in.word(), in.word()};
    }
}

// A coordinate near the page most of the time, anywhere some of the time.
int32_t coordinate(FuzzInput& in, uint8_t mode, int32_t extent)
{
    return (mode & 1) ? in.word() : static_cast<int8_t>(in.byte()) + extent / 2;
}

int32_t radius(FuzzInput& in, uint8_t mode)
{
    switch (mode & 3) {
    case 0:
    case 1:
        return static_cast<int8_t>(in.byte()) / 2;  // -64 .. 63, the near cases
    case 2: {  // up to 65537, big ones rarer
        const int32_t r = static_cast<int32_t>(in.byte()) << 8 | in.byte();
        return (r >> (in.byte() % 12)) + (mode >> 2 & 1) * 2;
    }
    default:
        return in.word();
    }
}

int32_t i32(int64_t a) { return static_cast<int32_t>(a); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t flags = in.byte(), modes = in.byte();
    const int kernel = flags % 4;  // copy, gated copy, trace, thresholds
    const int32_t w = in.byte() % 41, h = in.byte() % 41;  // 0 gives an empty page
    int32_t srcW = w, srcH = h;
    if ((flags & 0x80) && (modes & 0x80)) {  // a copy between pages of different extent
        srcW = in.byte() % 41;
        srcH = in.byte() % 41;
    }
    const int32_t cx = coordinate(in, flags >> 2, w);
    const int32_t cy = coordinate(in, flags >> 3, h);
    const int32_t r = radius(in, flags >> 4);
    Vec u = direction(in, modes);
    Vec v;
    if ((modes & 0x0c) == 0x0c) {  // a beam tick: v a little clockwise of u's angle
        const uint32_t a = static_cast<uint32_t>(in.word());
        u = ray(a);
        v = ray(a + (static_cast<uint32_t>(in.word()) >> (in.byte() % 32)));
    } else {
        v = direction(in, modes >> 2 | (modes >> 4 & 1));
        if ((modes & 0x40) && cross(u, v) > 0)  // mostly a defined sector
            std::swap(u, v);
    }
    const int32_t threshold = static_cast<int8_t>(in.byte());
    const int32_t code = in.word();
    const uint32_t seed = static_cast<uint32_t>(in.word());
    // The thresholds' table: its own heap block of exactly count entries
    // (none at all for a count of 0), and the fast time constant.
    const int32_t count = kernel == 3 ? (static_cast<int32_t>(in.byte()) << 4 | in.byte() % 16) : 0;
    std::unique_ptr<uint8_t[]> table(count > 0 ? new uint8_t[static_cast<size_t>(count)] : nullptr);
    for (int32_t i = 0; i < count; ++i)
        table[i] = static_cast<uint8_t>((seed >> (i % 24)) % 34);
    const int32_t ftc = kernel == 3 ? static_cast<int8_t>(in.byte()) / 3 : 0;

    Page page(w, h, seed), src(srcW, srcH, ~seed), before(w, h, seed);
    ++fuzzCalls.calls;
    switch (kernel) {
    case 0:
        CopySector(src.rows, page.rows, cx, cy, r, i32(u.x), i32(u.y), i32(v.x), i32(v.y));
        break;
    case 1:
        CopySectorGated(src.rows, page.rows, cx, cy, r, i32(u.x), i32(u.y), i32(v.x), i32(v.y),
                        threshold);
        break;
    case 2:
        DrawTrace(page.rows, cx, cy, r, i32(v.x), i32(v.y), code);
        break;
    default:
        CopySectorThresholds(src.rows, page.rows, cx, cy, r, i32(u.x), i32(u.y), i32(v.x),
                             i32(v.y), table.get(), count, ftc);
        break;
    }
    const auto srcBrightness = [&](int64_t x, int64_t y) -> int32_t {
        if (x < 0 || y < 0 || x >= srcW || y >= srcH)
            return 0;
        return src.bytes[static_cast<size_t>(y) * srcW + x] & 31;
    };

    const bool sameExtent = srcW == w && srcH == h;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const Vec d{int64_t{x} - cx, int64_t{y} - cy};
            uint8_t want = before.bytes[i];
            if (kernel == 2) {
                if (onTrace(v, r, d))
                    want = static_cast<uint8_t>(code);
            } else if (sameExtent && inSector(u, v, r, d)) {
                const uint8_t p = src.bytes[i];
                if (kernel == 3 && count > 0) {
                    const int64_t d2 = d.x * d.x + d.y * d.y;
                    bool pass = (p & 31) >= table[d2 < count ? d2 : count - 1];
                    if (pass && ftc > 0) {
                        const double len = __builtin_sqrt(static_cast<double>(d2));
                        int32_t sum = 0;
                        for (int k = 1; k <= 3; ++k)
                            sum += k < len ? srcBrightness(cx + d.x - __builtin_llround(k * double(d.x) / len),
                                                           cy + d.y - __builtin_llround(k * double(d.y) / len))
                                           : srcBrightness(cx, cy);
                        pass = 3 * (p & 31) >= sum + 3 * (ftc < 32 ? ftc : 32);
                    }
                    want = pass ? p : 0;
                } else {
                    want = (kernel != 1 || (p & 31) >= threshold) ? p : 0;
                }
            }
            if (page.bytes[i] != want)
                std::abort();
        }
    return 0;
}
