// Point operations: single pixels, small fixed shapes and point lists.
//
// Every kernel first decides, with one test of its whole footprint against the
// page, whether it may run unchecked. The unchecked path is the one that
// matters for speed (the target, the coastline points); the clipped path only
// has to produce the same in-page bytes and stay inside the page.
#include "dash.h"
#include "raster.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <span>
#include <type_traits>

namespace {

using Byte = uint8_t;

// Only the low 8 bits of a code or value count; the conversion is modular.
inline Byte low8(int32_t v) { return static_cast<Byte>(v); }

// Byte v eight times over. The wide shapes read the first four bytes as the
// image of a whole row chunk, so no code has to be spread at run time.
constexpr std::array<std::array<Byte, 8>, 256> makeBroadcast()
{
    std::array<std::array<Byte, 8>, 256> table{};
    for (unsigned v = 0; v < 256; ++v)
        for (unsigned k = 0; k < 8; ++k)
            table[v][k] = static_cast<Byte>(v);
    return table;
}
alignas(8) constexpr std::array<std::array<Byte, 8>, 256> kBroadcast = makeBroadcast();

inline uint32_t image4(Byte code)
{
    uint32_t word;
    std::memcpy(&word, kBroadcast[code].data(), sizeof word);
    return word;
}
inline uint16_t image2(Byte code) { return static_cast<uint16_t>(code * 0x0101u); }

// Unaligned multi-byte stores; memcpy is the portable spelling and compiles to
// a single move.
inline void store4(Byte* p, uint32_t word) { std::memcpy(p, &word, sizeof word); }
inline void store2(Byte* p, uint16_t word) { std::memcpy(p, &word, sizeof word); }

// Saturation tests the carry (or borrow) of the 8-bit operation itself: the
// wrapped sum is smaller than the addend exactly when it overflowed.
inline Byte addSat(Byte p, Byte v)
{
    Byte s = static_cast<Byte>(p + v);
    return s < p ? Byte{255} : s;
}
inline Byte subSat(Byte p, Byte v)
{
    Byte s = static_cast<Byte>(p - v);
    return s > p ? Byte{0} : s;
}
inline void addTo(Byte& p, Byte v) { p = addSat(p, v); }

// Distance in bytes from one row to the row above. Only read by shapes that
// cover two or more rows, which cannot be inside a page of fewer rows, so
// entry 1 always exists when this is called.
inline ptrdiff_t pitchOf(const RowTable& rows) { return rows[1] - rows[0]; }

// ---------------------------------------------------------------------------
// Fixed shapes. Each footprint is written down once, as row spans relative to
// the given point in the order the unrolled code writes them; the bounding
// box that decides between the fast and the clipped path is derived from it.

struct Span {
    int8_t dy;
    int8_t dx0;
    int8_t dx1;
};

constexpr Span kBlock2x2[] = {{0, 0, 1}, {1, 0, 1}};
constexpr Span kPlus[] = {{-1, 0, 0}, {0, -1, 1}, {1, 0, 0}};
constexpr Span kBlock3x3[] = {{-1, -1, 1}, {0, -1, 1}, {1, -1, 1}};
constexpr Span kBlock4x4[] = {{0, 0, 3}, {1, 0, 3}, {2, 0, 3}, {3, 0, 3}};
constexpr Span kRound4x4[] = {{0, 1, 2}, {1, 0, 3}, {2, 0, 3}, {3, 1, 2}};
constexpr Span kRound5x5[] = {{0, 1, 3}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 1, 3}};
constexpr Span kBlock6x6[] = {{0, 0, 5}, {1, 0, 5}, {2, 0, 5},
                              {3, 0, 5}, {4, 0, 5}, {5, 0, 5}};
constexpr Span kRound6x6[] = {{0, 2, 3}, {1, 1, 4}, {2, 0, 5},
                              {3, 0, 5}, {4, 1, 4}, {5, 2, 3}};
// The glow's 3 x 3 block lies one column right of the given point.
constexpr Span kGlow3x3[] = {{-1, 0, 2}, {0, 0, 2}, {1, 0, 2}};

// The extreme offsets of a footprint from its given point.
struct Box {
    int dx0, dy0, dx1, dy1;
};

template <size_t N>
consteval Box boxOf(const Span (&spans)[N])
{
    Box b{spans[0].dx0, spans[0].dy, spans[0].dx1, spans[0].dy};
    for (const Span& s : spans) {
        b.dx0 = std::min<int>(b.dx0, s.dx0);
        b.dx1 = std::max<int>(b.dx1, s.dx1);
        b.dy0 = std::min<int>(b.dy0, s.dy);
        b.dy1 = std::max<int>(b.dy1, s.dy);
    }
    return b;
}

// The footprint cut to the page, pixel by pixel. op(p) changes one pixel, or
// op(p, dx, dy) where the change depends on the pixel's place in the shape.
template <class Op>
void clippedSpans(const RowTable& rows, int32_t x, int32_t y, std::span<const Span> spans, Op op)
{
    for (const Span& s : spans) {
        const int64_t row = int64_t{y} + s.dy;
        if (row < 0 || row >= rows.height())
            continue;
        const int64_t c0 = std::max<int64_t>(int64_t{x} + s.dx0, 0);
        const int64_t c1 = std::min<int64_t>(int64_t{x} + s.dx1, int64_t{rows.width()} - 1);
        Byte* r = rows[static_cast<int32_t>(row)];
        for (int64_t c = c0; c <= c1; ++c) {
            if constexpr (std::is_invocable_v<Op, Byte&>)
                op(r[c]);
            else
                op(r[c], static_cast<int>(c - x), static_cast<int>(s.dy));
        }
    }
}

// The one bounding-box test of a fixed shape: when the whole footprint lies
// in the page, fast(p, pitch) writes it unrolled, p being the address of the
// given point (x, y); otherwise the clipped walk applies op to its in-page
// pixels. 64-bit bounds, so coordinates near the int32 limits cannot wrap.
template <const auto& Footprint, class Op, class Fast>
inline void drawShape(const RowTable& rows, int32_t x, int32_t y, Op op, Fast fast)
{
    constexpr Box b = boxOf(Footprint);
    if (!rows.containsBox(int64_t{x} + b.dx0, int64_t{y} + b.dy0, int64_t{x} + b.dx1,
                          int64_t{y} + b.dy1))
        return clippedSpans(rows, x, y, Footprint, op);
    fast(rows[y] + x, pitchOf(rows));
}

inline auto setTo(Byte code)
{
    return [code](Byte& p) { p = code; };
}
inline auto addBy(Byte v)
{
    return [v](Byte& p) { p = addSat(p, v); };
}

// ---------------------------------------------------------------------------
// Point lists.

// One pass over the list that folds every coordinate into an unsigned maximum;
// a negative coordinate becomes huge, so one comparison per axis afterwards
// tells whether every record lies inside the page.
template <class Rec>
bool listInside(const RowTable& rows, const Rec* const* list, int32_t count)
{
    uint32_t maxX = 0;
    uint32_t maxY = 0;
    for (int32_t i = 0; i < count; ++i) {
        maxX = std::max(maxX, static_cast<uint32_t>(list[i]->x));
        maxY = std::max(maxY, static_cast<uint32_t>(list[i]->y));
    }
    return maxX < static_cast<uint32_t>(rows.width()) &&
           maxY < static_cast<uint32_t>(rows.height());
}

template <bool Checked>
inline void putAt(const RowTable& rows, int32_t x, int32_t y, Byte code)
{
    if (!Checked || rows.contains(x, y))
        rows[y][x] = code;
}

inline bool isDiagonal(const PointRec& a, const PointRec& b)
{
    return a.x != b.x && a.y != b.y;
}

// The dash walk is the same whether or not the list is clipped: the pattern
// and phase advance for every point, drawn or not, so a chain that leaves the
// page and comes back keeps its dashes in step.
template <bool Checked, bool Stretched>
void dashedList(const RowTable& rows, const PointRec* const* list, int32_t count, Byte code,
                uint16_t& patternWord, uint16_t& phaseWord, uint16_t step)
{
    uint16_t pattern = patternWord;
    uint16_t phase = phaseWord;
    for (int32_t i = 0; i < count; ++i) {
        const PointRec& p = *list[i];
        bool advance = true;
        if constexpr (Stretched) {
            // A zero bit holds until the phase wraps; a one bit never waits.
            const bool wrapped = dash::advancePhase(phase, step);
            advance = wrapped || (pattern & 1u) != 0;
        }
        if (advance) {
            const bool draw = (pattern & 1u) != 0;
            pattern = dash::rotateRight(pattern);
            if (draw)
                putAt<Checked>(rows, p.x, p.y, code);
        }
        if (i + 1 < count && isDiagonal(p, *list[i + 1]))
            dash::diagonalStep(pattern, phase);
    }
    patternWord = pattern;
    phaseWord = phase;
}

void dashedListAny(const RowTable& rows, const PointRec* const* list, int32_t count,
                   int32_t code, uint16_t* pattern, uint16_t* phase, bool stretched,
                   uint16_t step)
{
    // A page with no pixels takes no call at all, so the dash words stay too.
    if (count < 1 || rows.height() <= 0 || rows.width() <= 0)
        return;
    const Byte c = low8(code);
    if (listInside(rows, list, count)) {
        if (stretched)
            dashedList<false, true>(rows, list, count, c, *pattern, *phase, step);
        else
            dashedList<false, false>(rows, list, count, c, *pattern, *phase, step);
    } else {
        if (stretched)
            dashedList<true, true>(rows, list, count, c, *pattern, *phase, step);
        else
            dashedList<true, false>(rows, list, count, c, *pattern, *phase, step);
    }
}

// ---------------------------------------------------------------------------
// Traces: sample i names the row of the pixel in column x + i.

template <class Sample, class Op>
void trace(const RowTable& rows, const Sample* samples, int32_t x, int32_t count, Op op)
{
    if (count < 1)
        return;
    const int64_t first = x;
    const int64_t last = int64_t{x} + count - 1;
    const uint32_t height = static_cast<uint32_t>(rows.height());
    if (first >= 0 && last < rows.width()) {
        // Unsigned maximum over the samples: a negative row becomes huge, and
        // the loop vectorises, so the whole-trace test costs little.
        uint32_t maxRow = 0;
        for (int32_t i = 0; i < count; ++i)
            maxRow = std::max(maxRow, static_cast<uint32_t>(samples[i]));
        if (maxRow < height) {
            for (int32_t i = 0; i < count; ++i)
                op(rows[static_cast<int32_t>(samples[i])][x + i]);
            return;
        }
    }
    // Only the samples of in-page columns can touch the page.
    const int64_t i0 = std::max<int64_t>(0, -first);
    const int64_t i1 = std::min<int64_t>(count - 1, int64_t{rows.width()} - 1 - first);
    for (int64_t i = i0; i <= i1; ++i) {
        const uint32_t row = static_cast<uint32_t>(samples[i]);
        if (row < height)
            op(rows[static_cast<int32_t>(row)][x + i]);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Single pixels.

// PutPixel and GetPixel are defined inline in raster.h.

void IncPixel(const RowTable& rows, int32_t x, int32_t y)
{
    if (rows.contains(x, y))
        addTo(rows[y][x], 1);
}

void DecPixel(const RowTable& rows, int32_t x, int32_t y)
{
    if (rows.contains(x, y)) {
        Byte& p = rows[y][x];
        p = subSat(p, 1);
    }
}

void AddPixel(const RowTable& rows, int32_t x, int32_t y, int32_t v)
{
    if (rows.contains(x, y))
        addTo(rows[y][x], low8(v));
}

void SubPixel(const RowTable& rows, int32_t x, int32_t y, int32_t v)
{
    if (rows.contains(x, y)) {
        Byte& p = rows[y][x];
        p = subSat(p, low8(v));
    }
}

void XorPixel(const RowTable& rows, int32_t x, int32_t y, int32_t mask)
{
    if (rows.contains(x, y))
        rows[y][x] ^= low8(mask);
}

void NegPixel(const RowTable& rows, int32_t x, int32_t y)
{
    if (rows.contains(x, y)) {
        Byte& p = rows[y][x];
        p = static_cast<Byte>(0u - p);
    }
}

void MapPixel(const RowTable& rows, int32_t x, int32_t y, const uint8_t* table)
{
    if (rows.contains(x, y)) {
        Byte& p = rows[y][x];
        p = table[p];
    }
}

void HalvePixel(const RowTable& rows, int32_t x, int32_t y, int32_t floor)
{
    if (rows.contains(x, y)) {
        Byte& p = rows[y][x];
        p = std::max(static_cast<Byte>(p >> 1), low8(floor));
    }
}

void DoublePixel(const RowTable& rows, int32_t x, int32_t y, int32_t cap)
{
    if (rows.contains(x, y)) {
        Byte& p = rows[y][x];
        const Byte twice = static_cast<Byte>(p + p);
        // A carry out of the doubling means 2p > 255, above any cap.
        p = (twice < p) ? low8(cap) : std::min(twice, low8(cap));
    }
}

// ---------------------------------------------------------------------------
// Fixed shapes.

void PutBlock2x2(const RowTable& rows, int32_t x, int32_t y, int32_t code)
{
    const Byte c = low8(code);
    drawShape<kBlock2x2>(rows, x, y, setTo(c), [c](Byte* p, ptrdiff_t pitch) {
        const uint16_t c2 = image2(c);
        store2(p, c2);
        store2(p + pitch, c2);
    });
}

void PutPlus(const RowTable& rows, int32_t x, int32_t y, int32_t code)
{
    const Byte c = low8(code);
    drawShape<kPlus>(rows, x, y, setTo(c), [c](Byte* p, ptrdiff_t pitch) {
        p[-pitch] = c;
        store2(p - 1, image2(c));
        p[1] = c;
        p[pitch] = c;
    });
}

void PutBlock3x3(const RowTable& rows, int32_t x, int32_t y, int32_t code)
{
    const Byte c = low8(code);
    drawShape<kBlock3x3>(rows, x, y, setTo(c), [c](Byte* centre, ptrdiff_t pitch) {
        const uint16_t c2 = image2(c);
        Byte* p = centre - pitch - 1;
        store2(p, c2);
        p[2] = c;
        store2(p + pitch, c2);
        p[pitch + 2] = c;
        store2(p + 2 * pitch, c2);
        p[2 * pitch + 2] = c;
    });
}

void PutBlock4x4(const RowTable& rows, int32_t x, int32_t y, int32_t code)
{
    const Byte c = low8(code);
    drawShape<kBlock4x4>(rows, x, y, setTo(c), [c](Byte* p, ptrdiff_t pitch) {
        const uint32_t c4 = image4(c);
        store4(p, c4);
        store4(p + pitch, c4);
        store4(p + 2 * pitch, c4);
        store4(p + 3 * pitch, c4);
    });
}

void PutRound4x4(const RowTable& rows, int32_t x, int32_t y, int32_t code)
{
    const Byte c = low8(code);
    drawShape<kRound4x4>(rows, x, y, setTo(c), [c](Byte* p, ptrdiff_t pitch) {
        const uint32_t c4 = image4(c);
        const uint16_t c2 = static_cast<uint16_t>(c4);
        store2(p + 1, c2);
        store4(p + pitch, c4);
        store4(p + 2 * pitch, c4);
        store2(p + 3 * pitch + 1, c2);
    });
}

void PutRound5x5(const RowTable& rows, int32_t x, int32_t y, int32_t code)
{
    const Byte c = low8(code);
    drawShape<kRound5x5>(rows, x, y, setTo(c), [c](Byte* p, ptrdiff_t pitch) {
        const uint32_t c4 = image4(c);
        const uint16_t c2 = static_cast<uint16_t>(c4);
        store2(p + 1, c2);
        p[3] = c;
        for (int k = 1; k <= 3; ++k) {
            Byte* r = p + k * pitch;
            store4(r, c4);
            r[4] = c;
        }
        Byte* top = p + 4 * pitch;
        store2(top + 1, c2);
        top[3] = c;
    });
}

void PutBlock6x6(const RowTable& rows, int32_t x, int32_t y, int32_t code)
{
    const Byte c = low8(code);
    drawShape<kBlock6x6>(rows, x, y, setTo(c), [c](Byte* p, ptrdiff_t pitch) {
        const uint32_t c4 = image4(c);
        const uint16_t c2 = static_cast<uint16_t>(c4);
        for (int k = 0; k < 6; ++k) {
            Byte* r = p + k * pitch;
            store4(r, c4);
            store2(r + 4, c2);
        }
    });
}

void PutRound6x6(const RowTable& rows, int32_t x, int32_t y, int32_t code)
{
    const Byte c = low8(code);
    drawShape<kRound6x6>(rows, x, y, setTo(c), [c](Byte* p, ptrdiff_t pitch) {
        const uint32_t c4 = image4(c);
        const uint16_t c2 = static_cast<uint16_t>(c4);
        store2(p + 2, c2);
        store4(p + pitch + 1, c4);
        store4(p + 2 * pitch, c4);
        store2(p + 2 * pitch + 4, c2);
        store4(p + 3 * pitch, c4);
        store2(p + 3 * pitch + 4, c2);
        store4(p + 4 * pitch + 1, c4);
        store2(p + 5 * pitch + 2, c2);
    });
}

void AddBlock2x2(const RowTable& rows, int32_t x, int32_t y, int32_t v)
{
    const Byte val = low8(v);
    drawShape<kBlock2x2>(rows, x, y, addBy(val), [val](Byte* p, ptrdiff_t pitch) {
        addTo(p[0], val);
        addTo(p[1], val);
        addTo(p[pitch], val);
        addTo(p[pitch + 1], val);
    });
}

void AddPlus(const RowTable& rows, int32_t x, int32_t y, int32_t v)
{
    const Byte val = low8(v);
    drawShape<kPlus>(rows, x, y, addBy(val), [val](Byte* p, ptrdiff_t pitch) {
        addTo(p[-pitch], val);
        addTo(p[-1], val);
        addTo(p[0], val);
        addTo(p[1], val);
        addTo(p[pitch], val);
    });
}

void AddGlow3x3(const RowTable& rows, int32_t x, int32_t y, int32_t v)
{
    // The quarter is half of the half, each halving dropping its remainder.
    const Byte full = low8(v);
    const Byte half = static_cast<Byte>(full >> 1);
    const Byte quarter = static_cast<Byte>(half >> 1);
    // By its place in the block: the centre (1, 0) gets the whole value, its
    // edge neighbours (same row or same column) the half, the corners the quarter.
    const auto share = [=](Byte& p, int dx, int dy) {
        addTo(p, dx == 1 && dy == 0 ? full : (dx == 1 || dy == 0) ? half : quarter);
    };
    drawShape<kGlow3x3>(rows, x, y, share, [=](Byte* p, ptrdiff_t pitch) {
        Byte* below = p - pitch;
        Byte* mid = p;
        Byte* above = p + pitch;
        addTo(below[0], quarter);
        addTo(below[1], half);
        addTo(below[2], quarter);
        addTo(mid[0], half);
        addTo(mid[1], full);
        addTo(mid[2], half);
        addTo(above[0], quarter);
        addTo(above[1], half);
        addTo(above[2], quarter);
    });
}

void AddBar4(const RowTable& rows, int32_t x, int32_t y0, int32_t y1, int32_t v)
{
    const Byte val = low8(v);
    const int64_t top = y1;
    const int64_t bottom = std::min(y0, y1);  // a reversed pair leaves row y1 alone
    if (rows.containsBox(x, bottom, int64_t{x} + 3, top)) {
        const int64_t n = top - bottom + 1;
        Byte* p = rows[y1] + x;
        const ptrdiff_t pitch = n > 1 ? pitchOf(rows) : 0;
        for (int64_t k = 0;; ++k) {
            addTo(p[0], val);
            addTo(p[1], val);
            addTo(p[2], val);
            addTo(p[3], val);
            if (k + 1 == n)
                break;
            p -= pitch;
        }
        return;
    }
    // Rows outside the page are skipped wholesale rather than visited, so a
    // bar from INT32_MIN to INT32_MAX costs one page height.
    const int64_t hi = std::min<int64_t>(top, int64_t{rows.height()} - 1);
    const int64_t lo = std::max<int64_t>(bottom, 0);
    const int64_t c0 = std::max<int64_t>(x, 0);
    const int64_t c1 = std::min<int64_t>(int64_t{x} + 3, int64_t{rows.width()} - 1);
    for (int64_t row = hi; row >= lo; --row) {
        Byte* r = rows[static_cast<int32_t>(row)];
        for (int64_t c = c0; c <= c1; ++c)
            addTo(r[c], val);
    }
}

// ---------------------------------------------------------------------------
// Point lists.

void PutTrace(const RowTable& rows, const int32_t* heights, int32_t x, int32_t count,
              int32_t code)
{
    trace(rows, heights, x, count, setTo(low8(code)));
}

void IncTrace(const RowTable& rows, const uint16_t* samples, int32_t x, int32_t count)
{
    trace(rows, samples, x, count, addBy(1));
}

void DecTrace(const RowTable& rows, const uint16_t* samples, int32_t x, int32_t count)
{
    trace(rows, samples, x, count, [](Byte& p) { p = subSat(p, 1); });
}

void AddTrace(const RowTable& rows, const uint16_t* samples, int32_t x, int32_t count,
              int32_t v)
{
    trace(rows, samples, x, count, addBy(low8(v)));
}

void SubTrace(const RowTable& rows, const uint16_t* samples, int32_t x, int32_t count,
              int32_t v)
{
    const Byte val = low8(v);
    trace(rows, samples, x, count, [val](Byte& p) { p = subSat(p, val); });
}

void PutPoints(const RowTable& rows, const PointRec* const* list, int32_t count, int32_t code)
{
    if (count < 1)
        return;
    const Byte c = low8(code);
    if (listInside(rows, list, count)) {
        for (int32_t i = 0; i < count; ++i)
            putAt<false>(rows, list[i]->x, list[i]->y, c);
    } else {
        for (int32_t i = 0; i < count; ++i)
            putAt<true>(rows, list[i]->x, list[i]->y, c);
    }
}

void PutPointsCoded(const RowTable& rows, const CodedPointRec* const* list, int32_t count)
{
    if (count < 1)
        return;
    // Last to first, so that where records share a pixel the earliest one is
    // written last and stays.
    if (listInside(rows, list, count)) {
        for (int32_t i = count - 1; i >= 0; --i)
            putAt<false>(rows, list[i]->x, list[i]->y, low8(list[i]->code));
    } else {
        for (int32_t i = count - 1; i >= 0; --i)
            putAt<true>(rows, list[i]->x, list[i]->y, low8(list[i]->code));
    }
}

void PutPointsPattern(const RowTable& rows, const PointRec* const* list, int32_t count,
                      int32_t code, uint16_t* pattern, uint16_t* phase)
{
    dashedListAny(rows, list, count, code, pattern, phase, false, 0);
}

void PutPointsPatternStep(const RowTable& rows, const PointRec* const* list, int32_t count,
                          int32_t code, uint16_t* pattern, uint16_t* phase, int32_t step)
{
    dashedListAny(rows, list, count, code, pattern, phase, true, static_cast<uint16_t>(step));
}

int32_t PathLength(const PointRec* const* list, int32_t count)
{
    if (count < 2)
        return 0;
    // Every step counts 1; each diagonal adds sqrt(2) - 1 into a 16-bit
    // fraction that starts at one half, so the carries out of it give the
    // extra length rounded to nearest, a tie rounding up. Unsigned sums: a
    // list long enough to pass INT32_MAX wraps instead of overflowing.
    uint32_t length = static_cast<uint32_t>(count) - 1u;
    uint16_t fraction = 0x8000;
    for (int32_t i = 0; i + 1 < count; ++i) {
        const PointRec* p = list[i];
        if (isDiagonal(p[0], p[1]) && dash::advancePhase(fraction, dash::kDiagonalExtra))
            ++length;
    }
    return static_cast<int32_t>(length);
}
