// Straight lines. All eight kernels share one walk (walkLine below); they
// differ only in the pixel operation handed to it.
//
// The walk visits the start, steps one pixel along the major axis per visit,
// and leaves the end point out, so segments chained end to start visit every
// joint exactly once. The minor axis follows a 16-bit fraction:
//
//   slope s = floor(minor * 65536 / major)   (one division per line)
//   f starts at 32768, a half, so the walk rounds to the nearest pixel
//   instead of always staying on the near side of the exact line;
//   after each visit f += s, and each wrap past 65535 steps the minor axis.
//
// Visit k therefore sits at minor offset floor((32768 + k * s) / 65536).
// Because s is truncated, an exact half, or an exact offset just above a
// whole number, rounds toward the start: (0,0)-(4,1) puts x = 2 on row 1 but
// (0,0)-(6,1) puts x = 3 on row 0, and A-to-B may differ from B-to-A. We keep
// that rule as it is rather than round symmetrically, since callers that
// redraw the same chain rely on getting exactly the same pixels.
//
// Bounds: a line whose visited pixels all lie in the page runs unchecked
// loops (one loop per case and direction, no test inside); any other line is
// walked the same way, pixel for pixel in the same order, but each write is
// tested, so in-page pixels come out exactly as if the page were unbounded.
// A line with |dx| or |dy| of 65536 or more is refused: its slope does not fit
// 16 bits, and walking it clipped could take billions of steps.
#include "dash.h"
#include "raster.h"

#include <cstdint>
#include <type_traits>

namespace {

// The geometry of one line, settled before the walk.
struct Segment {
    int32_t x0 = 0;
    int32_t y0 = 0;
    uint32_t adx = 0;  // |dx|
    uint32_t ady = 0;  // |dy|
    bool negx = false;
    bool negy = false;
    // Inclusive box of the pixels the walk visits (not of the two end points:
    // the end is never visited, and the last visit can fall short of it on the
    // minor axis).
    int64_t left = 0;
    int64_t bottom = 0;
    int64_t right = 0;
    int64_t top = 0;
};

constexpr uint32_t kMaxExtent = 65535;

uint32_t slopeOf(uint32_t minor, uint32_t major)
{
    // minor < major <= 65535, so minor << 16 fits 32 bits and the quotient 16.
    return (minor << 16) / major;
}

// False when there is nothing to walk: a zero-length or an over-long line.
bool planSegment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Segment& g)
{
    const int64_t dx = int64_t{x1} - x0;
    const int64_t dy = int64_t{y1} - y0;
    const uint64_t adx = static_cast<uint64_t>(dx < 0 ? -dx : dx);
    const uint64_t ady = static_cast<uint64_t>(dy < 0 ? -dy : dy);
    if (adx > kMaxExtent || ady > kMaxExtent || (adx == 0 && ady == 0))
        return false;
    g.x0 = x0;
    g.y0 = y0;
    g.adx = static_cast<uint32_t>(adx);
    g.ady = static_cast<uint32_t>(ady);
    g.negx = dx < 0;
    g.negy = dy < 0;

    // Offsets of the last visit from the start, per axis.
    const uint32_t n = g.adx > g.ady ? g.adx : g.ady;
    const uint32_t m = g.adx > g.ady ? g.ady : g.adx;
    uint32_t lastMinor = 0;
    if (m == n)
        lastMinor = n - 1;
    else if (m != 0)
        lastMinor = static_cast<uint32_t>(
            (32768 + uint64_t{n - 1} * slopeOf(m, n)) >> 16);
    const int64_t lastX = g.adx >= g.ady ? n - 1 : lastMinor;
    const int64_t lastY = g.adx >= g.ady ? lastMinor : n - 1;
    const int64_t endX = g.negx ? x0 - lastX : x0 + lastX;
    const int64_t endY = g.negy ? y0 - lastY : y0 + lastY;
    g.left = g.negx ? endX : x0;
    g.right = g.negx ? x0 : endX;
    g.bottom = g.negy ? endY : y0;
    g.top = g.negy ? y0 : endY;
    return true;
}

// ---------------------------------------------------------------------------
// The walk. A sink supplies row(y), a handle for row y; visit(row, x), the
// work on one visited pixel; and minorStep(carry), told after each step of a
// sloped or diagonal line whether that step moved the minor axis.

template <int SX, class Sink>
void walkHorizontal(Sink& sink, int32_t x, int32_t y, uint32_t n)
{
    const auto row = sink.row(y);
    for (uint32_t k = 0; k < n; ++k, x += SX)
        sink.visit(row, x);
}

template <int SY, class Sink>
void walkVertical(Sink& sink, int32_t x, int32_t y, uint32_t n)
{
    for (uint32_t k = 0; k < n; ++k, y += SY)
        sink.visit(sink.row(y), x);
}

template <int SX, int SY, class Sink>
void walkDiagonal(Sink& sink, int32_t x, int32_t y, uint32_t n)
{
    for (uint32_t k = 0; k < n; ++k) {
        sink.visit(sink.row(y), x);
        x += SX;
        y += SY;
        sink.minorStep(1);
    }
}

// The carry of the 16-bit fraction goes straight into the minor coordinate,
// with no branch, so the loop body is the same on every step.
template <bool XMajor, int SX, int SY, class Sink>
void walkSloped(Sink& sink, int32_t x, int32_t y, uint32_t n, uint32_t s)
{
    uint32_t f = 0x8000;
    for (uint32_t k = 0; k < n; ++k) {
        sink.visit(sink.row(y), x);
        f += s;
        const uint32_t carry = f >> 16;
        f &= 0xFFFF;
        if constexpr (XMajor) {
            x += SX;
            y += SY * static_cast<int32_t>(carry);
        } else {
            y += SY;
            x += SX * static_cast<int32_t>(carry);
        }
        sink.minorStep(carry);
    }
}

template <int V>
using Sign = std::integral_constant<int, V>;

template <class Sink>
void walkLine(Sink& sink, const Segment& g)
{
    // Directions are settled here, once, so that no loop tests them.
    const auto walk = [&](auto sx, auto sy) {
        constexpr int SX = decltype(sx)::value;
        constexpr int SY = decltype(sy)::value;
        if (g.ady == 0)
            walkHorizontal<SX>(sink, g.x0, g.y0, g.adx);
        else if (g.adx == 0)
            walkVertical<SY>(sink, g.x0, g.y0, g.ady);
        else if (g.adx == g.ady)
            walkDiagonal<SX, SY>(sink, g.x0, g.y0, g.adx);
        else if (g.adx > g.ady)
            walkSloped<true, SX, SY>(sink, g.x0, g.y0, g.adx, slopeOf(g.ady, g.adx));
        else
            walkSloped<false, SX, SY>(sink, g.x0, g.y0, g.ady, slopeOf(g.adx, g.ady));
    };
    if (g.negx) {
        if (g.negy) walk(Sign<-1>{}, Sign<-1>{});
        else        walk(Sign<-1>{}, Sign<1>{});
    } else {
        if (g.negy) walk(Sign<1>{}, Sign<-1>{});
        else        walk(Sign<1>{}, Sign<1>{});
    }
}

// ---------------------------------------------------------------------------
// Pixel operations. take() is asked once per visit whether to write at all;
// write(p) changes one byte; minorStep() and finish() serve the dashed line.

struct PlainOp {
    static constexpr bool kThick = false;      // writes a 2 x 2 block per visit
    static constexpr bool kStateful = false;   // must walk even when nothing lands
    bool take() { return true; }
    void minorStep(uint32_t) {}
    void finish() {}
};

struct SetOp : PlainOp {
    uint8_t code;
    void write(uint8_t* p) const { *p = code; }
};

struct ThickOp : SetOp {
    static constexpr bool kThick = true;
};

struct XorOp : PlainOp {
    uint8_t mask;
    void write(uint8_t* p) const { *p ^= mask; }
};

struct IncOp : PlainOp {
    void write(uint8_t* p) const { *p = static_cast<uint8_t>(*p + 1); }
};

struct DecOp : PlainOp {
    void write(uint8_t* p) const { *p = static_cast<uint8_t>(*p - 1); }
};

struct AddOp : PlainOp {
    uint32_t v;
    void write(uint8_t* p) const
    {
        const uint32_t sum = *p + v;
        *p = static_cast<uint8_t>(sum > 255 ? 255 : sum);
    }
};

struct SubOp : PlainOp {
    uint32_t v;
    void write(uint8_t* p) const { *p = static_cast<uint8_t>(*p > v ? *p - v : 0); }
};

// The dashed line. Bit 0 of the pattern decides each visit, then the pattern
// rotates right. A step that moves both axes is sqrt(2) long, so it also adds
// sqrt(2) - 1 of a pattern bit to the phase, and each wrap of the phase skips
// one more bit: dashes keep their length in every direction. Pattern and
// phase are held locally and written back once, at the end.
struct PatternOp : PlainOp {
    static constexpr bool kStateful = true;

    uint8_t code;
    uint16_t* patternOut;
    uint16_t* phaseOut;
    uint16_t pattern;
    uint16_t phase;

    PatternOp(int32_t c, uint16_t* pat, uint16_t* ph)
        : code(static_cast<uint8_t>(c)), patternOut(pat), phaseOut(ph), pattern(*pat),
          phase(*ph)
    {
    }
    bool take()
    {
        const bool on = (pattern & 1u) != 0;
        pattern = dash::rotateRight(pattern);
        return on;
    }
    void write(uint8_t* p) const { *p = code; }
    void minorStep(uint32_t carry)
    {
        if (carry != 0)
            dash::diagonalStep(pattern, phase);
    }
    void finish()
    {
        *patternOut = pattern;
        *phaseOut = phase;
    }
};

// ---------------------------------------------------------------------------
// Sinks: the unchecked one for lines inside the page, the clipped one for the
// rest.

template <class Op>
struct DirectSink {
    const RowTable& rows;
    Op& op;
    intptr_t pitch;

    uint8_t* row(int32_t y) const { return rows[y]; }
    void visit(uint8_t* row, int32_t x)
    {
        if (!op.take())
            return;
        uint8_t* p = row + x;
        op.write(p);
        if constexpr (Op::kThick) {
            op.write(p + 1);
            op.write(p + pitch);
            op.write(p + pitch + 1);
        }
    }
    void minorStep(uint32_t carry) { op.minorStep(carry); }
};

template <class Op>
struct ClippedSink {
    const RowTable& rows;
    Op& op;

    int32_t row(int32_t y) const { return y; }
    void put(int64_t x, int64_t y)
    {
        if (rows.containsBox(x, y, x, y))
            op.write(rows[static_cast<int32_t>(y)] + x);
    }
    void visit(int32_t y, int32_t x)
    {
        if (!op.take())
            return;
        put(x, y);
        if constexpr (Op::kThick) {
            // x + 1 and y + 1 taken in 64 bits: the block may stick out past
            // the largest coordinate.
            put(int64_t{x} + 1, y);
            put(x, int64_t{y} + 1);
            put(int64_t{x} + 1, int64_t{y} + 1);
        }
    }
    void minorStep(uint32_t carry) { op.minorStep(carry); }
};

template <class Op>
void drawWith(const RowTable& rows, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Op op)
{
    if (rows.height() <= 0 || rows.width() <= 0)
        return;
    Segment g;
    if (!planSegment(x0, y0, x1, y1, g))
        return;
    const int64_t reach = Op::kThick ? 1 : 0;
    if (rows.containsBox(g.left, g.bottom, g.right + reach, g.top + reach)) {
        DirectSink<Op> sink{rows, op, rows.width()};
        walkLine(sink, g);
    } else {
        const bool missesPage = g.right + reach < 0 || g.top + reach < 0 ||
                                g.left >= rows.width() || g.bottom >= rows.height();
        // A dashed line still has to advance its pattern off the page.
        if (missesPage && !Op::kStateful)
            return;
        ClippedSink<Op> sink{rows, op};
        walkLine(sink, g);
    }
    op.finish();
}

}  // namespace

void DrawLine(const RowTable& rows, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
              int32_t code)
{
    SetOp op;
    op.code = static_cast<uint8_t>(code);
    drawWith(rows, x0, y0, x1, y1, op);
}

void DrawLineXor(const RowTable& rows, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 int32_t mask)
{
    XorOp op;
    op.mask = static_cast<uint8_t>(mask);
    drawWith(rows, x0, y0, x1, y1, op);
}

void DrawLineInc(const RowTable& rows, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    drawWith(rows, x0, y0, x1, y1, IncOp{});
}

void DrawLineDec(const RowTable& rows, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    drawWith(rows, x0, y0, x1, y1, DecOp{});
}

void DrawLineAdd(const RowTable& rows, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 int32_t v)
{
    AddOp op;
    op.v = static_cast<uint8_t>(v);
    drawWith(rows, x0, y0, x1, y1, op);
}

void DrawLineSub(const RowTable& rows, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                 int32_t v)
{
    SubOp op;
    op.v = static_cast<uint8_t>(v);
    drawWith(rows, x0, y0, x1, y1, op);
}

void DrawLineThick(const RowTable& rows, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   int32_t code)
{
    ThickOp op;
    op.code = static_cast<uint8_t>(code);
    drawWith(rows, x0, y0, x1, y1, op);
}

void DrawLinePattern(const RowTable& rows, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                     int32_t code, uint16_t* pattern, uint16_t* phase)
{
    drawWith(rows, x0, y0, x1, y1, PatternOp(code, pattern, phase));
}
