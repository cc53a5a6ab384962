#include "fade_impl.h"
#include "guarded_page.h"
#include "raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

// Every byte of the page, a spread of codes that puts every value in every
// position of a 16-byte chunk.
void fillWithAllCodes(GuardedPage& page)
{
    for (size_t i = 0; i < page.size(); ++i)
        page.block()[i] = static_cast<uint8_t>(i * 37 + i / 16);
}

// The code after `steps` fades when the low `bits` bits are the brightness.
uint8_t faded(uint8_t code, int bits, int steps)
{
    const int brightness = code & ((1 << bits) - 1);
    return static_cast<uint8_t>(code - std::min(brightness, steps));
}

using FadeKernel = void (*)(const RowTable&, int32_t);

struct Kernel {
    const char* name;
    FadeKernel fade;
    int bits;
};
const Kernel kKernels[] = {{"FadePage32", FadePage32, 5}, {"FadePage16", FadePage16, 4}};

TEST(Fade, SingleStepExamples)
{
    struct Case {
        FadeKernel fade;
        uint8_t before, after;
    };
    const std::vector<Case> cases = {
        {FadePage32, 0x70, 0x6F}, {FadePage32, 0x4C, 0x4B}, {FadePage32, 0xFF, 0xFE},
        {FadePage32, 0x21, 0x20}, {FadePage32, 0x20, 0x20}, {FadePage32, 0xE0, 0xE0},
        {FadePage32, 0x00, 0x00}, {FadePage32, 248, 247},   {FadePage32, 223, 222},
        {FadePage32, 112, 111},   {FadePage32, 76, 75},     {FadePage32, 224, 224},
        {FadePage32, 64, 64},     {FadePage16, 0x7F, 0x7E}, {FadePage16, 0x4C, 0x4B},
        {FadePage16, 0x70, 0x70}, {FadePage16, 0xF0, 0xF0}, {FadePage16, 0x5F, 0x5E},
        {FadePage16, 0x50, 0x50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.fade == FadePage32 ? "32" : "16") << " code "
                                        << int(c.before));
        GuardedPage page(16, 2);
        std::fill(page.block(), page.block() + page.size(), c.before);
        c.fade(page.rows(), 2);
        EXPECT_EQ(page.pixels(), std::vector<uint8_t>(page.size(), c.after));
    }
}

// After each of 32 fades every code of a 400 x 400 page has lost one more
// level and kept its class: brightness b is dark after b fades and stays so.
TEST(Fade, RepeatedFadesDarkenEveryCodeToItsClass)
{
    for (const Kernel& k : kKernels) {
        SCOPED_TRACE(k.name);
        GuardedPage page(400, 400, 0, /*misalign=*/5);
        fillWithAllCodes(page);
        const std::vector<uint8_t> start = page.pixels();
        for (int step = 1; step <= 32; ++step) {
            k.fade(page.rows(), 400);
            std::vector<uint8_t> expect(start);
            for (uint8_t& b : expect)
                b = faded(b, k.bits, step);
            ASSERT_EQ(page.pixels(), expect) << "after " << step << " fades";
        }
        const uint8_t classMask = static_cast<uint8_t>(0xFF << k.bits);
        for (size_t i = 0; i < start.size(); ++i)
            ASSERT_EQ(page.block()[i], start[i] & classMask);
        EXPECT_TRUE(page.guardsIntact());
    }
}

// Which bytes one fade reaches: rows * width bytes from the bottom row,
// rounded up to whole 16-byte chunks, but never past the end of the page.
TEST(Fade, FadesWholeChunksOfTheBottomRowsAndNothingElse)
{
    struct Case {
        const char* name;
        int32_t width, height, rowCount;
        size_t fadedBytes;
    };
    const std::vector<Case> cases = {
        {"whole 400 x 400 page", 400, 400, 400, 160000},
        {"one row of a 400-wide page", 400, 400, 1, 400},
        {"one row of a 408-wide page takes 8 bytes of the next", 408, 400, 1, 416},
        {"three rows of a 408-wide page", 408, 4, 3, 1232},
        {"8 x 2 page, one row", 8, 2, 1, 16},
        {"no rows", 400, 400, 0, 0},
        {"negative rows", 400, 400, -7, 0},
        {"more rows than the page", 400, 400, 401, 160000},
        {"INT32_MAX rows", 400, 400, INT32_MAX, 160000},
        {"last chunk would pass the page end: 408 x 1", 408, 1, 1, 408},
        {"last chunk would pass the page end: 5 x 3", 5, 3, 3, 15},
        {"7 x 3, two rows, chunk ends inside the page", 7, 3, 2, 16},
        {"3 x 1", 3, 1, 5, 3},
        {"17 x 1", 17, 1, 1, 17},
        {"width 0", 0, 5, 5, 0},
    };
    for (const Kernel& k : kKernels) {
        for (const Case& c : cases) {
            for (size_t misalign : {0, 3}) {
                SCOPED_TRACE(testing::Message()
                             << k.name << ": " << c.name << ", misaligned by " << misalign);
                GuardedPage page(c.width, c.height, 0, misalign);
                // Every code, dark ones included, where the fade should reach
                // (the tail of a run may be done byte by byte); beyond it only
                // codes with brightness left, so a byte faded too many shows.
                for (size_t i = 0; i < page.size(); ++i)
                    page.block()[i] = static_cast<uint8_t>(
                        i < c.fadedBytes ? i * 37 + i / 16 : (i * 37) | 1);
                std::vector<uint8_t> expect = page.pixels();
                for (size_t i = 0; i < c.fadedBytes; ++i)
                    expect[i] = faded(expect[i], k.bits, 1);
                k.fade(page.rows(), c.rowCount);
                EXPECT_EQ(page.pixels(), expect);
                EXPECT_TRUE(page.guardsIntact());
            }
        }
    }
}

// Each vector width the processor offers, checked on its own for both fades:
// the run may start anywhere in a cache line and end anywhere in another, and
// every byte of it must be faded exactly once, with nothing touched on either
// side.
TEST(Fade, EveryVectorLoopFadesExactlyItsChunksAtAnyAlignment)
{
    for (const Kernel& k : kKernels) {
        const uint8_t brightMask = static_cast<uint8_t>((1 << k.bits) - 1);
        for (const auto& [name, fadeChunks] : fade_detail::chunkFades(brightMask)) {
            SCOPED_TRACE(testing::Message() << k.name << ", " << name << " loop");
            for (size_t misalign = 0; misalign < 64; misalign += 3) {
                for (size_t chunks : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{4},
                                      size_t{5}, size_t{7}, size_t{8}, size_t{9}, size_t{13},
                                      size_t{31}, size_t{64}, size_t{100}}) {
                    GuardedPage page(16, static_cast<int32_t>(chunks) + 1, 0, misalign);
                    // Brightness 1 or more everywhere, mostly 2 or more, so a
                    // byte skipped or faded twice shows; the class bits vary.
                    for (size_t i = 0; i < page.size(); ++i)
                        page.block()[i] = static_cast<uint8_t>((i * 37 + 11) | 0x02);
                    const std::vector<uint8_t> before = page.pixels();
                    fadeChunks(page.block(), chunks);
                    const std::vector<uint8_t> after = page.pixels();
                    for (size_t i = 0; i < before.size(); ++i)
                        ASSERT_EQ(after[i],
                                  i < chunks * 16 ? faded(before[i], k.bits, 1) : before[i])
                            << "misalign " << misalign << ", chunks " << chunks << ", byte "
                            << i;
                    ASSERT_TRUE(page.guardsIntact());
                }
            }
        }
    }
}

}  // namespace
