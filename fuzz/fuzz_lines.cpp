// Random lines of every kernel, in, across and far outside a small page, on a
// page block allocated to its exact size so that the address sanitizer sees
// any byte touched outside it. Each call is also checked against a slow model
// that walks the line on an unbounded plane and keeps what lands on the page.
#include "fuzz_count.h"
#include "fuzz_input.h"
#include "raster.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

uint16_t rotr(uint16_t p) { return static_cast<uint16_t>((p >> 1) | (p << 15)); }

// Visit k of a line: major offset k, minor offset floor((32768 + k * s) / 65536)
// with s = floor(minor * 65536 / major); a dashed line pays sqrt(2) - 1 of a
// bit on each step that moves the minor axis.
void modelLine(int kernel, std::vector<uint8_t>& px, int64_t w, int64_t h, int64_t x0,
               int64_t y0, int64_t x1, int64_t y1, uint8_t a, uint16_t& pattern,
               uint16_t& phase)
{
    const int64_t adx = std::llabs(x1 - x0), ady = std::llabs(y1 - y0);
    const int64_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    const int64_t n = std::max(adx, ady), m = std::min(adx, ady);
    if (n == 0 || n >= 65536)
        return;
    const int64_t s = m * 65536 / n;
    const auto apply = [&](int64_t x, int64_t y) {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return;
        uint8_t& p = px[static_cast<size_t>(y * w + x)];
        switch (kernel) {
        case 0: case 6: case 7: p = a; break;
        case 1: p ^= a; break;
        case 2: p = static_cast<uint8_t>(p + 1); break;
        case 3: p = static_cast<uint8_t>(p - 1); break;
        case 4: p = static_cast<uint8_t>(std::min(255, p + a)); break;
        case 5: p = static_cast<uint8_t>(std::max(0, p - a)); break;
        }
    };
    for (int64_t k = 0; k < n; ++k) {
        const int64_t minor = (32768 + k * s) >> 16;
        const int64_t x = adx >= ady ? x0 + sx * k : x0 + sx * minor;
        const int64_t y = adx >= ady ? y0 + sy * minor : y0 + sy * k;
        if (kernel == 7) {
            const bool on = pattern & 1;
            pattern = rotr(pattern);
            if (on)
                apply(x, y);
            if (m != 0 && ((32768 + (k + 1) * s) >> 16) != minor) {
                const uint32_t sum = phase + 0x6A0Au;
                phase = static_cast<uint16_t>(sum);
                if (sum > 0xFFFF)
                    pattern = rotr(pattern);
            }
        } else if (kernel == 6) {
            apply(x, y);
            apply(x + 1, y);
            apply(x, y + 1);
            apply(x + 1, y + 1);
        } else {
            apply(x, y);
        }
    }
}

int32_t coordinate(FuzzInput& in, int32_t extent)
{
    switch (in.range(0, 3)) {
    case 0: return in.range(-8, extent + 8);      // near the page
    case 1: return in.range(-70000, 70000);       // long reach
    case 2: return in.range(0, extent - 1);       // on the page
    default: return in.word();                          // anywhere
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const int32_t w = in.range(1, 40);
    const int32_t h = in.range(1, 40);
    const bool placeholder = in.range(0, 15) == 0;

    std::vector<uint8_t> page(static_cast<size_t>(w) * h);
    for (auto& b : page)
        b = in.byte();
    std::vector<uint8_t> model = page;
    const RowTable rows = placeholder ? RowTable() : RowTable(page.data(), w, h);

    uint16_t pattern = in.half(), phase = in.half();
    uint16_t modelPattern = pattern, modelPhase = phase;

    for (int call = 0; call < 8 && !in.empty(); ++call) {
        const int kernel = in.range(0, 7);
        const int32_t x0 = coordinate(in, w), y0 = coordinate(in, h);
        const int32_t x1 = coordinate(in, w), y1 = coordinate(in, h);
        const int32_t arg = in.word();
        ++fuzzCalls.calls;
        switch (kernel) {
        case 0: DrawLine(rows, x0, y0, x1, y1, arg); break;
        case 1: DrawLineXor(rows, x0, y0, x1, y1, arg); break;
        case 2: DrawLineInc(rows, x0, y0, x1, y1); break;
        case 3: DrawLineDec(rows, x0, y0, x1, y1); break;
        case 4: DrawLineAdd(rows, x0, y0, x1, y1, arg); break;
        case 5: DrawLineSub(rows, x0, y0, x1, y1, arg); break;
        case 6: DrawLineThick(rows, x0, y0, x1, y1, arg); break;
        default: DrawLinePattern(rows, x0, y0, x1, y1, arg, &pattern, &phase); break;
        }
        // A placeholder page takes no call at all, dash words included.
        if (!placeholder)
            modelLine(kernel, model, w, h, x0, y0, x1, y1, static_cast<uint8_t>(arg),
                      modelPattern, modelPhase);
        if (page != model || pattern != modelPattern || phase != modelPhase) {
            std::fprintf(stderr, "kernel %d (%d,%d)-(%d,%d) on %dx%d differs from the model\n",
                         kernel, x0, y0, x1, y1, w, h);
            std::abort();
        }
    }
    return 0;
}
