// Spans and fades with arbitrary arguments on pages of arbitrary small size.
// The page block is its own heap allocation of exactly width * height bytes,
// so AddressSanitizer stops any byte read or written outside it. Beyond
// that, each call is checked for touching only what it may: a span only its
// own row or column between its ends, and a fade each byte at most once.
#include "fuzz_count.h"
#include "fuzz_input.h"
#include "raster.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Mostly values near the page, where the clipping decisions are made, and
// now and then any 32-bit value at all.
int32_t coordinate(FuzzInput& in, int32_t extent)
{
    if (in.range(0, 7) == 0)
        return in.word();
    return in.range(-20, extent + 20);
}

uint8_t fadeByte(uint8_t b, uint8_t brightMask)
{
    return (b & brightMask) ? static_cast<uint8_t>(b - 1) : b;
}

void check(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const int32_t width = in.range(-2, 41);
    const int32_t height = in.range(0, 41);
    const size_t bytes = width > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
    std::unique_ptr<uint8_t[]> block(new uint8_t[bytes]);
    for (size_t i = 0; i < bytes; ++i)
        block[i] = static_cast<uint8_t>(i * 37 + i / 16);
    const RowTable rows = height > 0 ? RowTable(block.get(), width, height) : RowTable();
    // A negative extent also makes a placeholder; a table of no width has no
    // pixels either, and no kernel call on either turns a dash word.
    const bool placeholder = rows.height() == 0 || rows.width() == 0;

    while (!in.empty()) {
        const std::vector<uint8_t> before(block.get(), block.get() + bytes);
        const int op = in.range(0, 6);
        const int32_t a = coordinate(in, std::max(width, height));
        const int32_t b = coordinate(in, std::max(width, height));
        const int32_t line = coordinate(in, std::max(width, height));
        const int32_t code0 = in.word();
        const int32_t code1 = in.word();
        uint16_t word = in.half();
        const uint16_t wordBefore = word;

        // The span occupies line `line` (a row, or a column for the vertical
        // kernels) from min(a, b) to max(a, b).
        bool vertical = false;
        ++fuzzCalls.calls;
        switch (op) {
        case 0: HLine(rows, a, line, b, code0); break;
        case 1: VLine(rows, line, a, b, code0); vertical = true; break;
        case 2: HLinePattern(rows, a, line, b, code0, &word); break;
        case 3: VLinePattern(rows, line, a, b, code0, &word); vertical = true; break;
        case 4: HLineGradient(rows, a, line, b, code0, code1); break;
        case 5: FadePage32(rows, code0 % 64); break;
        case 6: FadePage16(rows, code0 % 64); break;
        }

        if (op >= 5) {
            const uint8_t mask = op == 5 ? 0x1F : 0x0F;
            const int32_t count = std::min(code0 % 64, height);
            const size_t n = count > 0 ? static_cast<size_t>(count) * bytes / height : 0;
            const size_t reach = std::min((n + 15) / 16 * 16, bytes);
            for (size_t i = 0; i < bytes; ++i)
                check(block[i] == (i < reach ? fadeByte(before[i], mask) : before[i]));
            continue;
        }
        const int64_t lo = std::min(a, b), hi = std::max(a, b);
        for (size_t i = 0; i < bytes; ++i) {
            if (block[i] == before[i])
                continue;
            const int64_t x = static_cast<int64_t>(i % width), y = static_cast<int64_t>(i / width);
            const int64_t across = vertical ? x : y, along = vertical ? y : x;
            check(across == line && along >= lo && along <= hi);
        }
        if (op == 2 || op == 3) {
            const unsigned turn = placeholder ? 0 : static_cast<unsigned>((hi - lo + 1) % 16);
            const uint16_t expect =
                turn ? static_cast<uint16_t>((wordBefore >> turn) | (wordBefore << (16 - turn)))
                     : wordBefore;
            check(word == expect);
        }
    }
    return 0;
}
