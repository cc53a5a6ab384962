#include "guarded_page.h"
#include "random_cases.h"
#include "raster.h"
#include "reference_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every pixel that is not background, in row-major order.
std::vector<std::pair<int32_t, int32_t>> marked(GuardedPage& page, uint8_t background)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t y = 0; y < page.height(); ++y)
        for (int32_t x = 0; x < page.width(); ++x)
            if (page.at(x, y) != background)
                out.emplace_back(x, y);
    return out;
}

using Points = std::vector<std::pair<int32_t, int32_t>>;

// The line's visits in closed form: visit k has major offset k and minor
// offset floor((32768 + k * s) / 65536), s = floor(minor * 65536 / major).
// Also reports, per visit, whether the step after it moves the minor axis of
// a sloped line (the steps that cost a dashed line its diagonal extra).
struct Visit {
    int64_t x;
    int64_t y;
    bool minorStepAfter;
};

template <class F>
void forEachVisit(int64_t x0, int64_t y0, int64_t x1, int64_t y1, F visit)
{
    const int64_t adx = std::llabs(x1 - x0), ady = std::llabs(y1 - y0);
    const int64_t sx = x1 >= x0 ? 1 : -1, sy = y1 >= y0 ? 1 : -1;
    const int64_t n = std::max(adx, ady), m = std::min(adx, ady);
    if (n == 0 || n >= 65536)
        return;
    const int64_t s = (m * 65536) / n;
    const auto minorAt = [&](int64_t k) { return (32768 + k * s) >> 16; };
    for (int64_t k = 0; k < n; ++k) {
        const int64_t minor = minorAt(k);
        const bool steps = m != 0 && minorAt(k + 1) != minor;
        if (adx >= ady)
            visit(Visit{x0 + sx * k, y0 + sy * minor, steps});
        else
            visit(Visit{x0 + sx * minor, y0 + sy * k, steps});
    }
}

enum class Kernel { Set, Xor, Inc, Dec, Add, Sub, Thick, Pattern };

const char* nameOf(Kernel k)
{
    switch (k) {
    case Kernel::Set: return "DrawLine";
    case Kernel::Xor: return "DrawLineXor";
    case Kernel::Inc: return "DrawLineInc";
    case Kernel::Dec: return "DrawLineDec";
    case Kernel::Add: return "DrawLineAdd";
    case Kernel::Sub: return "DrawLineSub";
    case Kernel::Thick: return "DrawLineThick";
    case Kernel::Pattern: return "DrawLinePattern";
    }
    return "?";
}

constexpr Kernel kAllKernels[] = {Kernel::Set, Kernel::Xor,   Kernel::Inc,
                                  Kernel::Dec, Kernel::Add,   Kernel::Sub,
                                  Kernel::Thick, Kernel::Pattern};

void callKernel(Kernel k, const RowTable& rows, int32_t x0, int32_t y0, int32_t x1,
                int32_t y1, int32_t arg, uint16_t* pattern, uint16_t* phase)
{
    switch (k) {
    case Kernel::Set: DrawLine(rows, x0, y0, x1, y1, arg); break;
    case Kernel::Xor: DrawLineXor(rows, x0, y0, x1, y1, arg); break;
    case Kernel::Inc: DrawLineInc(rows, x0, y0, x1, y1); break;
    case Kernel::Dec: DrawLineDec(rows, x0, y0, x1, y1); break;
    case Kernel::Add: DrawLineAdd(rows, x0, y0, x1, y1, arg); break;
    case Kernel::Sub: DrawLineSub(rows, x0, y0, x1, y1, arg); break;
    case Kernel::Thick: DrawLineThick(rows, x0, y0, x1, y1, arg); break;
    case Kernel::Pattern: DrawLinePattern(rows, x0, y0, x1, y1, arg, pattern, phase); break;
    }
}

uint16_t rotr(uint16_t p) { return static_cast<uint16_t>((p >> 1) | (p << 15)); }

// The slow model: walks the closed-form visits over the reference canvas.
void referenceDraw(Kernel k, ReferenceCanvas& ref, int64_t x0, int64_t y0, int64_t x1,
                   int64_t y1, int32_t arg, uint16_t& pattern, uint16_t& phase)
{
    const uint8_t a = static_cast<uint8_t>(arg);
    const auto apply = [&](int64_t x, int64_t y) {
        uint8_t& p = ref.at(x, y);
        switch (k) {
        case Kernel::Set:
        case Kernel::Thick:
        case Kernel::Pattern: p = a; break;
        case Kernel::Xor: p ^= a; break;
        case Kernel::Inc: p = static_cast<uint8_t>(p + 1); break;
        case Kernel::Dec: p = static_cast<uint8_t>(p - 1); break;
        case Kernel::Add: p = static_cast<uint8_t>(std::min(255, p + a)); break;
        case Kernel::Sub: p = static_cast<uint8_t>(std::max(0, p - a)); break;
        }
    };
    forEachVisit(x0, y0, x1, y1, [&](const Visit& v) {
        if (k == Kernel::Pattern) {
            const bool on = pattern & 1;
            pattern = rotr(pattern);
            if (on)
                apply(v.x, v.y);
            if (v.minorStepAfter) {
                const uint32_t sum = phase + 0x6A0Au;
                phase = static_cast<uint16_t>(sum);
                if (sum > 0xFFFF)
                    pattern = rotr(pattern);
            }
        } else if (k == Kernel::Thick) {
            apply(v.x, v.y);
            apply(v.x + 1, v.y);
            apply(v.x, v.y + 1);
            apply(v.x + 1, v.y + 1);
        } else {
            apply(v.x, v.y);
        }
    });
}

// ---------------------------------------------------------------------------

struct VisitCase {
    int32_t x0, y0, x1, y1;
    Points visits;  // in walk order
};

// Which pixels each kind of line visits, every direction of every case. The
// pixel set is read back from DrawLineInc on a page of zeros, so a pixel
// visited twice would show up as 2.
TEST(Lines, VisitsTheExpectedPixels)
{
    const VisitCase cases[] = {
        // horizontal and vertical, both ways
        {2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}}},
        {6, 5, 2, 5, {{6, 5}, {5, 5}, {4, 5}, {3, 5}}},
        {5, 2, 5, 6, {{5, 2}, {5, 3}, {5, 4}, {5, 5}}},
        {5, 6, 5, 2, {{5, 6}, {5, 5}, {5, 4}, {5, 3}}},
        // diagonals, four directions
        {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},
        {4, 4, 1, 1, {{4, 4}, {3, 3}, {2, 2}}},
        {1, 4, 4, 1, {{1, 4}, {2, 3}, {3, 2}}},
        {4, 1, 1, 4, {{4, 1}, {3, 2}, {2, 3}}},
        // shallow: an exact half rounds away from the start only when the
        // slope is exact, so A to B and B to A differ here
        {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
        {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}}},
        {0, 1, 4, 0, {{0, 1}, {1, 1}, {2, 0}, {3, 0}}},
        {0, 0, 6, 1, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}}},
        {0, 0, 10, 3,
         {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 2}, {7, 2}, {8, 2}, {9, 3}}},
        {10, 3, 0, 0,
         {{10, 3}, {9, 3}, {8, 2}, {7, 2}, {6, 2}, {5, 2}, {4, 1}, {3, 1}, {2, 1}, {1, 0}}},
        // steep, four directions
        {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}}},
        {1, 3, 0, 0, {{1, 3}, {1, 2}, {0, 1}}},
        {1, 0, 0, 3, {{1, 0}, {1, 1}, {0, 2}}},
        {0, 3, 1, 0, {{0, 3}, {0, 2}, {1, 1}}},
        // zero length
        {7, 7, 7, 7, {}},
    };
    for (const VisitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x0 << "," << c.y0 << ") to (" << c.x1
                                        << "," << c.y1 << ")");
        GuardedPage page(16, 16);
        DrawLineInc(page.rows(), c.x0, c.y0, c.x1, c.y1);
        Points expected = c.visits;
        std::sort(expected.begin(), expected.end(),
                  [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
        EXPECT_EQ(marked(page, 0), expected);
        for (const auto& [x, y] : expected)
            EXPECT_EQ(page.at(x, y), 1);
        EXPECT_TRUE(page.guardsIntact());

        // The order: a single-bit dash pattern picks out one visit. Only
        // axis-parallel lines, where no diagonal extra skips bits.
        if (c.x0 == c.x1 || c.y0 == c.y1) {
            for (size_t j = 0; j < c.visits.size(); ++j) {
                GuardedPage dashed(16, 16);
                uint16_t pattern = static_cast<uint16_t>(1u << j), phase = 0;
                DrawLinePattern(dashed.rows(), c.x0, c.y0, c.x1, c.y1, 9, &pattern, &phase);
                EXPECT_EQ(marked(dashed, 0), Points{c.visits[j]}) << "visit " << j;
            }
        }
    }
}

// What one visit does to a pixel, for each operation: wrapping Inc/Dec
// against saturating Add/Sub, and only the low 8 bits of the argument.
TEST(Lines, PixelOperations)
{
    struct OpCase {
        Kernel kernel;
        uint8_t before;
        int32_t arg;
        uint8_t after;
    };
    const OpCase cases[] = {
        {Kernel::Set, 0, 77, 77},       {Kernel::Set, 0, 300, 44},
        {Kernel::Xor, 0xF0, 0x3C, 0xCC}, {Kernel::Xor, 0x0F, 0x1FF, 0xF0},
        {Kernel::Inc, 7, 0, 8},          {Kernel::Inc, 255, 0, 0},
        {Kernel::Dec, 7, 0, 6},          {Kernel::Dec, 0, 0, 255},
        {Kernel::Add, 20, 10, 30},       {Kernel::Add, 200, 100, 255},
        {Kernel::Add, 200, 256 + 50, 250}, {Kernel::Sub, 50, 20, 30},
        {Kernel::Sub, 50, 100, 0},       {Kernel::Sub, 50, 256 + 20, 30},
        {Kernel::Pattern, 0, 300, 44},
    };
    for (const OpCase& c : cases) {
        SCOPED_TRACE(testing::Message() << nameOf(c.kernel) << " on " << int(c.before)
                                        << " with " << c.arg);
        GuardedPage page(8, 4, c.before);
        uint16_t pattern = 0xFFFF, phase = 0;
        // A sloped line, so the per-kernel loop of the general case runs.
        callKernel(c.kernel, page.rows(), 0, 1, 6, 3, c.arg, &pattern, &phase);
        const Points visits = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 2}, {5, 3}};
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 8; ++x) {
                const bool visited =
                    std::find(visits.begin(), visits.end(), std::pair(x, y)) != visits.end();
                EXPECT_EQ(page.at(x, y), visited ? c.after : c.before) << x << "," << y;
            }
        EXPECT_TRUE(page.guardsIntact());
    }
}

TEST(Lines, XorTwiceRestoresThePage)
{
    int changed = 0;
    forEachSeed(200, [&changed](std::mt19937& rng) {
        GuardedPage page(24, 16);
        page.fillRandom(rng);
        const std::vector<uint8_t> before = page.pixels();
        std::uniform_int_distribution<int32_t> coord(-10, 34);
        const int32_t x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
        const int32_t mask = static_cast<int32_t>(rng() % 255) + 1;
        DrawLineXor(page.rows(), x0, y0, x1, y1, mask);
        changed += page.pixels() != before;
        DrawLineXor(page.rows(), x0, y0, x1, y1, mask);
        ASSERT_EQ(page.pixels(), before) << "(" << x0 << "," << y0 << ") to (" << x1 << ","
                                         << y1 << ")";
        EXPECT_TRUE(page.guardsIntact());
    });
    EXPECT_GT(changed, 100);
}

// A 2 x 2 block at each visit: up and to the right of the visited pixel, cut
// where it leaves the page.
TEST(Lines, ThickBlocks)
{
    struct ThickCase {
        int32_t x0, y0, x1, y1;
        Points cells;
    };
    const ThickCase cases[] = {
        {2, 2, 5, 2, {{2, 2}, {3, 2}, {4, 2}, {5, 2}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        {1, 1, 3, 3, {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 2}, {2, 3}, {3, 3}}},
        // along the top row and the right column: the blocks' far halves fall off
        {5, 7, 8, 7, {{5, 7}, {6, 7}, {7, 7}}},
        {7, 7, 7, 4, {{7, 5}, {7, 6}, {7, 7}}},
        // starting off the page below-left
        {-1, -1, 1, 1, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
    };
    for (const ThickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x0 << "," << c.y0 << ") to (" << c.x1
                                        << "," << c.y1 << ")");
        GuardedPage page(8, 8);
        DrawLineThick(page.rows(), c.x0, c.y0, c.x1, c.y1, 5);
        Points expected = c.cells;
        std::sort(expected.begin(), expected.end(),
                  [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
        EXPECT_EQ(marked(page, 0), expected);
        EXPECT_TRUE(page.guardsIntact());
    }
}

// The dash pattern and phase: bits consumed per visit, the diagonal extra on
// every step that moves the minor axis (the last step, to the end point,
// included), and the write-back.
TEST(Lines, DashPatternAndPhase)
{
    struct DashCase {
        int32_t x0, y0, x1, y1;
        uint16_t pattern, phase;
        Points drawn;
        uint16_t patternAfter, phaseAfter;
    };
    const uint16_t threeExtras = static_cast<uint16_t>(3 * 27146 - 65536);
    const DashCase cases[] = {
        {3, 3, 3, 3, 0x1234, 0x5678, {}, 0x1234, 0x5678},
        {0, 5, 8, 5, 0x5555, 1000, {{0, 5}, {2, 5}, {4, 5}, {6, 5}}, 0x5555, 1000},
        {5, 0, 5, 3, 0x0006, 0, {{5, 1}, {5, 2}}, 0xC000, 0},
        {1, 1, 4, 4, 0x0001, 0, {{1, 1}}, 0x1000, threeExtras},
        {0, 0, 10, 3, 0x0001, 0, {{0, 0}}, 0x0020, threeExtras},
        // one step short of a wrap: the step to the end point makes it
        {0, 0, 1, 1, 0x0001, static_cast<uint16_t>(65536 - 27146), {{0, 0}}, 0x4000, 0},
        // the extra falls between visits: bit 1 is skipped, bit 2 drawn
        {0, 0, 3, 3, 0x0006, 40000, {{1, 1}}, 0x6000, static_cast<uint16_t>(40000 + 3 * 27146 - 65536)},
        {0, 0, 3, 3, 0x0000, 0, {}, 0x0000, threeExtras},
    };
    for (const DashCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x0 << "," << c.y0 << ") to (" << c.x1
                                        << "," << c.y1 << ") pattern " << c.pattern);
        GuardedPage page(16, 16);
        uint16_t pattern = c.pattern, phase = c.phase;
        DrawLinePattern(page.rows(), c.x0, c.y0, c.x1, c.y1, 9, &pattern, &phase);
        Points expected = c.drawn;
        std::sort(expected.begin(), expected.end(),
                  [](auto a, auto b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
        EXPECT_EQ(marked(page, 0), expected);
        EXPECT_EQ(pattern, c.patternAfter);
        EXPECT_EQ(phase, c.phaseAfter);
    }
}

// Passing the same two words along a chain continues the dashes across the
// joints exactly as one line would; a solid pattern draws what DrawLine draws.
TEST(Lines, DashesContinueAcrossAChain)
{
    GuardedPage whole(32, 8), chained(32, 8);
    uint16_t p1 = 0x0F0F, f1 = 0, p2 = 0x0F0F, f2 = 0;
    DrawLinePattern(whole.rows(), 1, 2, 29, 2, 3, &p1, &f1);
    DrawLinePattern(chained.rows(), 1, 2, 12, 2, 3, &p2, &f2);
    DrawLinePattern(chained.rows(), 12, 2, 29, 2, 3, &p2, &f2);
    EXPECT_EQ(chained.pixels(), whole.pixels());
    EXPECT_EQ(p2, p1);
    EXPECT_EQ(f2, f1);

    GuardedPage solid(32, 32), plain(32, 32);
    const int32_t ends[][4] = {{0, 0, 31, 9}, {30, 2, 3, 29}, {16, 16, 16, 0}, {5, 30, 25, 10}};
    for (const auto& e : ends) {
        uint16_t pattern = 0xFFFF, phase = 123;
        DrawLinePattern(solid.rows(), e[0], e[1], e[2], e[3], 4, &pattern, &phase);
        DrawLine(plain.rows(), e[0], e[1], e[2], e[3], 4);
    }
    EXPECT_EQ(solid.pixels(), plain.pixels());
}

// The guarantees the walk gives every kernel: max(|dx|, |dy|) visits, the
// start first, one step per visit along the major axis and at most one along
// the minor, never the end point. Read back from each kernel's own marks on
// a page big enough for every line (Thick is covered by the model below).
TEST(Lines, EveryKernelVisitsMaxDxDyPixelsFromTheStart)
{
    struct Marking {
        Kernel kernel;
        uint8_t background;
        int32_t arg;
        uint8_t mark;
    };
    const Marking markings[] = {
        {Kernel::Set, 0, 1, 1},   {Kernel::Xor, 0, 1, 1},   {Kernel::Inc, 0, 0, 1},
        {Kernel::Dec, 2, 0, 1},   {Kernel::Add, 0, 1, 1},   {Kernel::Sub, 2, 1, 1},
        {Kernel::Pattern, 0, 1, 1},
    };
    forEachSeed(2100, [&markings](std::mt19937& rng) {
        const Marking& mk = markings[rng() % std::size(markings)];
        SCOPED_TRACE(nameOf(mk.kernel));
        std::uniform_int_distribution<int32_t> coord(0, 47);
        {
            const int32_t x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
            SCOPED_TRACE(testing::Message() << "(" << x0 << "," << y0 << ") to (" << x1 << ","
                                            << y1 << ")");
            GuardedPage page(48, 48, mk.background);
            uint16_t pattern = 0xFFFF, phase = static_cast<uint16_t>(rng());
            callKernel(mk.kernel, page.rows(), x0, y0, x1, y1, mk.arg, &pattern, &phase);
            Points marks = marked(page, mk.background);
            for (const auto& [x, y] : marks)
                ASSERT_EQ(page.at(x, y), mk.mark);
            const bool xMajor = std::abs(x1 - x0) >= std::abs(y1 - y0);
            const int32_t n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
            ASSERT_EQ(static_cast<int32_t>(marks.size()), n);
            if (n == 0)
                return;
            // Order the marks by their distance from the start along the major axis.
            const auto along = [&](const std::pair<int32_t, int32_t>& p) {
                return xMajor ? std::abs(p.first - x0) : std::abs(p.second - y0);
            };
            std::sort(marks.begin(), marks.end(),
                      [&](auto a, auto b) { return along(a) < along(b); });
            EXPECT_EQ(marks.front(), std::pair(x0, y0));
            for (size_t k = 1; k < marks.size(); ++k) {
                EXPECT_EQ(along(marks[k]), static_cast<int32_t>(k));
                EXPECT_LE(std::abs(marks[k].first - marks[k - 1].first), 1);
                EXPECT_LE(std::abs(marks[k].second - marks[k - 1].second), 1);
            }
            EXPECT_EQ(std::find(marks.begin(), marks.end(), std::pair(x1, y1)), marks.end());
        }
    });
}

// Every kernel against the slow model on a small, odd-sized page, with lines
// inside it, across every edge and corner, far outside it, and long ones
// reaching in from far away: in-page pixels as on an unbounded plane, pattern
// words advanced as if every visit landed, nothing outside touched.
TEST(Lines, MatchTheUnboundedModelWhenClipped)
{
    constexpr int32_t W = 13, H = 9;
    forEachSeed(2400, [](std::mt19937& rng) {
        std::uniform_int_distribution<int32_t> near(-6, 18);
        std::uniform_int_distribution<int32_t> far(-70000, 70000);
        const Kernel kernel = kAllKernels[rng() % std::size(kAllKernels)];
        SCOPED_TRACE(nameOf(kernel));
        GuardedPage page(W, H);
        page.fillRandom(rng);
        ReferenceCanvas model(page);
        uint16_t pattern = static_cast<uint16_t>(rng()), phase = static_cast<uint16_t>(rng());
        uint16_t modelPattern = pattern, modelPhase = phase;
        for (int i = 0; i < 10; ++i) {
            int32_t x0 = near(rng), y0 = near(rng), x1 = near(rng), y1 = near(rng);
            if (rng() % 10 == 0) {  // a long line through or past the page
                x0 = far(rng);
                y0 = far(rng);
                x1 = static_cast<int32_t>(rng() % W);
                y1 = static_cast<int32_t>(rng() % H);
                if (rng() % 2 == 0)
                    std::swap(x0, x1), std::swap(y0, y1);
            }
            const int32_t arg = static_cast<int32_t>(rng() % 600) - 100;
            callKernel(kernel, page.rows(), x0, y0, x1, y1, arg, &pattern, &phase);
            referenceDraw(kernel, model, x0, y0, x1, y1, arg, modelPattern, modelPhase);
            ASSERT_EQ(model.mismatches(page), "")
                << "after (" << x0 << "," << y0 << ") to (" << x1 << "," << y1 << ")";
            ASSERT_EQ(pattern, modelPattern);
            ASSERT_EQ(phase, modelPhase);
        }
        EXPECT_TRUE(page.guardsIntact());
    });
}

// Lines the walk refuses: nothing is drawn and the dash words stay as they were.
TEST(Lines, RefusedLinesDrawNothing)
{
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Refused {
        int32_t x0, y0, x1, y1;
    };
    const Refused refused[] = {
        {0, 0, 65536, 3},      {4, 0, 4, -65536},     {-32768, 2, 32768, 2},
        {kMin, kMin, kMax, kMax}, {kMax, 0, kMin, 5}, {0, kMax, 3, kMin},
    };
    for (Kernel kernel : kAllKernels) {
        for (const Refused& r : refused) {
            SCOPED_TRACE(testing::Message() << nameOf(kernel) << " (" << r.x0 << "," << r.y0
                                            << ") to (" << r.x1 << "," << r.y1 << ")");
            GuardedPage page(16, 8, 40);
            uint16_t pattern = 0xAAAA, phase = 7;
            callKernel(kernel, page.rows(), r.x0, r.y0, r.x1, r.y1, 1, &pattern, &phase);
            EXPECT_TRUE(marked(page, 40).empty());
            EXPECT_EQ(pattern, 0xAAAA);
            EXPECT_EQ(phase, 7);
            EXPECT_TRUE(page.guardsIntact());
        }
    }
}

// Coordinates at the ends of the 32-bit range: the walk and Thick's block
// must neither overflow nor reach the page.
TEST(Lines, ExtremeCoordinatesStayOffThePage)
{
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const int32_t ends[][4] = {
        {kMax - 3, kMax, kMax - 65535, kMax - 1000}, {kMin, kMin, kMin + 65535, kMin + 2},
        {kMax, 3, kMax - 40000, 5},                   {2, kMin + 100, 9, kMin},
        {kMax, kMax, kMax - 1, kMax - 1},
    };
    for (Kernel kernel : kAllKernels) {
        for (const auto& e : ends) {
            GuardedPage page(16, 8, 40);
            uint16_t pattern = 0xFFFF, phase = 0;
            callKernel(kernel, page.rows(), e[0], e[1], e[2], e[3], 1, &pattern, &phase);
            EXPECT_TRUE(marked(page, 40).empty()) << nameOf(kernel);
            EXPECT_TRUE(page.guardsIntact());
        }
    }
}

}  // namespace
