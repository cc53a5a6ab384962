#include "guarded_page.h"
#include "random_cases.h"
#include "raster.h"
#include "reference_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint8_t kBackground = 0x11;

// The pixels of a page other than the background, as (x, y) -> code.
std::map<std::pair<int, int>, int> written(GuardedPage& page)
{
    std::map<std::pair<int, int>, int> out;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.at(x, y) != kBackground)
                out[{x, y}] = page.at(x, y);
    return out;
}

std::map<std::pair<int, int>, int> pixelsAt(std::vector<std::pair<int, int>> at, int code)
{
    std::map<std::pair<int, int>, int> out;
    for (auto p : at)
        out[p] = code;
    return out;
}

std::vector<std::pair<int, int>> row(int y, int from, int to)
{
    std::vector<std::pair<int, int>> out;
    for (int x = from; x <= to; ++x)
        out.push_back({x, y});
    return out;
}

std::vector<std::pair<int, int>> column(int x, int from, int to)
{
    std::vector<std::pair<int, int>> out;
    for (int y = from; y <= to; ++y)
        out.push_back({x, y});
    return out;
}

// ---------------------------------------------------------------------------
// Solid spans, including ends far outside the page: the span covers the
// columns (rows) between its ends as signed numbers, cut to the page.

struct SolidCase {
    const char* name;
    bool vertical;
    int32_t a, line, b;  // HLine(a, line, b) or VLine(line, a, b)
    std::vector<std::pair<int, int>> expect;
};

TEST(Spans, SolidSpansCoverBothEndsInEitherOrder)
{
    const std::vector<SolidCase> cases = {
        {"single pixel", false, 4, 3, 4, {{4, 3}}},
        {"ends 9 and 5", false, 9, 7, 5, row(7, 5, 9)},
        {"ends 5 and 9", false, 5, 7, 9, row(7, 5, 9)},
        {"full row", false, 0, 0, 15, row(0, 0, 15)},
        {"vertical 9 and 7", true, 9, 5, 7, column(5, 7, 9)},
        {"vertical single", true, 11, 15, 11, {{15, 11}}},
        {"left end off page", false, -3, 2, 2, row(2, 0, 2)},
        {"right end off page", false, 13, 2, 40, row(2, 13, 15)},
        {"both ends at the extremes", false, INT32_MIN, 6, INT32_MAX, row(6, 0, 15)},
        {"extremes reversed", false, INT32_MAX, 6, INT32_MIN, row(6, 0, 15)},
        {"wholly left", false, -9, 2, -1, {}},
        {"wholly right", false, 16, 2, INT32_MAX, {}},
        {"row below", false, 0, -1, 15, {}},
        {"row above", false, 0, 12, 15, {}},
        {"vertical at the extremes", true, INT32_MIN, 0, INT32_MAX, column(0, 0, 11)},
        {"vertical top cut", true, 10, 3, 70000, column(3, 10, 11)},
        {"column left", true, 0, -1, 11, {}},
        {"column right", true, 0, 16, 11, {}},
        {"column at INT32_MIN", true, 0, INT32_MIN, 11, {}},
    };
    for (const SolidCase& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedPage page(16, 12, kBackground);
        if (c.vertical)
            VLine(page.rows(), c.line, c.a, c.b, 76 + 256);  // only the low 8 bits count
        else
            HLine(page.rows(), c.a, c.line, c.b, 76 + 256);
        EXPECT_EQ(written(page), pixelsAt(c.expect, 76));
        EXPECT_TRUE(page.guardsIntact());
    }
}

// ---------------------------------------------------------------------------
// Dashed spans.

TEST(Spans, DashWordPicksPixelsFromTheLowEndAndIsLeftRotated)
{
    const uint16_t bits0_2_15 = 0x8005;
    const uint16_t bits11_12_14 = 0x5800;
    const std::vector<std::pair<int, int>> ends = {{2, 21}, {21, 2}};
    for (auto [a, b] : ends) {
        SCOPED_TRACE(std::to_string(a) + " to " + std::to_string(b));
        GuardedPage h(24, 3, kBackground);
        uint16_t word = bits0_2_15;
        HLinePattern(h.rows(), a, 1, b, 200, &word);
        EXPECT_EQ(written(h), pixelsAt({{2, 1}, {4, 1}, {17, 1}, {18, 1}, {20, 1}}, 200));
        EXPECT_EQ(word, bits11_12_14);

        GuardedPage v(3, 24, kBackground);
        word = bits0_2_15;
        VLinePattern(v.rows(), 1, a, b, 200, &word);
        EXPECT_EQ(written(v), pixelsAt({{1, 2}, {1, 4}, {1, 17}, {1, 18}, {1, 20}}, 200));
        EXPECT_EQ(word, bits11_12_14);
        EXPECT_TRUE(h.guardsIntact() && v.guardsIntact());
    }
}

TEST(Spans, AllOnesIsSolidAndUnsetBitsDrawNothingButStillTurn)
{
    GuardedPage page(40, 2, kBackground);
    uint16_t ones = 0xFFFF;
    HLinePattern(page.rows(), 0, 0, 39, 9, &ones);
    EXPECT_EQ(written(page), pixelsAt(row(0, 0, 39), 9));
    EXPECT_EQ(ones, 0xFFFF);

    // A zero word cannot show its rotation, so use one set bit beyond the
    // span: it draws nothing over 5 pixels and ends 5 places lower.
    GuardedPage other(40, 2, kBackground);
    uint16_t word = 0x8000;
    VLinePattern(other.rows(), 3, 0, 1, 9, &word);
    HLinePattern(other.rows(), 0, 1, 2, 9, &word);
    EXPECT_TRUE(written(other).empty());
    EXPECT_EQ(word, 0x8000 >> 5);
}

TEST(Spans, DashedSpanCrossingAnEdgeKeepsTheDashSequence)
{
    // Ends INT32_MIN..INT32_MAX make 2^32 pixels: a whole number of turns,
    // and column x uses bit (x - INT32_MIN) mod 16 = x mod 16.
    GuardedPage page(40, 3, kBackground);
    uint16_t word = 0x0001;
    HLinePattern(page.rows(), INT32_MAX, 1, INT32_MIN, 7, &word);
    EXPECT_EQ(written(page), pixelsAt({{0, 1}, {16, 1}, {32, 1}}, 7));
    EXPECT_EQ(word, 0x0001);

    // Spans wholly off the page write nothing but use up their bits:
    // 10 + 3 + 2 = 15 pixels, one bit short of a whole turn.
    uint16_t off = 0x0001;
    HLinePattern(page.rows(), -10, 1, -1, 7, &off);  // left of the page
    VLinePattern(page.rows(), 40, 0, 2, 7, &off);    // column off the page
    HLinePattern(page.rows(), 0, -1, 1, 7, &off);    // row off the page
    EXPECT_EQ(off, 0x0002);
    EXPECT_TRUE(page.guardsIntact());
}

// ---------------------------------------------------------------------------
// Gradients.

struct GradientCase {
    const char* name;
    int32_t x0, x1, code0, code1;
    std::map<int, int> expect;  // column -> code on row 1
};

std::map<int, int> ramp(std::vector<int> codes, int from = 0)
{
    std::map<int, int> out;
    for (size_t i = 0; i < codes.size(); ++i)
        out[from + static_cast<int>(i)] = codes[i];
    return out;
}

TEST(Spans, GradientExamples)
{
    const auto tens = ramp({0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    const std::vector<GradientCase> cases = {
        {"0 to 100 over 11 columns", 0, 10, 0, 100, tens},
        {"the same given from the other end", 10, 0, 100, 0, tens},
        {"0 to 1 over 4 columns", 0, 3, 0, 1, ramp({0, 0, 1, 1})},
        {"higher code on the left", 0, 10, 100, 0,
         ramp({100, 90, 80, 70, 60, 50, 40, 30, 20, 10, 0})},
        {"equal codes", 3, 7, 42, 42, ramp({42, 42, 42, 42, 42}, 3)},
        {"one column draws nothing", 5, 5, 0, 200, {}},
    };
    for (const GradientCase& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedPage page(16, 3, kBackground);
        HLineGradient(page.rows(), c.x0, 1, c.x1, c.code0, c.code1);
        std::map<std::pair<int, int>, int> expect;
        for (auto [x, code] : c.expect)
            expect[{x, 1}] = code;
        EXPECT_EQ(written(page), expect);
        EXPECT_TRUE(page.guardsIntact());
    }
}

TEST(Spans, LongGradientFallsShortByTheTruncatedStep)
{
    // 0 to 255 over 400 columns: step = 65280 / 399 = 163, so column i gets
    // (128 + 163 i) / 256 and the far end 254, not 255.
    GuardedPage page(400, 2, kBackground);
    HLineGradient(page.rows(), 399, 0, 0, 255, 0);
    for (int x = 0; x < 400; ++x)
        ASSERT_EQ(page.at(x, 0), (128 + 163 * x) / 256) << "column " << x;
    EXPECT_EQ(page.at(399, 0), 254);
}

// The far end falls short by up to span / 256 levels; up to a span of 65,280
// the step is at least 1, past it 0 and the ramp flat. Long spans are cut to
// a narrow page here: the columns kept are those nearest the far end.
TEST(Spans, LongGradientsFallShortUntilTheyGoFlat)
{
    struct Case {
        int32_t span;
        int farEnd;       // code at the far column
        int nextToFar;    // code one column before it
    };
    const Case cases[] = {
        {30000, 234, 234},   // step 65280 / 30000 = 2: (128 + 60000) / 256
        {65280, 255, 255},   // step 1: (128 + 65280) / 256, one level reached late
        {65281, 0, 0},       // step 0: flat at the lower code
        {65535, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.span);
        GuardedPage page(4, 1, kBackground);
        // Column 3 is the far end; the low end lies c.span columns to its left.
        HLineGradient(page.rows(), 3 - c.span, 0, 3, 0, 255);
        EXPECT_EQ(page.at(3, 0), c.farEnd);
        EXPECT_EQ(page.at(2, 0), c.nextToFar);
    }
}

TEST(Spans, GradientOverAtLeast65536ColumnsIsFlat)
{
    // A span whose low 16 bits are 0 would divide by zero, and one of 65537
    // would divide by 1 and wrap the ramp; both give step 0 instead, so the
    // in-page columns all take the lower code.
    struct Case {
        int32_t lowCodeEnd, highCodeEnd, lastInPage;
    };
    const std::vector<Case> cases = {{20, 20 - 65536, 20},
                                     {20, 20 - 65537, 20},
                                     {20, 20 - 131072, 20},
                                     {-65516, 20, 20},
                                     {INT32_MAX, INT32_MIN, 29}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lowCodeEnd) + " to " + std::to_string(c.highCodeEnd));
        GuardedPage page(30, 2, kBackground);
        HLineGradient(page.rows(), c.lowCodeEnd, 1, c.highCodeEnd, 40, 255);
        EXPECT_EQ(written(page), pixelsAt(row(1, 0, c.lastInPage), 40));
    }
}

// ---------------------------------------------------------------------------
// Clipped spans against a plain model on the reference canvas.

// The kernels as written for an unbounded canvas, ends taken as signed.
void modelSpan(ReferenceCanvas& canvas, bool vertical, int64_t a, int64_t line, int64_t b, int32_t code,
               uint16_t* pattern)
{
    for (int64_t i = std::min(a, b); i <= std::max(a, b); ++i) {
        bool draw = true;
        if (pattern) {
            draw = *pattern & 1;
            *pattern = static_cast<uint16_t>((*pattern >> 1) | (*pattern << 15));
        }
        if (draw)
            canvas.put(vertical ? line : i, vertical ? i : line, code);
    }
}

void modelGradient(ReferenceCanvas& canvas, int64_t x0, int64_t y, int64_t x1, int32_t code0,
                   int32_t code1)
{
    uint16_t c0 = static_cast<uint16_t>(code0), c1 = static_cast<uint16_t>(code1);
    if (c0 > c1) {
        std::swap(c0, c1);
        std::swap(x0, x1);
    }
    if (x0 == x1)
        return;
    const int64_t n = x1 > x0 ? x1 - x0 : x0 - x1;
    const uint16_t step = static_cast<uint16_t>(((c1 * 256 - c0 * 256) & 0xFFFF) / n);
    uint16_t v = static_cast<uint16_t>(c0 * 256 + 128);
    for (int64_t x = x0;; x += x1 > x0 ? 1 : -1) {
        canvas.put(x, y, v >> 8);
        v = static_cast<uint16_t>(v + step);
        if (x == x1)
            break;
    }
}

TEST(Spans, ClippedSpansMatchTheUnboundedModel)
{
    forEachSeed(12000, [](std::mt19937& rng) {
        const std::pair<int32_t, int32_t> sizes[] = {{13, 7}, {16, 16}, {1, 1},
                                                     {5, 1},  {1, 9},   {24, 3}};
        const auto [w, h] = sizes[rng() % std::size(sizes)];
        {
            GuardedPage page(w, h, kBackground);
            ReferenceCanvas canvas(page);
            const int kind = static_cast<int>(rng() % 5);
            const bool vertical = kind == 1 || kind == 3;
            const int32_t along = vertical ? h : w, across = vertical ? w : h;
            auto pick = [&](int32_t extent) {
                return static_cast<int32_t>(rng() % (extent + 40)) - 20;
            };
            const int32_t a = pick(along), b = pick(along), line = pick(across);
            const int32_t code = static_cast<int32_t>(rng() % 256);
            const int32_t code1 = static_cast<int32_t>(rng() % 256);
            uint16_t word = static_cast<uint16_t>(rng()), modelWord = word;
            switch (kind) {
            case 0: HLine(page.rows(), a, line, b, code); break;
            case 1: VLine(page.rows(), line, a, b, code); break;
            case 2: HLinePattern(page.rows(), a, line, b, code, &word); break;
            case 3: VLinePattern(page.rows(), line, a, b, code, &word); break;
            case 4: HLineGradient(page.rows(), a, line, b, code, code1); break;
            }
            if (kind == 4)
                modelGradient(canvas, a, line, b, code, code1);
            else
                modelSpan(canvas, vertical, a, line, b, code, kind >= 2 ? &modelWord : nullptr);

            ASSERT_EQ(canvas.mismatches(page), "")
                << w << "x" << h << " kind " << kind << " ends " << a << ", " << b << " line "
                << line;
            ASSERT_EQ(word, modelWord);
            ASSERT_TRUE(page.guardsIntact());
        }
    });
}

}  // namespace
