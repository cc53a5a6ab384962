// Every kernel on a table without pixels: the placeholder of a page never
// sized, one made from a negative extent, and one of no width whose row
// entries all point into a real page (so that a stray write would show). No
// call may touch a page, the guard bytes around it, or a dash word.
#include "guarded_page.h"
#include "raster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

// A kernel call on rows; page is a real page of the same size for the copies.
using Call = std::function<void(const RowTable& rows, const RowTable& page, uint16_t* pattern,
                                uint16_t* phase)>;

// The name is the label SCOPED_TRACE prints, so a failure says which of the many calls in the
// table caused it.
struct Kernel {
    const char* name;
    Call call;
};

// The first step, (1,1) to (2,2), is diagonal and the second, (2,2) to (3,2), is straight, so a
// dash kernel that walked this chain would move the phase as well as the pattern.
const PointRec kPoints[] = {{1, 1}, {2, 2}, {3, 2}};
// The point kernels take an array of pointers to records, not the records. Both arrays have static
// storage, so the lambdas below can name them without a capture.
const PointRec* const kList[] = {&kPoints[0], &kPoints[1], &kPoints[2]};
const CodedPointRec kCoded[] = {{1, 1, 9}, {2, 1, 8}};
const CodedPointRec* const kCodedList[] = {&kCoded[0], &kCoded[1]};
// PutTrace takes 32-bit rows and the other four traces take 16-bit samples, hence the same rows 0
// to 3 in two types.
const int32_t kHeights[] = {0, 1, 2, 3};
const uint16_t kSamples[] = {0, 1, 2, 3};
const uint8_t* mapTable()
{
    // With 256 entries, whatever byte a kernel might read is a valid index. The target page is
    // filled with 0x33, which is 51, so a mapped pixel would turn into 77 and show.
    static const std::vector<uint8_t> table(256, 77);
    return table.data();
}

const std::vector<Kernel>& kernels()
{
    using R = const RowTable&;
    using W = uint16_t*;
    // The coordinates are small, so a kernel that ignored the missing extent would hit the 8x8
    // page behind the table. The arguments are chosen to alter its fill of 51: halving with a
    // floor of 200 gives 200, and doubling under a ceiling of 200 gives 102. CopyThickCircle is
    // listed three times so that the table without pixels is source, destination and both.
    static const std::vector<Kernel> all = {
        {"PutPixel", [](R r, R, W, W) { PutPixel(r, 1, 1, 9); }},
        {"IncPixel", [](R r, R, W, W) { IncPixel(r, 1, 1); }},
        {"DecPixel", [](R r, R, W, W) { DecPixel(r, 1, 1); }},
        {"AddPixel", [](R r, R, W, W) { AddPixel(r, 1, 1, 9); }},
        {"SubPixel", [](R r, R, W, W) { SubPixel(r, 1, 1, 9); }},
        {"XorPixel", [](R r, R, W, W) { XorPixel(r, 1, 1, 9); }},
        {"NegPixel", [](R r, R, W, W) { NegPixel(r, 1, 1); }},
        {"MapPixel", [](R r, R, W, W) { MapPixel(r, 1, 1, mapTable()); }},
        {"HalvePixel", [](R r, R, W, W) { HalvePixel(r, 1, 1, 200); }},
        {"DoublePixel", [](R r, R, W, W) { DoublePixel(r, 1, 1, 200); }},
        {"PutBlock2x2", [](R r, R, W, W) { PutBlock2x2(r, 1, 1, 9); }},
        {"PutPlus", [](R r, R, W, W) { PutPlus(r, 1, 1, 9); }},
        {"PutBlock3x3", [](R r, R, W, W) { PutBlock3x3(r, 1, 1, 9); }},
        {"PutBlock4x4", [](R r, R, W, W) { PutBlock4x4(r, 1, 1, 9); }},
        {"PutRound4x4", [](R r, R, W, W) { PutRound4x4(r, 1, 1, 9); }},
        {"PutRound5x5", [](R r, R, W, W) { PutRound5x5(r, 1, 1, 9); }},
        {"PutBlock6x6", [](R r, R, W, W) { PutBlock6x6(r, 1, 1, 9); }},
        {"PutRound6x6", [](R r, R, W, W) { PutRound6x6(r, 1, 1, 9); }},
        {"AddBlock2x2", [](R r, R, W, W) { AddBlock2x2(r, 1, 1, 9); }},
        {"AddPlus", [](R r, R, W, W) { AddPlus(r, 1, 1, 9); }},
        {"AddGlow3x3", [](R r, R, W, W) { AddGlow3x3(r, 1, 1, 9); }},
        {"AddBar4", [](R r, R, W, W) { AddBar4(r, 1, 0, 3, 9); }},
        {"PutTrace", [](R r, R, W, W) { PutTrace(r, kHeights, 0, 4, 9); }},
        {"IncTrace", [](R r, R, W, W) { IncTrace(r, kSamples, 0, 4); }},
        {"DecTrace", [](R r, R, W, W) { DecTrace(r, kSamples, 0, 4); }},
        {"AddTrace", [](R r, R, W, W) { AddTrace(r, kSamples, 0, 4, 9); }},
        {"SubTrace", [](R r, R, W, W) { SubTrace(r, kSamples, 0, 4, 9); }},
        {"PutPoints", [](R r, R, W, W) { PutPoints(r, kList, 3, 9); }},
        {"PutPointsCoded", [](R r, R, W, W) { PutPointsCoded(r, kCodedList, 2); }},
        {"PutPointsPattern", [](R r, R, W p, W f) { PutPointsPattern(r, kList, 3, 9, p, f); }},
        {"PutPointsPatternStep",
         [](R r, R, W p, W f) { PutPointsPatternStep(r, kList, 3, 9, p, f, 0x4000); }},
        {"DrawLine", [](R r, R, W, W) { DrawLine(r, 0, 0, 5, 3, 9); }},
        {"DrawLineXor", [](R r, R, W, W) { DrawLineXor(r, 0, 0, 5, 3, 9); }},
        {"DrawLineInc", [](R r, R, W, W) { DrawLineInc(r, 0, 0, 5, 3); }},
        {"DrawLineDec", [](R r, R, W, W) { DrawLineDec(r, 0, 0, 5, 3); }},
        {"DrawLineAdd", [](R r, R, W, W) { DrawLineAdd(r, 0, 0, 5, 3, 9); }},
        {"DrawLineSub", [](R r, R, W, W) { DrawLineSub(r, 0, 0, 5, 3, 9); }},
        {"DrawLineThick", [](R r, R, W, W) { DrawLineThick(r, 0, 0, 5, 3, 9); }},
        {"DrawLinePattern", [](R r, R, W p, W f) { DrawLinePattern(r, 0, 0, 5, 3, 9, p, f); }},
        {"HLine", [](R r, R, W, W) { HLine(r, 0, 1, 7, 9); }},
        {"VLine", [](R r, R, W, W) { VLine(r, 1, 0, 5, 9); }},
        {"HLinePattern", [](R r, R, W p, W) { HLinePattern(r, 0, 1, 7, 9, p); }},
        {"VLinePattern", [](R r, R, W p, W) { VLinePattern(r, 1, 0, 5, 9, p); }},
        {"HLineGradient", [](R r, R, W, W) { HLineGradient(r, 0, 1, 7, 0, 200); }},
        {"DrawCircle", [](R r, R, W, W) { DrawCircle(r, 4, 4, 2, 9); }},
        {"DrawThickCircle", [](R r, R, W, W) { DrawThickCircle(r, 4, 4, 2, 9, 8); }},
        {"CopyThickCircle onto itself", [](R r, R, W, W) { CopyThickCircle(r, r, 4, 4, 2); }},
        {"CopyThickCircle from a page", [](R r, R page, W, W) { CopyThickCircle(page, r, 4, 4, 2); }},
        {"CopyThickCircle onto a page", [](R r, R page, W, W) { CopyThickCircle(r, page, 4, 4, 2); }},
        {"FadePage32", [](R r, R, W, W) { FadePage32(r, 8); }},
        {"FadePage16", [](R r, R, W, W) { FadePage16(r, 8); }},
    };
    return all;
}

TEST(TablesWithoutPixels, NoKernelTouchesAPageOrADashWord)
{
    struct Table {
        const char* what;
        int32_t width, height;  // as handed to RowTable over the page block
    };
    const Table tables[] = {
        {"default placeholder", 0, 0},  // not built over the page at all
        {"negative width", -8, 8},
        {"negative height", 8, -8},
        {"no width, eight entries into the page", 0, 8},
    };
    for (const Table& t : tables) {
        for (const Kernel& k : kernels()) {
            SCOPED_TRACE(testing::Message() << k.name << " on a table of " << t.what);
            // Each pair of table and kernel gets fresh pages, so a stray write by one call can
            // neither hide nor be blamed on another.
            GuardedPage target(8, 8, 0x33), other(8, 8, 0x44);
            // Steps of 7 do not repeat a value within 256 bytes, because 7 is odd, so a copy that
            // lands even one byte off changes the page.
            for (size_t i = 0; i < other.size(); ++i)
                other.block()[i] = static_cast<uint8_t>(i * 7 + 1);
            const std::vector<uint8_t> targetBefore = target.pixels();
            const std::vector<uint8_t> otherBefore = other.pixels();
            // Both extents must be zero to pick the default table. The last case, 0 by 8,
            // therefore still goes through the constructor and gets its row entries from the
            // target's block.
            const RowTable rows = t.width == 0 && t.height == 0
                                      ? RowTable()
                                      : RowTable(target.block(), t.width, t.height);
            // If a table did hold pixels, the calls would be right to draw and the checks below
            // would fail for the wrong reason.
            ASSERT_TRUE(rows.height() == 0 || rows.width() == 0);
            // Both words are picked to move at the first touch: rotating 0x5A5A by one bit gives
            // 0x2D2D, and adding the step 0x4000 to 0xC001 wraps to 1.
            uint16_t pattern = 0x5A5A, phase = 0xC001;
            k.call(rows, other.rows(), &pattern, &phase);
            EXPECT_EQ(target.pixels(), targetBefore);
            // This holds for the copy onto a page too: its source has no pixels, so nothing may
            // arrive.
            EXPECT_EQ(other.pixels(), otherBefore);
            EXPECT_TRUE(target.guardsIntact() && other.guardsIntact());
            EXPECT_EQ(pattern, 0x5A5A);
            EXPECT_EQ(phase, 0xC001);
        }
    }
    // GetPixel returns a value instead of drawing, so it does not fit the kernel table and is
    // checked here.
    EXPECT_EQ(GetPixel(RowTable(), 0, 0), 0u);
}

}  // namespace
