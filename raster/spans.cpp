// Horizontal and vertical spans: solid, dashed and (horizontally) graded.
//
// A span is one interval of columns (or rows), so clipping it to the page is
// an interval intersection done once per call; the inner loops then run on the
// in-page part with no per-pixel test. Whatever lies outside the page is
// skipped but still counted, so that the dash word ends, and the gradient
// reaches each in-page column, exactly as with the whole span.
#include "dash.h"
#include "raster.h"

#include <algorithm>
#include <cstring>

namespace {

// The part of the span between two ends that lies within 0 .. extent - 1.
// The ends are taken as signed numbers: for ends inside the page this is the
// same order as the unsigned one, and a negative end clips to column 0
// instead of reading as a span of about four billion pixels. Everything is
// 64-bit, so no pair of int32 ends can overflow.
struct Clipped {
    int64_t lo;     // low end of the whole span
    int64_t hi;     // high end of the whole span
    int64_t first;  // first in-page pixel
    int64_t last;   // last in-page pixel; last < first when nothing is in page
};

[[gnu::always_inline]] inline Clipped clipSpan(int32_t a, int32_t b, int32_t extent)
{
    Clipped c;
    c.lo = std::min<int64_t>(a, b);
    c.hi = std::max<int64_t>(a, b);
    c.first = std::max<int64_t>(c.lo, 0);
    c.last = std::min<int64_t>(c.hi, static_cast<int64_t>(extent) - 1);
    return c;
}

// A page with no pixels (the placeholder of a page never sized, or a table
// built with a width of 0 or less) has no row or column to draw in.
bool hasPixels(const RowTable& rows)
{
    return rows.height() > 0 && rows.width() > 0;
}

bool rowInPage(const RowTable& rows, int32_t y)
{
    return hasPixels(rows) && rows.contains(0, y);
}

bool columnInPage(const RowTable& rows, int32_t x)
{
    return hasPixels(rows) && rows.contains(x, 0);
}

// Writes code through the dash word at count pixels from p, step bytes apart.
// The word is turned in place before each pixel, in the caller's memory, and
// the bit that leaves bit 0 decides whether the pixel is written.
void dashRun(uint8_t* p, int64_t count, ptrdiff_t step, uint8_t code, uint16_t* pattern)
{
    for (int64_t i = 0; i < count; ++i, p += step) {
        const uint16_t w = *pattern;
        *pattern = dash::rotateRight(w);
        if (w & 1)
            *p = code;
    }
}

// A dashed span between ends a and b along one axis. base is the address of
// pixel 0 along that axis, step the distance between neighbouring pixels.
// Pixels cut off below the page still use up their pattern bits, and so do
// those above it, so a span crossing an edge leaves the word as the whole
// span would and the next span continues the same dash sequence.
void dashSpan(uint8_t* base, ptrdiff_t step, const Clipped& c, bool lineInPage, uint8_t code,
              uint16_t* pattern)
{
    const uint64_t total = static_cast<uint64_t>(c.hi - c.lo) + 1;
    if (!lineInPage || c.last < c.first) {
        *pattern = dash::rotateRight(*pattern, total);
        return;
    }
    *pattern = dash::rotateRight(*pattern, static_cast<uint64_t>(c.first - c.lo));
    dashRun(base + c.first * step, c.last - c.first + 1, step, code, pattern);
    *pattern = dash::rotateRight(*pattern, static_cast<uint64_t>(c.hi - c.last));
}

}  // namespace

void HLine(const RowTable& rows, int32_t x0, int32_t y, int32_t x1, int32_t code)
{
    if (!rowInPage(rows, y))
        return;
    const Clipped c = clipSpan(x0, x1, rows.width());
    if (c.last < c.first)
        return;
    std::memset(rows[y] + c.first, static_cast<uint8_t>(code),
                static_cast<size_t>(c.last - c.first + 1));
}

void VLine(const RowTable& rows, int32_t x, int32_t y0, int32_t y1, int32_t code)
{
    if (!columnInPage(rows, x))
        return;
    const Clipped c = clipSpan(y0, y1, rows.height());
    if (c.last < c.first)
        return;
    // One row-table lookup, then the row pitch (= width) to each row above.
    const ptrdiff_t pitch = rows.width();
    uint8_t* p = rows[static_cast<int32_t>(c.first)] + x;
    const uint8_t value = static_cast<uint8_t>(code);
    for (int64_t n = c.last - c.first + 1; n > 0; --n, p += pitch)
        *p = value;
}

void HLinePattern(const RowTable& rows, int32_t x0, int32_t y, int32_t x1, int32_t code,
                  uint16_t* pattern)
{
    if (!hasPixels(rows))  // no pixels: the dash word stays too
        return;
    const bool inPage = rowInPage(rows, y);
    dashSpan(inPage ? rows[y] : nullptr, 1, clipSpan(x0, x1, rows.width()), inPage,
             static_cast<uint8_t>(code), pattern);
}

void VLinePattern(const RowTable& rows, int32_t x, int32_t y0, int32_t y1, int32_t code,
                  uint16_t* pattern)
{
    if (!hasPixels(rows))  // no pixels: the dash word stays too
        return;
    const bool inPage = columnInPage(rows, x);
    dashSpan(inPage ? rows[0] + x : nullptr, rows.width(), clipSpan(y0, y1, rows.height()),
             inPage, static_cast<uint8_t>(code), pattern);
}

// The ramp is kept as an unsigned 8.8 accumulator that starts half a level
// above the lower code (code * 256 + 128), so that its high byte is the level
// nearest to the exact ramp rather than the one below it, and it is always
// walked from the end with the lower code. The step is the 16-bit level
// difference divided once by the span and truncated, so the lower end gets
// exactly its code and the far end may fall a level or two short on long
// spans; codes stay within 0..255 that way without ever wrapping. A span of
// 65,536 columns or more is divided by its full length (step 0) rather than
// by its low 16 bits, which could be 0.
void HLineGradient(const RowTable& rows, int32_t x0, int32_t y, int32_t x1, int32_t code0,
                   int32_t code1)
{
    uint16_t c0 = static_cast<uint16_t>(code0);
    uint16_t c1 = static_cast<uint16_t>(code1);
    if (c0 > c1) {
        std::swap(c0, c1);
        std::swap(x0, x1);
    }
    if (x0 == x1 || !rowInPage(rows, y))
        return;

    const uint16_t diff = static_cast<uint16_t>((c1 << 8) - (c0 << 8));
    const int64_t span = x1 > x0 ? int64_t{x1} - x0 : int64_t{x0} - x1;
    const uint16_t step = static_cast<uint16_t>(diff / static_cast<uint64_t>(span));
    const uint16_t start = static_cast<uint16_t>((c0 << 8) + 128);
    const ptrdiff_t dir = x1 > x0 ? 1 : -1;

    // The in-page columns, as distances from x0 along the walk.
    const Clipped c = clipSpan(x0, x1, rows.width());
    if (c.last < c.first)
        return;
    const int64_t from = dir > 0 ? c.first - x0 : x0 - c.last;
    const int64_t to = dir > 0 ? c.last - x0 : x0 - c.first;

    uint8_t* p = rows[y] + (dir > 0 ? c.first : c.last);
    // The accumulator wraps modulo 2^16, so skipping `from` columns adds
    // from * step modulo 2^16.
    uint16_t v = static_cast<uint16_t>(
        start + static_cast<uint16_t>(static_cast<uint64_t>(from) * step));
    for (int64_t i = from; i <= to; ++i, p += dir) {
        *p = static_cast<uint8_t>(v >> 8);
        v = static_cast<uint16_t>(v + step);
    }
}
