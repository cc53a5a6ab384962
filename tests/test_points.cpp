/*
 * Runs the pixel, shape and point-list kernels on small guarded pages and compares the result with
 * expectations worked out separately. Fixed cases pin single results and edge cases. Random cases
 * repeat each call on a ReferenceCanvas, which takes over the page's contents when built and so
 * has to be made after the page is filled. The reference routines work pixel by pixel in wide
 * integers and lean on the canvas to drop what lies off the page. Dash words carry over from call
 * to call, so ReferenceDash has to follow the pattern calls in the same order.
 */
#include "guarded_page.h"
#include "random_cases.h"
#include "raster.h"
#include "reference_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The changed pixels, as "x,y=code" in row order, for readable failures.
std::string diff(GuardedPage& page, const std::vector<uint8_t>& before)
{
    std::string out;
    // The snapshot holds the rows back to back from row 0 up, so (3, 1) on a page 8 wide is entry
    // 11. An empty result means that no pixel changed.
    for (int32_t y = 0; y < page.height(); ++y)
        for (int32_t x = 0; x < page.width(); ++x)
            if (page.at(x, y) != before[static_cast<size_t>(y * page.width() + x)])
                out += std::to_string(x) + "," + std::to_string(y) + "=" +
                       std::to_string(page.at(x, y)) + " ";
    return out;
}

using Canvas = ReferenceCanvas;

// ---------------------------------------------------------------------------
// Single pixels.

enum class Op { Put, Inc, Dec, Add, Sub, Xor, Neg, Halve, Double };

// Gives the nine kernels one signature, so a table or a random number can choose between them.
// Inc, Dec and Neg take no argument and ignore arg.
void applyPixel(Op op, const RowTable& rows, int32_t x, int32_t y, int32_t arg)
{
    switch (op) {
    case Op::Put: PutPixel(rows, x, y, arg); break;
    case Op::Inc: IncPixel(rows, x, y); break;
    case Op::Dec: DecPixel(rows, x, y); break;
    case Op::Add: AddPixel(rows, x, y, arg); break;
    case Op::Sub: SubPixel(rows, x, y, arg); break;
    case Op::Xor: XorPixel(rows, x, y, arg); break;
    case Op::Neg: NegPixel(rows, x, y); break;
    case Op::Halve: HalvePixel(rows, x, y, arg); break;
    case Op::Double: DoublePixel(rows, x, y, arg); break;
    }
}

int referencePixel(Op op, int p, int32_t arg)
{
    // The kernels use just the low byte of their argument, so it is cut before any arithmetic: 300
    // becomes 44 and -1 becomes 255. Working in int afterwards lets sums pass 255 and differences
    // drop below 0 before they are clamped.
    const int a = arg & 0xFF;
    switch (op) {
    case Op::Put: return a;
    case Op::Inc: return std::min(p + 1, 255);
    case Op::Dec: return std::max(p - 1, 0);
    case Op::Add: return std::min(p + a, 255);
    case Op::Sub: return std::max(p - a, 0);
    case Op::Xor: return p ^ a;
    // The modulo matters for p = 0 alone, where 256 - 0 would not fit a byte and has to come back
    // as 0.
    case Op::Neg: return (256 - p) % 256;
    // The argument is a floor here: 10 with 20 gives max(5, 20) = 20, so halving can raise a dark
    // pixel.
    case Op::Halve: return std::max(p / 2, a);
    // The argument is a ceiling here. As it is at most 255, it also stops the overflow: 130
    // doubles to 260 and ends at 255.
    case Op::Double: return std::min(2 * p, a);
    }
    return -1;
}

struct PixelCase {
    Op op;
    uint8_t before;
    int32_t arg;
    uint8_t after;
};

TEST(PointsPixel, ArithmeticSaturatesWrapsAndUsesLowByte)
{
    // The expected codes are written out by hand rather than taken from referencePixel, so they
    // check the rules apart from it. Cases sit on both sides of each limit: 200 + 54 = 254 stays
    // below it, 200 + 55 = 255 just reaches it and 200 + 100 is clamped.
    const PixelCase cases[] = {
        {Op::Put, 7, 300, 44},        {Op::Put, 7, 256, 0},        {Op::Put, 7, -1, 255},
        {Op::Inc, 255, 0, 255},       {Op::Inc, 254, 0, 255},      {Op::Dec, 0, 0, 0},
        {Op::Dec, 1, 0, 0},           {Op::Add, 200, 100, 255},    {Op::Add, 200, 55, 255},
        {Op::Add, 200, 54, 254},      {Op::Add, 10, 256 + 5, 15},  {Op::Sub, 50, 100, 0},
        {Op::Sub, 50, 50, 0},         {Op::Sub, 50, 49, 1},        {Op::Sub, 50, 512 + 1, 49},
        {Op::Sub, 50, 256, 50},       {Op::Xor, 0xF0, 0x1FF, 0x0F}, {Op::Neg, 0, 0, 0},
        {Op::Neg, 1, 0, 255},         {Op::Neg, 128, 0, 128},      {Op::Neg, 255, 0, 1},
        {Op::Halve, 9, 0, 4},         {Op::Halve, 10, 20, 20},     {Op::Halve, 255, 256 + 3, 127},
        {Op::Double, 100, 255, 200},  {Op::Double, 130, 255, 255}, {Op::Double, 128, 200, 200},
        {Op::Double, 100, 50, 50},    {Op::Double, 127, 255, 254},
    };
    for (const PixelCase& c : cases) {
        GuardedPage page(8, 2);
        page.at(3, 1) = c.before;
        applyPixel(c.op, page.rows(), 3, 1, c.arg);
        EXPECT_EQ(page.at(3, 1), c.after)
            << "op " << int(c.op) << " on " << int(c.before) << " arg " << c.arg;
        EXPECT_EQ(GetPixel(page.rows(), 3, 1), c.after);
        // With the one expected change cleared, the page has to be all zero again, so a write to
        // any of the other 15 pixels shows up in the diff.
        page.at(3, 1) = 0;
        EXPECT_EQ(diff(page, std::vector<uint8_t>(16, 0)), "");
    }
}

TEST(PointsPixel, MapPixelLooksUpTheCode)
{
    uint8_t table[256];
    // No code maps to itself, since 255 - i = i has no whole solution, so a lookup on the wrong
    // pixel cannot go unnoticed. The fill of 200 maps to 55.
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint8_t>(255 - i);
    GuardedPage page(8, 2, 200);
    MapPixel(page.rows(), 7, 0, table);
    MapPixel(page.rows(), 8, 0, table);  // just off the right edge
    EXPECT_EQ(page.at(7, 0), 55);
    EXPECT_EQ(page.at(0, 1), 200);  // the byte that follows (7, 0) in memory
}

TEST(PointsPixel, GetPixelOutsideThePageIsZero)
{
    GuardedPage page(8, 4, 9);
    // Covers the first column and row past each side, then the int32 limits, where computing an
    // address before testing the range could overflow. The fill of 9 tells a leaked pixel from the
    // required 0.
    const std::pair<int32_t, int32_t> outside[] = {
        {-1, 0}, {0, -1}, {8, 0}, {0, 4}, {INT32_MIN, 0}, {0, INT32_MAX}, {INT32_MAX, INT32_MIN}};
    for (auto [x, y] : outside)
        EXPECT_EQ(GetPixel(page.rows(), x, y), 0u) << x << "," << y;
    EXPECT_EQ(GetPixel(page.rows(), 7, 3), 9u);
}

// Random single-pixel calls, on and around small pages, against the reference.
TEST(PointsPixel, RandomCallsChangeOnlyTheirPixel)
{
    forEachSeed(300, [](std::mt19937& rng) {
        const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {8, 2}, {5, 3}};
        const auto [w, h] = sizes[rng() % 3];
        GuardedPage page(w, h);
        page.fillRandom(rng);
        // The canvas has to start from the random contents, so it is built after fillRandom.
        Canvas ref(page);
        for (int n = 0; n < 30; ++n) {
            const Op op = static_cast<Op>(rng() % 9);
            // Runs from -2 to w + 1, so calls fall up to two columns off either side; y does the
            // same. On the 1x1 page most calls miss.
            const int32_t x = static_cast<int32_t>(rng() % (w + 4)) - 2;
            const int32_t y = static_cast<int32_t>(rng() % (h + 4)) - 2;
            // The full 32 random bits are kept, so negative arguments and arguments above 255
            // occur too.
            const int32_t arg = static_cast<int32_t>(rng());
            applyPixel(op, page.rows(), x, y, arg);
            ref.at(x, y) = referencePixel(op, ref.at(x, y), arg);
            // The canvas is also asked for pixels off the page. Whatever it answers there does not
            // count, because GetPixel has to give 0.
            const int want = page.rows().contains(x, y) ? ref.at(x, y) : 0;
            EXPECT_EQ(GetPixel(page.rows(), x, y), static_cast<uint32_t>(want));
        }
        EXPECT_EQ(ref.mismatches(page), "");
        EXPECT_TRUE(page.guardsIntact());
    });
}

// ---------------------------------------------------------------------------
// Fixed shapes, described as pictures (top row first). '#' is a pixel of the
// shape; digits mark the glow's shares: 1 adds v, 2 adds v/2, 4 adds v/4.
// (ax, ay) is the given point inside the picture, ay counted from the bottom.

using ShapeKernel = void (*)(const RowTable&, int32_t, int32_t, int32_t);

struct Shape {
    const char* name;
    ShapeKernel kernel;
    // Chooses between overwriting and saturating adds in drawReference, and between a blank page
    // and one filled with 200 in the footprint test.
    bool adds;
    int ax, ay;
    std::vector<std::string> picture;
};

const std::vector<Shape>& shapes()
{
    // The anchors differ by shape: the plus and the 3x3 block are given by their centre, the
    // larger blocks and rounds by their bottom left pixel, and the glow by the middle of its left
    // column, so its centre lies one column to the right of x.
    static const std::vector<Shape> all = {
        {"PutBlock2x2", PutBlock2x2, false, 0, 0, {"##", "##"}},
        {"PutPlus", PutPlus, false, 1, 1, {".#.", "###", ".#."}},
        {"PutBlock3x3", PutBlock3x3, false, 1, 1, {"###", "###", "###"}},
        {"PutBlock4x4", PutBlock4x4, false, 0, 0, {"####", "####", "####", "####"}},
        {"PutRound4x4", PutRound4x4, false, 0, 0, {".##.", "####", "####", ".##."}},
        {"PutRound5x5", PutRound5x5, false, 0, 0,
         {".###.", "#####", "#####", "#####", ".###."}},
        {"PutBlock6x6", PutBlock6x6, false, 0, 0,
         {"######", "######", "######", "######", "######", "######"}},
        {"PutRound6x6", PutRound6x6, false, 0, 0,
         {"..##..", ".####.", "######", "######", ".####.", "..##.."}},
        {"AddBlock2x2", AddBlock2x2, true, 0, 0, {"##", "##"}},
        {"AddPlus", AddPlus, true, 1, 1, {".#.", "###", ".#."}},
        {"AddGlow3x3", AddGlow3x3, true, 0, 1, {"424", "212", "424"}},
    };
    return all;
}

void drawReference(Canvas& ref, const Shape& s, int64_t x, int64_t y, int32_t arg)
{
    const int rowsInPicture = static_cast<int>(s.picture.size());
    for (int r = 0; r < rowsInPicture; ++r) {
        // Pictures are written top row first while y grows upwards, so r = 0 takes the last
        // string.
        const std::string& line = s.picture[static_cast<size_t>(rowsInPicture - 1 - r)];
        for (int c = 0; c < static_cast<int>(line.size()); ++c) {
            // 64-bit sums keep coordinates near the int32 limits from wrapping back onto the page.
            // Example: the glow at (2, 1) has its mark '1' at c = 1, r = 1, which gives px = 2 + 1
            // - 0 = 3 and py = 1 + 1 - 1 = 1.
            const int64_t px = x + c - s.ax;
            const int64_t py = y + r - s.ay;
            const char mark = line[static_cast<size_t>(c)];
            if (mark == '.')
                continue;
            // The glow's share is taken from the low byte, not from the whole argument: for 259
            // the edge gets 3 >> 1 = 1, whereas shifting first would give 129.
            if (!s.adds)
                ref.put(px, py, arg);
            else if (mark == '#' || mark == '1')
                ref.add(px, py, arg);
            else
                ref.add(px, py, ((arg & 0xFF) >> (mark == '2' ? 1 : 2)));
        }
    }
}

void referenceBar(Canvas& ref, int64_t x, int64_t y0, int64_t y1, int32_t v)
{
    // Row y1 is drawn whatever y0 is, and rows below it follow down to y0. With y0 = 5 and y1 = 3
    // the lower bound is 3, so a reversed range leaves the single row 3.
    for (int64_t y = y1; y >= std::min(y0, y1); --y)
        for (int64_t c = x; c < x + 4; ++c)
            ref.add(c, y, v);
}

// Each shape on a blank page, away from the edges and at every edge and
// corner, with a code whose low byte differs from the code itself.
TEST(PointsShapes, FootprintsMatchTheirPictures)
{
    for (const Shape& s : shapes()) {
        // At x = -6 even the six-wide shapes lie wholly off the left side, and at x = 14 they
        // stick out on the right. The y range goes from wholly below the page to wholly above it.
        for (int32_t x = -6; x <= 14; ++x) {
            for (int32_t y = -6; y <= 10; ++y) {
                // The code used below, 556, has the low byte 44. Adding it to 200 gives 244, short
                // of saturation, so a pixel added to twice would differ from one added to once.
                GuardedPage page(16, 8, s.adds ? 200 : 0);
                Canvas ref(page);
                page.at(0, 0) = 1;  // a non-uniform page catches misplaced adds
                ref.at(0, 0) = 1;
                s.kernel(page.rows(), x, y, 300 + 256);
                drawReference(ref, s, x, y, 300 + 256);
                ASSERT_EQ(ref.mismatches(page), "") << s.name << " at " << x << "," << y;
                ASSERT_TRUE(page.guardsIntact()) << s.name << " at " << x << "," << y;
            }
        }
    }
}

// The target's footprint: drawn at (tx + 1, ty + 1), saved and restored by
// nine single-pixel calls over columns tx..tx+2 of rows ty..ty+2.
TEST(PointsShapes, Block3x3RoundTripsThroughSingleBytes)
{
    GuardedPage page(16, 8);
    for (int32_t i = 0; i < 16 * 8; ++i)
        page.block()[i] = static_cast<uint8_t>(i * 7);
    const std::vector<uint8_t> before = page.pixels();
    const int32_t tx = 4, ty = 2;
    uint32_t saved[9];
    // k % 3 is the column and k / 3 the row, so k = 5 is (tx + 2, ty + 1). The same numbering is
    // used to save, check and restore.
    for (int k = 0; k < 9; ++k)
        saved[k] = GetPixel(page.rows(), tx + k % 3, ty + k / 3);
    PutBlock3x3(page.rows(), tx + 1, ty + 1, 223);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(page.at(tx + k % 3, ty + k / 3), 223);
    for (int k = 0; k < 9; ++k)
        PutPixel(page.rows(), tx + k % 3, ty + k / 3, static_cast<int32_t>(saved[k]));
    // Nine restores can mend nine pixels, so an empty diff also shows that the block wrote nowhere
    // else.
    EXPECT_EQ(diff(page, before), "");
}

TEST(PointsShapes, GlowSharesAreHalvedTwice)
{
    struct Case {
        int32_t v;
        uint8_t centre, edge, corner;
    };
    // Shares are cut, not rounded: 7 gives 7 >> 1 = 3 and 7 >> 2 = 1, and a value of 1 reaches the
    // centre alone. 259 counts as 3.
    const Case cases[] = {{200, 200, 100, 50}, {1, 1, 0, 0}, {7, 7, 3, 1}, {256 + 3, 3, 1, 0}};
    for (const Case& c : cases) {
        GuardedPage page(8, 4);
        // The given point is the left column's middle pixel, so the 3x3 area spans columns 2 to 4
        // and rows 0 to 2, with its centre at (3, 1).
        AddGlow3x3(page.rows(), 2, 1, c.v);
        EXPECT_EQ(page.at(3, 1), c.centre) << c.v;
        for (auto [x, y] : {std::pair{3, 0}, {2, 1}, {4, 1}, {3, 2}})
            EXPECT_EQ(page.at(x, y), c.edge) << c.v << " edge " << x << "," << y;
        for (auto [x, y] : {std::pair{2, 0}, {4, 0}, {2, 2}, {4, 2}})
            EXPECT_EQ(page.at(x, y), c.corner) << c.v << " corner " << x << "," << y;
    }
}

TEST(PointsShapes, AddsSaturatePerPixel)
{
    GuardedPage page(8, 4, 200);
    // This pixel has room while its left neighbour does not: 100 + 100 = 200, but 200 + 100 is
    // clamped to 255. A carry running from one byte into the next would spoil the 200.
    page.at(2, 1) = 100;
    AddBlock2x2(page.rows(), 1, 1, 100);
    EXPECT_EQ(page.at(1, 1), 255);
    EXPECT_EQ(page.at(2, 1), 200);
    EXPECT_EQ(page.at(1, 2), 255);
    page.at(4, 1) = 0;
    // Equal rows give a bar one row high over columns 4 to 7. Column 4 was cleared and takes 55;
    // column 5 goes from 200 to exactly 255.
    AddBar4(page.rows(), 4, 1, 1, 55);
    EXPECT_EQ(page.at(4, 1), 55);
    EXPECT_EQ(page.at(5, 1), 255);
}

TEST(PointsShapes, BarRowRanges)
{
    struct Case {
        int32_t x, y0, y1;
    };
    const Case cases[] = {
        {2, 1, 1},                  // one row
        {2, 0, 7},                  // the page's full height
        {2, 5, 3},                  // reversed: row y1 only
        {-2, 6, 1},                 // reversed and cut by the left edge
        {5, -3, 2},                 // through the bottom and the right edge
        {1, INT32_MIN, INT32_MAX},  // every row, without walking 2^32 of them
        {INT32_MAX, 0, 3},          {INT32_MIN, 0, 3}, {1, INT32_MAX, INT32_MIN},
    };
    for (const Case& c : cases) {
        GuardedPage page(8, 8, 10);
        Canvas ref(page);
        AddBar4(page.rows(), c.x, c.y0, c.y1, 5);
        // Clips the range to one row beyond the page on each side, so the widest case walks rows
        // -1 to 8 instead of 2^32. Reversed ranges survive the cut: y0 = 5, y1 = 3 gives lo = hi =
        // 3, which is still the one row y1.
        const int64_t lo = std::max<int64_t>(std::min(c.y0, c.y1), -1);
        const int64_t hi = std::min<int64_t>(c.y1, 8);
        referenceBar(ref, c.x, lo, hi, 5);  // rows far off the page cannot matter
        EXPECT_EQ(ref.mismatches(page), "") << c.x << " " << c.y0 << " " << c.y1;
        EXPECT_TRUE(page.guardsIntact());
    }
}

// Many random shapes on small pages, most of them crossing an edge or a corner,
// including pages too short or too narrow to hold any shape whole.
TEST(PointsShapes, RandomCallsMatchTheReference)
{
    forEachSeed(600, [](std::mt19937& rng) {
        const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {3, 1},   {1, 5},
                                                     {8, 2}, {13, 7}, {16, 16}};
        const auto [w, h] = sizes[rng() % 6];
        GuardedPage page(w, h);
        page.fillRandom(rng);
        Canvas ref(page);
        for (int n = 0; n < 15; ++n) {
            // x runs from -8 to w + 7 and y likewise, wide enough for a six-wide shape to miss the
            // page entirely on either side.
            const int32_t x = static_cast<int32_t>(rng() % (w + 16)) - 8;
            const int32_t y = static_cast<int32_t>(rng() % (h + 16)) - 8;
            const int32_t arg = static_cast<int32_t>(rng() % 1024);
            // The index one past the last shape stands for AddBar4, which takes a second row and
            // so does not fit ShapeKernel.
            const size_t which = rng() % (shapes().size() + 1);
            if (which == shapes().size()) {
                // Drawn independently of y, so reversed ranges come up as well as ordered ones.
                const int32_t y1 = static_cast<int32_t>(rng() % (h + 16)) - 8;
                AddBar4(page.rows(), x, y, y1, arg);
                referenceBar(ref, x, y, y1, arg);
            } else {
                shapes()[which].kernel(page.rows(), x, y, arg);
                drawReference(ref, shapes()[which], x, y, arg);
            }
            // Comparing after each call names the first one that went wrong. A failed ASSERT
            // returns from the lambda, which ends this seed's run.
            ASSERT_EQ(ref.mismatches(page), "") << w << "x" << h << " call " << n;
        }
        EXPECT_TRUE(page.guardsIntact());
    });
}

// ---------------------------------------------------------------------------
// Point lists.

struct PointList {
    std::vector<PointRec> recs;
    // These point into the buffer of recs, so recs must not grow after construction, and a copied
    // PointList would still point at the records of the one it came from.
    std::vector<const PointRec*> ptrs;

    explicit PointList(std::vector<PointRec> points) : recs(std::move(points))
    {
        for (const PointRec& r : recs)
            ptrs.push_back(&r);
    }
    const PointRec* const* list() const { return ptrs.data(); }
    int32_t count() const { return static_cast<int32_t>(recs.size()); }
};

PointList chain(int32_t x, int32_t y, int32_t dx, int32_t dy, int n)
{
    std::vector<PointRec> pts;
    // The records lie in memory in list order, so for a chain the next pointer in the list and the
    // record behind the current one are the same.
    for (int i = 0; i < n; ++i)
        pts.push_back({x + i * dx, y + i * dy});
    return PointList(pts);
}

// Indices of the chain points that carry the code, e.g. "0 1 5 ".
std::string drawnAlong(GuardedPage& page, int32_t x, int32_t y, int32_t dx, int32_t dy, int n,
                       uint8_t code)
{
    std::string out;
    // Relies on a page that did not hold the code before the call, and on a chain that stays on
    // the page, as no range is checked here.
    for (int i = 0; i < n; ++i)
        if (page.at(x + i * dx, y + i * dy) == code)
            out += std::to_string(i) + " ";
    return out;
}

TEST(PointsLists, DashedChains)
{
    struct Case {
        const char* what;
        int32_t dx, dy, n;
        uint16_t pattern, phase;
        const char* drawn;  // drawn points, by index along the chain
        uint16_t patternAfter, phaseAfter;
    };
    // Bit 0 decides a point, then the pattern rotates right by one; a diagonal step adds 27146 to
    // the phase, and a wrap rotates once more. Twenty straight points turn 0x00FF by 20 places,
    // the same as 4, giving 0xF00F. Four diagonal points turn 0x0001 four times, and the third
    // step wraps (81438 - 65536 = 15902) for a fifth turn, giving 0x0800.
    const Case cases[] = {
        {"eight on, eight off, straight", 1, 0, 20, 0x00FF, 0,
         "0 1 2 3 4 5 6 7 16 17 18 19 ", 0xF00F, 0},
        {"all on, diagonal", 1, 1, 4, 0xFFFF, 0, "0 1 2 3 ", 0xFFFF, 3 * 27146 - 65536},
        {"one bit, diagonal: the phase wraps once", 1, 1, 4, 0x0001, 0, "0 ", 0x0800,
         3 * 27146 - 65536},
        {"pattern 0 still advances the phase", -1, 1, 3, 0x0000, 0, "", 0, 2 * 27146},
        // Without the wrap, the second point would take the pattern's second one bit.
        {"phase carried in wraps on the first diagonal", 1, -1, 2, 0x0003, 65000, "0 ", 0x6000,
         65000 + 27146 - 65536},
        {"a single point takes no step", 1, 1, 1, 0x0002, 60000, "", 0x0001, 60000},
    };
    for (const Case& c : cases) {
        GuardedPage page(64, 32);
        const PointList pts = chain(10, 15, c.dx, c.dy, c.n);
        // The kernel writes the advanced words back through the pointers, so it gets copies and
        // the case keeps its start values.
        uint16_t pattern = c.pattern, phase = c.phase;
        PutPointsPattern(page.rows(), pts.list(), pts.count(), 7, &pattern, &phase);
        EXPECT_EQ(drawnAlong(page, 10, 15, c.dx, c.dy, c.n, 7), c.drawn) << c.what;
        EXPECT_EQ(pattern, c.patternAfter) << c.what;
        EXPECT_EQ(phase, c.phaseAfter) << c.what;
    }
}

TEST(PointsLists, StretchedDashes)
{
    struct Case {
        const char* what;
        int32_t dx, dy, n;
        uint16_t pattern, phase;
        int32_t step;
        const char* drawn;
        uint16_t patternAfter, phaseAfter;
    };
    // The step is added before each point, and a zero bit is used up only when that sum wraps. In
    // the first case bit 0 draws point 0, the zero bit holds for points 1 and 2, and point 3 wraps
    // (0xC000 + 0x4000) and uses it up without drawing; point 4 then draws. Only the low 16 bits
    // of the step count, so 0x10000 acts as 0.
    const Case cases[] = {
        // A quarter step: the phase wraps on every fourth point, and only a
        // wrap lets a zero bit go.
        {"zero bits hold until the phase wraps", 1, 0, 10, 0x0005, 0, 0x4000, "0 4 ", 0x5000,
         0x8000},
        {"step 0: a zero bit never ends", 0, 1, 6, 0x0001, 0, 0x10000, "0 ", 0x8000, 0},
        {"ones are always drawn", 1, 0, 4, 0xFFFF, 100, 0, "0 1 2 3 ", 0xFFFF, 100},
        // Diagonal steps wrap the shared phase too and end the zero bit.
        {"diagonal wraps end a zero bit", 1, 1, 5, 0x0002, 0, 0, "3 ", 0x8000, 4 * 27146 - 65536},
    };
    for (const Case& c : cases) {
        GuardedPage page(64, 32);
        const PointList pts = chain(10, 15, c.dx, c.dy, c.n);
        uint16_t pattern = c.pattern, phase = c.phase;
        PutPointsPatternStep(page.rows(), pts.list(), pts.count(), 7, &pattern, &phase, c.step);
        EXPECT_EQ(drawnAlong(page, 10, 15, c.dx, c.dy, c.n, 7), c.drawn) << c.what;
        EXPECT_EQ(pattern, c.patternAfter) << c.what;
        EXPECT_EQ(phase, c.phaseAfter) << c.what;
    }
}

TEST(PointsLists, PathLengthRoundsDiagonalsToNearest)
{
    struct Case {
        int32_t dx, dy, n, length;
    };
    // The length is the number of steps plus a rounded extra for the diagonal ones. Ten diagonal
    // points make nine steps, whose extra of about 3.73 rounds to 4, giving 13; a single diagonal
    // adds 0.41, which rounds to 0.
    const Case cases[] = {
        {1, 0, 10, 9}, {1, 1, 2, 1},  {1, 1, 3, 3},  {1, 1, 10, 13}, {-1, 1, 10, 13},
        {0, -1, 5, 4}, {3, 2, 4, 4},  // far steps still count sqrt(2)
        {1, 1, 1, 0},  {1, 1, 0, 0},  {1, 1, -7, 0},
        // Twelve diagonals add 4.97: rounded to 5, where truncation would give 4.
        {1, 1, 13, 12 + 5},
        // 16384 diagonals add exactly 6786.5: a tie, which goes up.
        {1, 1, 16385, 16384 + 6787},
    };
    for (const Case& c : cases) {
        // The chain gets at least one record even where the count is 0 or -7, while PathLength is
        // still given the count as it stands.
        const PointList pts = chain(0, 0, c.dx, c.dy, std::max(c.n, 1));
        EXPECT_EQ(PathLength(pts.list(), c.n), c.length) << c.dx << "," << c.dy << " x" << c.n;
    }
}

// PathLength follows memory, not the list: each step goes from *list[i] to
// the record right behind it, and list[count - 1] is never read (null here).
// Following *list[i + 1] instead gives other lengths (and reads the null).
TEST(PointsLists, PathLengthStepsToTheRecordBehindInMemory)
{
    std::vector<PointRec> diagonal, straight;
    for (int32_t i = 0; i < 12; ++i) {
        diagonal.push_back({i, i});
        // Row 40 is far from the rows 0 to 11 of the diagonal chain, so following the list from
        // one chain to the other always changes the row.
        straight.push_back({i, 40});
    }
    struct Case {
        const char* what;
        std::vector<const PointRec*> list;
        int32_t length;
    };
    // Taken once both vectors are full, because push_back may move the records.
    const PointRec* d = diagonal.data();
    const PointRec* s = straight.data();
    // The closing null is part of the count, so nine entries make eight steps. Measured from d to
    // d + 1, all eight are diagonal: their extra of about 3.31 rounds to 3, giving 11. In the
    // mixed list two of three steps are diagonal, and 0.83 rounds to 1, giving 4.
    const Case cases[] = {
        // In list order every step is 0 long and straight: 8 in all.
        {"one record named eight times", {d, d, d, d, d, d, d, d, nullptr}, 8 + 3},
        // In list order: d+3 to s and s to d+5 are diagonal, giving 3 + 1.
        {"records of two chains mixed", {d + 3, s, d + 5, nullptr}, 3 + 1},
        // In list order every step is diagonal: 4 + 1 only by memory.
        {"chains alternating", {s, d + 5, s + 3, d + 8, nullptr}, 4 + 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathLength(c.list.data(), static_cast<int32_t>(c.list.size())), c.length)
            << c.what;
}

TEST(PointsLists, CodedRecordsEarliestWins)
{
    GuardedPage page(8, 4);
    // a and c share a pixel, and the earlier one has to win: 300 leaves its low byte 44, where
    // drawing in list order would leave 77.
    const CodedPointRec a{2, 1, 300}, b{5, 3, 9}, c{2, 1, 77}, off{8, 1, 5};
    const CodedPointRec* list[] = {&a, &b, &c, &off};
    PutPointsCoded(page.rows(), list, 4);
    EXPECT_EQ(page.at(2, 1), 44);
    EXPECT_EQ(page.at(5, 3), 9);
    EXPECT_EQ(page.at(0, 2), 0);  // the byte after (7, 1), where (8, 1) would land
    EXPECT_TRUE(page.guardsIntact());
}

// Counts below one draw nothing and leave the dash words alone; nothing is
// read through the (null) list.
TEST(PointsLists, EmptyCountsDoNothing)
{
    GuardedPage page(8, 4, 3);
    const std::vector<uint8_t> before = page.pixels();
    uint16_t pattern = 0x1234, phase = 0x5678;
    // INT32_MIN is included because count - 1 would overflow there, so a kernel has to test the
    // count before it computes with it.
    for (int32_t count : {0, -1, INT32_MIN}) {
        PutTrace(page.rows(), nullptr, 0, count, 1);
        IncTrace(page.rows(), nullptr, 0, count);
        DecTrace(page.rows(), nullptr, 0, count);
        AddTrace(page.rows(), nullptr, 0, count, 1);
        SubTrace(page.rows(), nullptr, 0, count, 1);
        PutPoints(page.rows(), nullptr, count, 1);
        PutPointsCoded(page.rows(), nullptr, count);
        PutPointsPattern(page.rows(), nullptr, count, 1, &pattern, &phase);
        PutPointsPatternStep(page.rows(), nullptr, count, 1, &pattern, &phase, 9);
        EXPECT_EQ(PathLength(nullptr, count), 0);
    }
    EXPECT_EQ(pattern, 0x1234);
    EXPECT_EQ(phase, 0x5678);
    EXPECT_EQ(diff(page, before), "");
}

TEST(PointsLists, TracesSaturateOnePixelPerColumn)
{
    GuardedPage page(8, 4, 0);
    page.at(1, 2) = 255;
    page.at(2, 3) = 250;
    page.at(3, 0) = 3;
    // Sample i is the row for column i, so the pixels are (0, 0), (1, 2), (2, 3) and (3, 0). The
    // fifth sample lies far above the four rows and must be dropped.
    const uint16_t samples[] = {0, 2, 3, 0, 65535};
    IncTrace(page.rows(), samples, 0, 5);
    EXPECT_EQ(page.at(0, 0), 1);
    EXPECT_EQ(page.at(1, 2), 255);
    // 260 counts as 4, so (2, 3) goes 250 + 1 + 4 and lands exactly on 255, while (0, 0) goes from
    // 1 to 5.
    AddTrace(page.rows(), samples, 0, 4, 260);
    EXPECT_EQ(page.at(2, 3), 255);
    EXPECT_EQ(page.at(0, 0), 5);
    SubTrace(page.rows(), samples, 0, 4, 7);
    EXPECT_EQ(page.at(3, 0), 1);  // 3 + 1 + 4 = 8, less 7
    EXPECT_EQ(page.at(0, 0), 0);
    DecTrace(page.rows(), samples, 0, 4);
    EXPECT_EQ(page.at(0, 0), 0);
    EXPECT_EQ(page.at(3, 0), 0);
    // Held at 255 through both adds, then 255 - 7 - 1 = 247; the amounts cut off by saturation are
    // not remembered.
    EXPECT_EQ(page.at(1, 2), 247);
}

// ---------------------------------------------------------------------------
// Random point-list calls: chains that wander across every edge and corner,
// traces with rows above, below and far off the page, checked against the
// reference along with the dash words they hand back.

struct ReferenceDash {
    // Like the caller's words, these live on between runs, so one object has to see all pattern
    // calls of a seed in turn.
    uint16_t pattern, phase;

    void run(Canvas& ref, const std::vector<PointRec>& pts, int32_t code, bool stretched,
             int32_t step)
    {
        // Wider than 16 bits so that a sum past 65535 stays visible as a wrap; the words are
        // narrowed again at the end.
        unsigned pat = pattern, ph = phase;
        const unsigned st = static_cast<unsigned>(step) & 0xFFFF;
        auto rotate = [&pat] { pat = (pat >> 1) | ((pat & 1u) << 15); };
        for (size_t i = 0; i < pts.size(); ++i) {
            bool take = true;
            if (stretched) {
                ph += st;
                const bool wrapped = ph >= 65536;
                ph &= 0xFFFF;
                // A one bit is taken at once and a zero bit waits for a wrap. The unstretched walk
                // leaves take at true, so each point there uses up one bit.
                take = wrapped || (pat & 1u);
            }
            if (take) {
                const bool on = pat & 1u;
                rotate();
                if (on)
                    ref.put(pts[i].x, pts[i].y, code);
            }
            // The last point has no step after it. A step is diagonal when both coordinates
            // differ, however far apart the points are.
            if (i + 1 < pts.size() && pts[i].x != pts[i + 1].x && pts[i].y != pts[i + 1].y) {
                ph += 27146;
                // One subtraction is enough, since 65535 + 27146 is below twice 65536.
                if (ph >= 65536) {
                    ph -= 65536;
                    rotate();
                }
            }
        }
        pattern = static_cast<uint16_t>(pat);
        phase = static_cast<uint16_t>(ph);
    }
};

TEST(PointsLists, RandomCallsMatchTheReference)
{
    forEachSeed(500, [](std::mt19937& rng) {
        const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {4, 1}, {1, 4}, {8, 6}, {16, 16}};
        const auto [w, h] = sizes[rng() % 5];
        GuardedPage page(w, h);
        page.fillRandom(rng);
        Canvas ref(page);
        // Declared outside the call loop, so each pattern call starts from the words the previous
        // one left.
        uint16_t pattern = 0xA3C5, phase = 0;
        ReferenceDash refDash{pattern, phase};
        auto coord = [&rng](int32_t size) -> int32_t {
            switch (rng() % 16) {
            // About one draw in eight lands within two of an int32 limit; the rest lie between -4
            // and size + 3.
            case 0: return INT32_MIN + static_cast<int32_t>(rng() % 3);
            case 1: return INT32_MAX - static_cast<int32_t>(rng() % 3);
            default: return static_cast<int32_t>(rng() % (size + 8)) - 4;
            }
        };
        for (int n = 0; n < 15; ++n) {
            const int32_t count = 1 + static_cast<int32_t>(rng() % 24);
            const int32_t code = static_cast<int32_t>(rng());
            // Kinds 0 to 3 draw a chain as plain, coded, dashed and stretched points, 4 is
            // PutTrace, and 5 to 8 are the traces that take 16-bit samples.
            const unsigned kind = rng() % 9;
            if (kind < 4) {
                // A wandering chain, with an occasional jump.
                std::vector<PointRec> recs;
                int32_t x = coord(w), y = coord(h);
                for (int32_t i = 0; i < count; ++i) {
                    recs.push_back({x, y});
                    if (rng() % 8 == 0) {
                        x = coord(w);
                        y = coord(h);
                    } else {
                        // A point left of the page moves by 0 to 2 and one beyond its right side
                        // by -2 to 0, so chains drift back towards the page, and a start at either
                        // int32 limit cannot overflow.
                        x += static_cast<int32_t>(rng() % 3) - 1 + (x < 0 ? 1 : 0) -
                             (x > w ? 1 : 0);
                        y += static_cast<int32_t>(rng() % 3) - 1 + (y < 0 ? 1 : 0) -
                             (y > h ? 1 : 0);
                    }
                }
                const PointList pts(recs);
                if (kind == 0) {
                    PutPoints(page.rows(), pts.list(), count, code);
                    for (const PointRec& p : recs)
                        ref.put(p.x, p.y, code);
                } else if (kind == 1) {
                    std::vector<CodedPointRec> coded;
                    for (const PointRec& p : recs)
                        coded.push_back({p.x, p.y, static_cast<int32_t>(rng())});
                    // The pointers are collected in a second loop, since growing coded could move
                    // records already pointed to.
                    std::vector<const CodedPointRec*> ptrs;
                    for (const CodedPointRec& c : coded)
                        ptrs.push_back(&c);
                    PutPointsCoded(page.rows(), ptrs.data(), count);
                    // The canvas simply overwrites, so drawing from last to first leaves the
                    // earliest record's code where points coincide.
                    for (auto it = coded.rbegin(); it != coded.rend(); ++it)
                        ref.put(it->x, it->y, it->code);
                } else {
                    const bool stretched = kind == 3;
                    // All 32 bits are random, which also checks that the kernel and the reference
                    // both use just the low 16.
                    const int32_t step = static_cast<int32_t>(rng());
                    if (stretched)
                        PutPointsPatternStep(page.rows(), pts.list(), count, code, &pattern,
                                             &phase, step);
                    else
                        PutPointsPattern(page.rows(), pts.list(), count, code, &pattern, &phase);
                    refDash.run(ref, recs, code, stretched, step);
                    ASSERT_EQ(pattern, refDash.pattern);
                    ASSERT_EQ(phase, refDash.phase);
                }
            } else {
                // x runs from -count - 4 to w + 3, so a trace can end before the page, cross
                // either side or start past it. With w = 8 and count = 24 that is -28 to 11.
                const int32_t x = static_cast<int32_t>(rng() % (w + count + 8)) - count - 4;
                const int32_t v = static_cast<int32_t>(rng() % 512);
                if (kind == 4) {
                    std::vector<int32_t> heights;
                    for (int32_t i = 0; i < count; ++i)
                        heights.push_back(coord(h));
                    PutTrace(page.rows(), heights.data(), x, count, code);
                    for (int32_t i = 0; i < count; ++i)
                        ref.put(int64_t{x} + i, heights[static_cast<size_t>(i)], code);
                } else {
                    std::vector<uint16_t> samples;
                    // Rows reach up to three above the page, and about one in sixteen is 65535,
                    // the largest a sample can hold.
                    for (int32_t i = 0; i < count; ++i)
                        samples.push_back(rng() % 16 == 0 ? 65535
                                                          : static_cast<uint16_t>(rng() % (h + 4)));
                    const uint16_t* s = samples.data();
                    switch (kind) {
                    case 5: IncTrace(page.rows(), s, x, count); break;
                    case 6: DecTrace(page.rows(), s, x, count); break;
                    case 7: AddTrace(page.rows(), s, x, count, v); break;
                    default: SubTrace(page.rows(), s, x, count, v); break;
                    }
                    for (int32_t i = 0; i < count; ++i) {
                        const int64_t cx = int64_t{x} + i;
                        const int64_t cy = s[i];
                        switch (kind) {
                        // Counting up is a saturating add of 1, and counting down a saturating
                        // subtraction of 1, so the canvas needs no operations of its own for them.
                        case 5: ref.add(cx, cy, 1); break;
                        case 6: ref.sub(cx, cy, 1); break;
                        case 7: ref.add(cx, cy, v); break;
                        default: ref.sub(cx, cy, v); break;
                        }
                    }
                }
            }
            ASSERT_EQ(ref.mismatches(page), "") << w << "x" << h << " call " << n;
        }
        // The canvas comparison covers the page's pixels; writes that landed just outside the
        // block show up here.
        EXPECT_TRUE(page.guardsIntact());
    });
}

}  // namespace
