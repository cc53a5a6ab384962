// Circle kernels with arbitrary arguments: centres and radii far off the page,
// odd page sizes, placeholder tables and copies between pages of different
// extent. Each page is its own heap block of exactly width * height bytes, so
// the sanitizers see any access outside it.
//
// Where the figure is small enough, the same call is also made on a larger
// page that holds the figure wholly (the unclipped path) with the small page
// embedded in it; the small page must then equal that page's matching window.
#include "fuzz_count.h"
#include "fuzz_input.h"
#include "raster.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Page {
    int32_t w, h;
    std::unique_ptr<uint8_t[]> bytes;  // exactly w * h, no slack
    RowTable rows;

    Page(int32_t width, int32_t height, uint32_t seed)
        : w(width), h(height), bytes(new uint8_t[static_cast<size_t>(width) * height])
    {
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i)
            bytes[i] = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
        if (h > 0)
            rows = RowTable(bytes.get(), w, h);  // a height of 0 keeps the placeholder
    }
    uint8_t& at(int32_t x, int32_t y) { return bytes[static_cast<size_t>(y) * w + x]; }
};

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
    case 2: {  // up to 65537, big ones rarer: their clipped walks are long
        const int32_t r = static_cast<int32_t>(in.byte()) << 8 | in.byte();
        return (r >> (in.byte() % 12)) + (mode >> 2 & 1) * 2;
    }
    default:
        return in.word();
    }
}

void call(int kernel, const RowTable& page, const RowTable& src, int32_t cx, int32_t cy,
          int32_t r, int32_t c0, int32_t c1)
{
    ++fuzzCalls.calls;
    switch (kernel) {
    case 0:
        DrawCircle(page, cx, cy, r, c0);
        break;
    case 1:
        DrawThickCircle(page, cx, cy, r, c0, c1);
        break;
    default:
        CopyThickCircle(src, page, cx, cy, r);
        break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t flags = in.byte();
    const int kernel = flags % 3;
    const int32_t w = in.byte() % 41, h = in.byte() % 41;  // 0 gives an empty page
    int32_t srcW = w, srcH = h;
    if (flags & 0x80) {  // a copy between pages of different extent
        srcW = in.byte() % 41;
        srcH = in.byte() % 41;
    }
    const int32_t cx = coordinate(in, flags >> 2, w);
    const int32_t cy = coordinate(in, flags >> 3, h);
    const int32_t r = radius(in, flags >> 4);
    const int32_t c0 = in.word(), c1 = in.word();
    const uint32_t seed = static_cast<uint32_t>(in.word());

    Page page(w, h, seed), src(srcW, srcH, ~seed);
    call(kernel, page.rows, src.rows, cx, cy, r, c0, c1);

    if (w == 0 || h == 0 || srcW != w || srcH != h || r < 1 || r > 64 || cx < -80 ||
        cx > 120 || cy < -80 || cy > 120)
        return 0;

    // The same call on a page that holds the whole figure and the small page.
    const int32_t x0 = std::min(0, cx - r - 1), y0 = std::min(0, cy - r - 1);
    const int32_t bigW = std::max(w, cx + r + 2) - x0, bigH = std::max(h, cy + r + 2) - y0;
    Page big(bigW, bigH, seed ^ 0x5a5a5a5au), bigSrc(bigW, bigH, ~seed ^ 0x5a5a5a5au);
    Page before(w, h, seed), srcAgain(w, h, ~seed);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            big.at(x - x0, y - y0) = before.at(x, y);
            bigSrc.at(x - x0, y - y0) = srcAgain.at(x, y);
        }
    call(kernel, big.rows, bigSrc.rows, cx - x0, cy - y0, r, c0, c1);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (page.at(x, y) != big.at(x - x0, y - y0))
                std::abort();
    return 0;
}
