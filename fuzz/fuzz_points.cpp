// Drives the point kernels with arbitrary arguments on small pages. The page
// and every list live in allocations of exactly their own size, so any read or
// write outside them is caught by the address sanitizer; the undefined
// behaviour sanitizer watches the arithmetic on extreme coordinates.
#include "fuzz_count.h"
#include "fuzz_input.h"
#include "raster.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Mostly near the page, so that edges and corners are hit often; now and
// then anything at all.
int32_t coord(FuzzInput& in, int32_t size)
{
    const uint8_t mode = in.byte();
    if (mode < 200)
        return static_cast<int32_t>(mode % (size + 12)) - 6;
    return in.word();
}

int32_t count(FuzzInput& in)
{
    const uint8_t b = in.byte();
    return b < 240 ? b % 24 : -static_cast<int32_t>(b % 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint8_t shape = in.byte();
    const bool placeholder = shape == 0xFF;
    const int32_t width = 1 + shape % 20;
    const int32_t height = 1 + in.byte() % 20;
    const size_t area = placeholder ? 0 : static_cast<size_t>(width) * height;
    // Exactly the page, so that even one byte past its end is caught.
    std::unique_ptr<uint8_t[]> pixels(new uint8_t[placeholder ? 1 : area]);
    for (size_t i = 0; i < area; ++i)
        pixels[i] = in.byte();
    const RowTable rows = placeholder ? RowTable() : RowTable(pixels.get(), width, height);

    uint8_t table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(i * 37 + 11);
    uint16_t pattern = static_cast<uint16_t>(in.word());
    uint16_t phase = static_cast<uint16_t>(in.word());

    while (!in.empty()) {
        const uint8_t op = in.byte();
        const int32_t x = coord(in, width);
        const int32_t y = coord(in, height);
        const int32_t arg = in.word();
        ++fuzzCalls.calls;
        switch (op % 33) {
        case 0: PutPixel(rows, x, y, arg); break;
        case 1: {
            const uint32_t got = GetPixel(rows, x, y);
            if (!rows.contains(x, y) ? got != 0 : got != rows[y][x])
                std::abort();
            break;
        }
        case 2: IncPixel(rows, x, y); break;
        case 3: DecPixel(rows, x, y); break;
        case 4: AddPixel(rows, x, y, arg); break;
        case 5: SubPixel(rows, x, y, arg); break;
        case 6: XorPixel(rows, x, y, arg); break;
        case 7: NegPixel(rows, x, y); break;
        case 8: MapPixel(rows, x, y, table); break;
        case 9: HalvePixel(rows, x, y, arg); break;
        case 10: DoublePixel(rows, x, y, arg); break;
        case 11: PutBlock2x2(rows, x, y, arg); break;
        case 12: PutPlus(rows, x, y, arg); break;
        case 13: PutBlock3x3(rows, x, y, arg); break;
        case 14: PutBlock4x4(rows, x, y, arg); break;
        case 15: PutRound4x4(rows, x, y, arg); break;
        case 16: PutRound5x5(rows, x, y, arg); break;
        case 17: PutBlock6x6(rows, x, y, arg); break;
        case 18: PutRound6x6(rows, x, y, arg); break;
        case 19: AddBlock2x2(rows, x, y, arg); break;
        case 20: AddPlus(rows, x, y, arg); break;
        case 21: AddGlow3x3(rows, x, y, arg); break;
        case 22: AddBar4(rows, x, y, coord(in, height), arg); break;
        case 23: {
            const int32_t n = count(in);
            std::vector<int32_t> heights(n > 0 ? static_cast<size_t>(n) : 0);
            for (int32_t& h : heights)
                h = coord(in, height);
            PutTrace(rows, heights.data(), x, n, arg);
            break;
        }
        case 24:
        case 25:
        case 26:
        case 27: {
            const int32_t n = count(in);
            std::vector<uint16_t> samples(n > 0 ? static_cast<size_t>(n) : 0);
            for (uint16_t& s : samples)
                s = static_cast<uint16_t>(coord(in, height));
            if (op % 33 == 24)
                IncTrace(rows, samples.data(), x, n);
            else if (op % 33 == 25)
                DecTrace(rows, samples.data(), x, n);
            else if (op % 33 == 26)
                AddTrace(rows, samples.data(), x, n, arg);
            else
                SubTrace(rows, samples.data(), x, n, arg);
            break;
        }
        default: {
            // A chain starting at (x, y): small steps, or a jump anywhere.
            const int32_t n = count(in);
            const size_t len = n > 0 ? static_cast<size_t>(n) : 0;
            std::vector<CodedPointRec> coded(len);
            std::vector<PointRec> recs(len);
            int32_t px = x, py = y;
            for (size_t i = 0; i < len; ++i) {
                recs[i] = {px, py};
                coded[i] = {px, py, static_cast<int32_t>(in.byte())};
                const uint8_t step = in.byte();
                if (step >= 250) {
                    px = coord(in, width);
                    py = coord(in, height);
                } else {
                    // Unsigned sums: a chain may start at the int32 limits.
                    px = static_cast<int32_t>(static_cast<uint32_t>(px) + step % 3 - 1);
                    py = static_cast<int32_t>(static_cast<uint32_t>(py) + step / 3 % 3 - 1);
                }
            }
            std::vector<const PointRec*> list(len);
            std::vector<const CodedPointRec*> codedList(len);
            for (size_t i = 0; i < len; ++i) {
                list[i] = &recs[i];
                codedList[i] = &coded[i];
            }
            switch (op % 33) {
            case 28: PutPoints(rows, list.data(), n, arg); break;
            case 29: PutPointsCoded(rows, codedList.data(), n); break;
            case 30: PutPointsPattern(rows, list.data(), n, arg, &pattern, &phase); break;
            case 31:
                PutPointsPatternStep(rows, list.data(), n, arg, &pattern, &phase, in.word());
                break;
            default: {
                const int32_t length = PathLength(list.data(), n);
                // Each step counts at least 1 and at most 1 + 27146/65536, rounded.
                if (n < 2 ? length != 0 : (length < n - 1 || length > 2 * n))
                    std::abort();
                break;
            }
            }
            break;
        }
        }
    }
    return 0;
}
