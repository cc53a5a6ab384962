#include "raster.h"

#include "circles_impl.h"
#include "guarded_page.h"
#include "random_cases.h"
#include "reference_canvas.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Rows cy + half down to cy - half, columns cx - half .. cx + half, one
// character per pixel from legend(code).
template <class Legend>
std::vector<std::string> picture(GuardedPage& page, int32_t cx, int32_t cy, int32_t half,
                                 Legend legend)
{
    std::vector<std::string> lines;
    for (int32_t y = cy + half; y >= cy - half; --y) {
        std::string line;
        for (int32_t x = cx - half; x <= cx + half; ++x)
            line += legend(page.at(x, y));
        lines.push_back(line);
    }
    return lines;
}

// ---------------------------------------------------------------------------
// Reference model: the walk in plain coordinates, with each band pattern built
// from its geometric description rather than from a table, writing into a copy
// of the page and dropping whatever falls outside it.

struct Cell {
    int dx, dy;
};

// Calls visit(X, Y, cells, count) for the axis points, then after every step
// for octant points 0..7, in the order the kernels write them. thick selects
// the band patterns; a thin circle visits each point alone.
template <class Visit>
void referenceWalk(int64_t cx, int64_t cy, int64_t r, bool thick, Visit visit)
{
    const auto axis = [&](int64_t x, int64_t y, int ox, int oy) {
        // The point, its inner neighbour and the whole outer line of three.
        const int px = oy, py = ox;  // across the outward direction
        const Cell band[] = {{0, 0}, {-ox, -oy}, {ox - px, oy - py}, {ox, oy}, {ox + px, oy + py}};
        visit(x, y, band, thick ? 5 : 1);
    };
    axis(cx, cy + r, 0, 1);
    axis(cx, cy - r, 0, -1);
    axis(cx - r, cy, -1, 0);
    axis(cx + r, cy, 1, 0);

    const int colSign[8] = {1, 1, -1, -1, -1, -1, 1, 1};
    const int rowSign[8] = {1, -1, 1, -1, -1, 1, -1, 1};
    int64_t x = 0, y = r, d = 1 - r;
    do {
        const bool diagonal = d >= 0;
        if (diagonal) {
            d += 2 * (x - y) + 5;
            --y;
        } else {
            d += 2 * x + 3;
        }
        ++x;
        for (int k = 0; k < 8; ++k) {
            const int sx = colSign[k], sy = rowSign[k];
            const bool vertical = k < 4;  // main axis of the octant
            const int mx = vertical ? 0 : 1, my = vertical ? 1 : 0;
            const int64_t px = cx + sx * (vertical ? x : y);
            const int64_t py = cy + sy * (vertical ? y : x);
            if (diagonal) {
                // Both neighbours along the main axis, both corners of the
                // radial diagonal.
                const Cell band[] = {{0, 0}, {mx, my}, {-mx, -my}, {sx, sy}, {-sx, -sy}};
                visit(px, py, band, thick ? 5 : 1);
            } else {
                // The inner neighbour along the main axis, the outer corner.
                const Cell band[] = {{0, 0}, {-mx * sx, -my * sy}, {sx, sy}};
                visit(px, py, band, thick ? 3 : 1);
            }
        }
    } while (x < y);
}

// The three kernels applied to the reference canvas.
void referenceCircle(ReferenceCanvas& ref, int64_t cx, int64_t cy, int64_t r, uint8_t code)
{
    referenceWalk(cx, cy, r, false,
                  [&](int64_t x, int64_t y, const Cell*, int) { ref.put(x, y, code); });
}

void referenceThickCircle(ReferenceCanvas& ref, int64_t cx, int64_t cy, int64_t r,
                          uint8_t centre, uint8_t edge)
{
    referenceWalk(cx, cy, r, true, [&](int64_t x, int64_t y, const Cell* cells, int n) {
        for (int i = 0; i < n; ++i)
            ref.put(x + cells[i].dx, y + cells[i].dy, i == 0 ? centre : edge);
    });
}

void referenceCopy(ReferenceCanvas& ref, const GuardedPage& src, int64_t cx, int64_t cy,
                   int64_t r)
{
    const std::vector<uint8_t> from = src.pixels();
    referenceWalk(cx, cy, r, true, [&](int64_t x, int64_t y, const Cell* cells, int n) {
        for (int i = 0; i < n; ++i) {
            const int64_t px = x + cells[i].dx, py = y + cells[i].dy;
            if (ref.inPage(px, py))
                ref.put(px, py, from[static_cast<size_t>(py * src.width() + px)]);
        }
    });
}

char dotOr(uint8_t code, char mark) { return code == 0 ? '.' : mark; }

constexpr uint8_t kC = 1, kE = 2;
char bandLegend(uint8_t code) { return code == 0 ? '.' : code == kC ? 'C' : code == kE ? 'E' : '?'; }

// ---------------------------------------------------------------------------

TEST(DrawCircle, SmallRadiiPixelByPixel)
{
    GuardedPage page(32, 32);
    DrawCircle(page.rows(), 16, 15, 5, 76);
    const std::vector<std::string> radius5 = {
        "...#####...", "..#.....#..", ".#.......#.", "#.........#", "#.........#", "#.........#",
        "#.........#", "#.........#", ".#.......#.", "..#.....#..", "...#####...",
    };
    EXPECT_EQ(picture(page, 16, 15, 5, [](uint8_t c) { return dotOr(c, '#'); }), radius5);
    EXPECT_EQ(page.count(76), 28);

    // Radius 1: the four neighbours of the centre, not the centre itself.
    GuardedPage small(8, 4);
    DrawCircle(small.rows(), 3, 1, 1, 300);  // only the low 8 bits count: 44
    EXPECT_EQ(picture(small, 3, 1, 1, [](uint8_t c) { return c == 44 ? '#' : c == 0 ? '.' : '?'; }),
              (std::vector<std::string>{".#.", "#.#", ".#."}));
    EXPECT_TRUE(page.guardsIntact() && small.guardsIntact());
}

TEST(DrawCircle, MatchesTheReferenceForEveryRadiusOfTheSweep)
{
    // Radius 10 has 56 distinct pixels; every radius up to 199 is checked
    // pixel for pixel against the reference model.
    GuardedPage page(400, 400);
    for (int32_t r = 1; r < 200; ++r) {
        std::fill(page.block(), page.block() + page.size(), 0);
        ReferenceCanvas expected(page);
        DrawCircle(page.rows(), 200, 200, r, 76);
        referenceCircle(expected, 200, 200, r, 76);
        ASSERT_EQ(expected.mismatches(page), "") << "radius " << r;
        if (r == 10) {
            EXPECT_EQ(page.count(76), 56);
        }
    }
    EXPECT_TRUE(page.guardsIntact());
}

TEST(DrawThickCircle, SmallRadiiWithTwoCodes)
{
    // Where blocks overlap the later pattern wins, so with two codes the cells
    // (cx +- 2, cy +- 3) and (cx +- 3, cy +- 2) end with the edge code.
    GuardedPage page(32, 32);
    DrawThickCircle(page.rows(), 12, 17, 4, kC, kE);
    const std::vector<std::string> radius4 = {
        "...EEEEE...", ".EEECCCEEE.", ".ECEEEEECE.", "EEEEE.EEEEE", "ECEE...EECE", "ECE.....ECE",
        "ECEE...EECE", "EEEEE.EEEEE", ".ECEEEEECE.", ".EEECCCEEE.", "...EEEEE...",
    };
    EXPECT_EQ(picture(page, 12, 17, 5, bandLegend), radius4);
    long drawn = 0;  // and nothing outside the picture
    for (const std::string& line : radius4)
        drawn += std::count_if(line.begin(), line.end(), [](char c) { return c != '.'; });
    EXPECT_EQ(page.count(0), 32 * 32 - drawn);

    // Radius 1: the centre is every axis point's inner neighbour and ends as
    // an edge cell; of its four neighbours only the upper and lower keep C.
    GuardedPage small(8, 6);
    DrawThickCircle(small.rows(), 3, 2, 1, kC, kE);
    EXPECT_EQ(small.at(3, 2), kE);
    EXPECT_EQ(small.at(3, 3), kC);
    EXPECT_EQ(small.at(3, 1), kC);
    EXPECT_EQ(small.at(2, 2), kE);
    EXPECT_EQ(small.at(4, 2), kE);
    EXPECT_TRUE(page.guardsIntact() && small.guardsIntact());
}

TEST(DrawThickCircle, MatchesTheReferenceForEveryRadiusBelow400)
{
    // With two codes every overwrite shows, so this pins both the cells of
    // each pattern and the order of the writes.
    GuardedPage page(808, 808), thin(808, 808);
    std::vector<int32_t> bothCodes;
    for (int32_t r = 1; r < 400; ++r) {
        std::fill(page.block(), page.block() + page.size(), 0);
        ReferenceCanvas expected(page);
        DrawThickCircle(page.rows(), 404, 403, r, kC, kE);
        referenceThickCircle(expected, 404, 403, r, kC, kE);
        ASSERT_EQ(expected.mismatches(page), "") << "radius " << r;

        // The points of the patterns are those of the thin circle. One of them
        // that ends with the edge code got both codes.
        std::fill(thin.block(), thin.block() + thin.size(), 0);
        DrawCircle(thin.rows(), 404, 403, r, kC);
        const std::vector<uint8_t> band = page.pixels(), centres = thin.pixels();
        for (size_t i = 0; i < band.size(); ++i)
            if ((band[i] == kC) != (centres[i] == kC)) {
                bothCodes.push_back(r);
                break;
            }
    }
    EXPECT_EQ(bothCodes, (std::vector<int32_t>{1, 2, 4, 9, 11, 16, 23, 64, 134, 303, 373}));
    EXPECT_TRUE(page.guardsIntact());
}

TEST(CopyThickCircle, ChangesExactlyTheBandCells)
{
    GuardedPage src(408, 400), dst(408, 400), band(408, 400);
    // Case k is radius k + 1, on pages filled from its own seed.
    forEachSeed(199, [&](std::mt19937& rng, uint32_t k) {
        const int32_t r = static_cast<int32_t>(k) + 1;
        src.fillRandom(rng);
        for (size_t i = 0; i < dst.size(); ++i)
            dst.block()[i] = static_cast<uint8_t>(~src.block()[i]);  // every cell differs
        std::fill(band.block(), band.block() + band.size(), 0);
        DrawThickCircle(band.rows(), 200, 200, r, 1, 1);
        const std::vector<uint8_t> before = dst.pixels();

        CopyThickCircle(src.rows(), dst.rows(), 200, 200, r);
        const std::vector<uint8_t> after = dst.pixels(), from = src.pixels(),
                                   written = band.pixels();
        size_t wrong = 0;
        for (size_t i = 0; i < after.size(); ++i)
            wrong += after[i] != (written[i] ? from[i] : before[i]);
        ASSERT_EQ(wrong, 0u) << "radius " << r;
    });

    // A page copied onto itself stays as it was.
    const std::vector<uint8_t> before = src.pixels();
    for (int32_t r : {1, 4, 57, 198})
        CopyThickCircle(src.rows(), src.rows(), 200, 200, r);
    EXPECT_EQ(src.pixels(), before);
    EXPECT_TRUE(src.guardsIntact() && dst.guardsIntact());
}

// Calls that must leave the page alone.
TEST(Circles, RejectedCallsTouchNothing)
{
    struct Case {
        const char* what;
        int32_t srcW, srcH, dstW, dstH, r;
    };
    const Case cases[] = {
        {"radius 0", 40, 40, 40, 40, 0},
        {"negative radius", 40, 40, 40, 40, -3},
        {"most negative radius", 40, 40, 40, 40, std::numeric_limits<int32_t>::min()},
        {"radius just above the limit", 40, 40, 40, 40, 65536},
        {"largest radius", 40, 40, 40, 40, std::numeric_limits<int32_t>::max()},
        {"copy to a wider page", 40, 40, 48, 40, 5},
        {"copy to a lower page", 40, 40, 40, 38, 5},
        {"copy to a page of the same size, other shape", 40, 40, 20, 80, 5},
    };
    std::mt19937 rng(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuardedPage src(c.srcW, c.srcH), dst(c.dstW, c.dstH);
        src.fillRandom(rng);
        dst.fillRandom(rng);
        const std::vector<uint8_t> before = dst.pixels();
        CopyThickCircle(src.rows(), dst.rows(), 20, 20, c.r);
        if (c.srcW == c.dstW && c.srcH == c.dstH) {
            DrawCircle(dst.rows(), 20, 20, c.r, 9);
            DrawThickCircle(dst.rows(), 20, 20, c.r, 9, 9);
        }
        EXPECT_EQ(dst.pixels(), before);
        EXPECT_TRUE(src.guardsIntact() && dst.guardsIntact());
    }
}

// Figures that cross the page edge: whatever falls inside must match the
// unclipped figure, and nothing outside the page may change.
TEST(Circles, ClippedFiguresMatchTheReference)
{
    forEachSeed(9000, [](std::mt19937& rng) {
        const auto pick = [&](int64_t lo, int64_t hi) {
            return static_cast<int32_t>(std::uniform_int_distribution<int64_t>(lo, hi)(rng));
        };
        const int32_t sizes[][2] = {{37, 23}, {8, 2}, {1, 1}, {64, 5}, {3, 41}, {16, 16}};
        const auto& size = sizes[rng() % std::size(sizes)];
        const int32_t w = size[0], h = size[1];
        GuardedPage page(w, h), src(w, h);
        {
            int32_t r, cx, cy;
            switch (rng() % 24) {
            default:  // small figures around and across every edge and corner
                r = pick(1, 40);
                cx = pick(-r - 4, w + r + 3);
                cy = pick(-r - 4, h + r + 3);
                break;
            case 1:  // a huge circle whose arc passes through the page
                r = pick(1000, 65535);
                cx = pick(-3, w + 2) + (rng() & 1 ? r : -r);
                cy = pick(-r, h + r);
                break;
            case 2:  // centres at the far ends of the coordinate range
                r = pick(1, 65535);
                cx = rng() & 1 ? std::numeric_limits<int32_t>::max() - pick(0, 3)
                               : std::numeric_limits<int32_t>::min() + pick(0, 3);
                cy = pick(-5, h + 5);
                if (rng() & 1)
                    std::swap(cx, cy);
                break;
            }
            page.fillRandom(rng);
            src.fillRandom(rng);
            ReferenceCanvas expected(page);
            const auto c0 = static_cast<uint8_t>(rng()), c1 = static_cast<uint8_t>(rng());
            switch (rng() % 3) {
            case 0:
                DrawCircle(page.rows(), cx, cy, r, c0);
                referenceCircle(expected, cx, cy, r, c0);
                break;
            case 1:
                DrawThickCircle(page.rows(), cx, cy, r, c0, c1);
                referenceThickCircle(expected, cx, cy, r, c0, c1);
                break;
            default:
                CopyThickCircle(src.rows(), page.rows(), cx, cy, r);
                referenceCopy(expected, src, cx, cy, r);
                break;
            }
            ASSERT_EQ(expected.mismatches(page), "")
                << w << "x" << h << " page: centre (" << cx << ", " << cy << "), radius " << r;
            ASSERT_TRUE(page.guardsIntact() && src.guardsIntact());
        }
    });
}

// Where SSE2 is missing the offsets advance in plain 32-bit lanes; both forms
// must give the same bytes.
TEST(Circles, ScalarLanesGiveTheSameBytes)
{
    using circles_impl::ScalarLanes;
    GuardedPage fast(410, 404), plain(410, 404), src(410, 404);
    // Case k is radius k + 1, on pages filled from its own seed.
    forEachSeed(199, [&](std::mt19937& rng, uint32_t k) {
        const int32_t r = static_cast<int32_t>(k) + 1;
        src.fillRandom(rng);
        for (int32_t cx : {205, 120}) {  // wholly inside, then across the left edge
            fast.fillRandom(rng);
            std::copy(fast.block(), fast.block() + fast.size(), plain.block());
            DrawCircle(fast.rows(), cx, 201, r, 3);
            circles_impl::drawCircle<ScalarLanes>(plain.rows(), cx, 201, r, 3);
            DrawThickCircle(fast.rows(), cx, 202, r, 4, 5);
            circles_impl::drawThickCircle<ScalarLanes>(plain.rows(), cx, 202, r, 4, 5);
            CopyThickCircle(src.rows(), fast.rows(), cx, 199, r);
            circles_impl::copyThickCircle<ScalarLanes>(src.rows(), plain.rows(), cx, 199, r);
            ASSERT_EQ(fast.pixels(), plain.pixels()) << "radius " << r << ", cx " << cx;
        }
    });
}

// The fast path keeps offsets from the bottom row in 32 bits. High up on a page
// of more than 2 GiB they would not fit, so the figure has to be placed another
// way. The page is reserved, not committed: only the rows drawn on are touched.
TEST(Circles, FiguresAboveTwoGibibytesLandWhereTheyBelong)
{
    constexpr int32_t w = 65536, h = 32800;
    const size_t bytes = static_cast<size_t>(w) * h;
    void* map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (map == MAP_FAILED)
        GTEST_SKIP() << "cannot reserve a page of " << bytes << " bytes";
    const RowTable rows(static_cast<uint8_t*>(map), w, h);

    DrawCircle(rows, 100, 32780, 5, 76);
    DrawThickCircle(rows, 300, 32780, 4, kC, kE);
    std::vector<std::string> thin, band;
    for (int32_t y = 32785; y >= 32775; --y) {
        std::string t, b;
        for (int32_t x = -5; x <= 5; ++x) {
            t += dotOr(rows[y][100 + x], '#');
            b += bandLegend(rows[y][300 + x]);
        }
        thin.push_back(t);
        band.push_back(b);
    }
    EXPECT_EQ(thin, (std::vector<std::string>{
                        "...#####...", "..#.....#..", ".#.......#.", "#.........#", "#.........#",
                        "#.........#", "#.........#", "#.........#", ".#.......#.", "..#.....#..",
                        "...#####..."}));
    EXPECT_EQ(band, (std::vector<std::string>{
                        "...EEEEE...", ".EEECCCEEE.", ".ECEEEEECE.", "EEEEE.EEEEE", "ECEE...EECE",
                        "ECE.....ECE", "ECEE...EECE", "EEEEE.EEEEE", ".ECEEEEECE.", ".EEECCCEEE.",
                        "...EEEEE..."}));
    munmap(map, bytes);
}

}  // namespace
