// Private to the circle kernels (and their tests): the midpoint walk shared by
// DrawCircle, DrawThickCircle and CopyThickCircle, the band patterns, and the
// two ways of placing a point (unchecked offsets, or clipped coordinates).
//
// The walk knows nothing about pixels: it hands each axis point and, after
// every step, the eight octant points to a placer. The placer turns a point
// into a position and passes it, with the cells of its pattern, to an op that
// touches the page (plot one pixel, write a band pattern, copy a band pattern).
#pragma once

#include "raster.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace circles_impl {

// Radii beyond this never make a useful figure on a page, and the clipped walk
// of a bigger one would take billions of steps; they draw nothing.
inline constexpr int32_t kMaxRadius = 65535;

// ---------------------------------------------------------------------------
// Band patterns. Each one is a set of cells of the 3 x 3 block around a point:
// bit 3 * j + i is column X - 1 + i of row Y - 1 + j, so bit 0 is the
// lower-left cell, from which the fast path addresses the block, and bit 4 is
// the point itself, which always gets the centre code.

enum Pattern : int {
    kAxisTop,
    kAxisBottom,
    kAxisLeft,
    kAxisRight,
    kDiagonal03,  // points 0 and 3 after a diagonal step
    kDiagonal12,
    kDiagonal47,
    kDiagonal56,
    kStraight0,   // point k after a straight step is kStraight0 + k
    kPatternCount = kStraight0 + 8
};

// Builds a cell set from a 3 x 3 picture, top row first, as one would draw it:
// 'C' the point, 'E' an edge cell, '.' a cell left alone.
consteval uint16_t cells(const char (&top)[4], const char (&middle)[4], const char (&bottom)[4])
{
    const char* picture[3] = {bottom, middle, top};
    uint16_t set = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const char c = picture[j][i];
            const bool centre = i == 1 && j == 1;
            if (c == 'C' ? !centre : c == 'E' ? centre : c != '.')
                throw "a pattern has its C at the point and nowhere else";
            if (c != '.')
                set = static_cast<uint16_t>(set | 1u << (3 * j + i));
        }
    return set;
}

// Why these shapes: an axis point keeps its inner neighbour and the whole outer
// line; after a diagonal step a point keeps its two neighbours along its
// octant's main axis and both corners on the radial diagonal; after a straight
// step only the inner neighbour and the outer corner. Adjacent patterns then
// overlap into a solid band three pixels wide with no gaps at the step seams.
inline constexpr uint16_t kBandCells[kPatternCount] = {
    cells("EEE", ".C.", ".E."),  // axis top    (cx, cy + r)
    cells(".E.", ".C.", "EEE"),  // axis bottom (cx, cy - r)
    cells("E..", "ECE", "E.."),  // axis left   (cx - r, cy)
    cells("..E", "ECE", "..E"),  // axis right  (cx + r, cy)
    cells(".EE", ".C.", "EE."),  // diagonal, points 0 and 3
    cells("EE.", ".C.", ".EE"),  // diagonal, points 1 and 2
    cells("..E", "ECE", "E.."),  // diagonal, points 4 and 7
    cells("E..", "ECE", "..E"),  // diagonal, points 5 and 6
    cells("..E", ".C.", ".E."),  // straight, point 0
    cells(".E.", ".C.", "..E"),  // straight, point 1
    cells("E..", ".C.", ".E."),  // straight, point 2
    cells(".E.", ".C.", "E.."),  // straight, point 3
    cells("...", ".CE", "E.."),  // straight, point 4
    cells("E..", ".CE", "..."),  // straight, point 5
    cells("...", "EC.", "..E"),  // straight, point 6
    cells("..E", "EC.", "..."),  // straight, point 7
};

// The pattern of octant point k (0..7) after a step of the given kind.
constexpr Pattern patternAfterStep(int k, bool diagonal)
{
    constexpr Pattern diagonalPatterns[8] = {kDiagonal03, kDiagonal12, kDiagonal12,
                                             kDiagonal03, kDiagonal47, kDiagonal56,
                                             kDiagonal56, kDiagonal47};
    return diagonal ? diagonalPatterns[k] : static_cast<Pattern>(kStraight0 + k);
}

// Octant point k lies at (cx + kColumnSign[k] * a, cy + kRowSign[k] * b), where
// (a, b) is (x, y) for points 0..3 and (y, x) for points 4..7.
inline constexpr int kColumnSign[8] = {+1, +1, -1, -1, -1, -1, +1, +1};
inline constexpr int kRowSign[8] = {+1, -1, +1, -1, -1, +1, -1, +1};

// Calls f(i, j) for every cell of Cells, unrolled at compile time.
template <uint16_t Cells, class F>
inline void forEachCell(F&& f)
{
    [&]<int... K>(std::integer_sequence<int, K...>) {
        (..., [&] {
            if constexpr ((Cells >> K & 1u) != 0)
                f(K % 3, K / 3);
        }());
    }(std::make_integer_sequence<int, 9>{});
}

// ---------------------------------------------------------------------------
// Ops: what happens at a point. Each op says how far its block reaches below
// and left of the point (kCorner), which cells a pattern covers, whether those
// depend on the kind of step just taken, how to act at an unchecked offset
// from entry 0, and how to act at clipped coordinates.

class Plot {
public:
    static constexpr int kCorner = 0;
    static constexpr bool kStepKindMatters = false;
    static constexpr uint16_t cellsOf(Pattern) { return 1; }  // the point alone

    Plot(const RowTable& rows, int32_t code)
        : rows_(rows), base_(rows[0]), code_(static_cast<uint8_t>(code))
    {
    }

    template <uint16_t Cells>
    void at(int32_t offset) const
    {
        base_[offset] = code_;
    }

    void clipped(uint16_t, int64_t x, int64_t y) const
    {
        if (x >= 0 && x < rows_.width() && y >= 0 && y < rows_.height())
            rows_[static_cast<int32_t>(y)][x] = code_;
    }

    const RowTable& geometry() const { return rows_; }

private:
    const RowTable& rows_;
    uint8_t* base_;
    uint8_t code_;
};

class Band {
public:
    static constexpr int kCorner = 1;
    static constexpr bool kStepKindMatters = true;
    static constexpr uint16_t cellsOf(Pattern p) { return kBandCells[p]; }

    Band(const RowTable& rows, int32_t centreCode, int32_t edgeCode)
        : rows_(rows),
          base_(rows[0]),
          pitch_(rows.width()),
          centre_(static_cast<uint8_t>(centreCode)),
          edge_(static_cast<uint8_t>(edgeCode))
    {
    }

    template <uint16_t Cells>
    void at(int32_t offset) const
    {
        uint8_t* corner = base_ + offset;
        forEachCell<Cells>([&](int i, int j) {
            corner[i + j * pitch_] = (i == 1 && j == 1) ? centre_ : edge_;
        });
    }

    void clipped(uint16_t cells, int64_t x0, int64_t y0) const
    {
        for (int b = 0; b < 9; ++b) {
            const int64_t x = x0 + b % 3;
            const int64_t y = y0 + b / 3;
            if ((cells >> b & 1u) != 0 && x >= 0 && x < rows_.width() && y >= 0 &&
                y < rows_.height())
                rows_[static_cast<int32_t>(y)][x] = (b == 4) ? centre_ : edge_;
        }
    }

    const RowTable& geometry() const { return rows_; }

private:
    const RowTable& rows_;
    uint8_t* base_;
    ptrdiff_t pitch_;
    uint8_t centre_;
    uint8_t edge_;
};

// Copies band cells between two pages of the same extent. Positions come from
// the source's geometry and apply to both pages alike.
class BandCopy {
public:
    static constexpr int kCorner = 1;
    static constexpr bool kStepKindMatters = true;
    static constexpr uint16_t cellsOf(Pattern p) { return kBandCells[p]; }

    BandCopy(const RowTable& src, const RowTable& dst)
        : src_(src), dst_(dst), srcBase_(src[0]), dstBase_(dst[0]), pitch_(src.width())
    {
    }

    template <uint16_t Cells>
    void at(int32_t offset) const
    {
        copyRow<Cells & 7u>(offset);
        copyRow<(Cells >> 3) & 7u>(offset + pitch_);
        copyRow<(Cells >> 6) & 7u>(offset + 2 * pitch_);
    }

    void clipped(uint16_t cells, int64_t x0, int64_t y0) const
    {
        for (int b = 0; b < 9; ++b) {
            const int64_t x = x0 + b % 3;
            const int64_t y = y0 + b / 3;
            if ((cells >> b & 1u) != 0 && x >= 0 && x < src_.width() && y >= 0 &&
                y < src_.height())
                dst_[static_cast<int32_t>(y)][x] = src_[static_cast<int32_t>(y)][x];
        }
    }

    const RowTable& geometry() const { return src_; }

private:
    // One row of a block. Two neighbouring cells move as one 2-byte unit; the
    // value passes through a local so that a page copied onto itself is fine.
    template <unsigned Row>
    void copyRow(ptrdiff_t o) const
    {
        if constexpr ((Row & 3u) == 3u) {
            copy2(o);
            if constexpr ((Row & 4u) != 0)
                copy1(o + 2);
        } else if constexpr ((Row & 6u) == 6u) {
            copy2(o + 1);
        } else {
            if constexpr ((Row & 1u) != 0)
                copy1(o);
            if constexpr ((Row & 2u) != 0)
                copy1(o + 1);
            if constexpr ((Row & 4u) != 0)
                copy1(o + 2);
        }
    }
    void copy1(ptrdiff_t o) const { dstBase_[o] = srcBase_[o]; }
    void copy2(ptrdiff_t o) const
    {
        uint16_t unit;
        std::memcpy(&unit, srcBase_ + o, sizeof unit);
        std::memcpy(dstBase_ + o, &unit, sizeof unit);
    }

    const RowTable& src_;
    const RowTable& dst_;
    uint8_t* srcBase_;
    uint8_t* dstBase_;
    ptrdiff_t pitch_;
};

// ---------------------------------------------------------------------------
// Four 32-bit offset lanes, added with wraparound. SSE2 does one group per
// instruction; the scalar form gives the same bits where SSE2 is missing.

struct ScalarLanes {
    uint32_t v[4];

    static ScalarLanes of(int32_t a, int32_t b, int32_t c, int32_t d)
    {
        return {{static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c),
                 static_cast<uint32_t>(d)}};
    }
    static ScalarLanes all(int32_t mask)
    {
        const auto m = static_cast<uint32_t>(mask);
        return {{m, m, m, m}};
    }
    friend ScalarLanes operator+(const ScalarLanes& p, const ScalarLanes& q)
    {
        return {{p.v[0] + q.v[0], p.v[1] + q.v[1], p.v[2] + q.v[2], p.v[3] + q.v[3]}};
    }
    friend ScalarLanes operator&(const ScalarLanes& p, const ScalarLanes& q)
    {
        return {{p.v[0] & q.v[0], p.v[1] & q.v[1], p.v[2] & q.v[2], p.v[3] & q.v[3]}};
    }
    void store(int32_t* out) const
    {
        for (int k = 0; k < 4; ++k)
            out[k] = static_cast<int32_t>(v[k]);
    }
};

#if defined(__SSE2__)
struct SseLanes {
    __m128i v;

    static SseLanes of(int32_t a, int32_t b, int32_t c, int32_t d)
    {
        return {_mm_setr_epi32(a, b, c, d)};
    }
    static SseLanes all(int32_t mask) { return {_mm_set1_epi32(mask)}; }
    friend SseLanes operator+(const SseLanes& p, const SseLanes& q)
    {
        return {_mm_add_epi32(p.v, q.v)};
    }
    friend SseLanes operator&(const SseLanes& p, const SseLanes& q)
    {
        return {_mm_and_si128(p.v, q.v)};
    }
    void store(int32_t* out) const { _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v); }
};
using DefaultLanes = SseLanes;
#else
using DefaultLanes = ScalarLanes;
#endif

// ---------------------------------------------------------------------------
// Placers.

// The fast path: every point is an offset from entry 0 of its block's corner
// cell. Group A holds points 0..3, whose column distance is x, group B points
// 4..7, whose row distance is x; a step moves them all with one lane addition
// per group, a diagonal step with a second one. Lanes wrap like the 32-bit
// offsets they hold; the bounding-box test keeps every placed one in range.
template <class OpType, class Lanes>
class OffsetPlacer {
public:
    using Op = OpType;
    // top .. right: offsets of the corner cells of the four axis points.
    OffsetPlacer(const Op& op, int32_t pitch, int32_t top, int32_t bottom, int32_t left,
                 int32_t right)
        : op_(op),
          a_(Lanes::of(top, bottom, top, bottom)),
          b_(Lanes::of(left, left, right, right)),
          u_(Lanes::of(1, 1, -1, -1)),
          v_(Lanes::of(-pitch, pitch, -pitch, pitch)),
          axes_{top, bottom, left, right}
    {
    }

    void axes() const
    {
        op_.template at<Op::cellsOf(kAxisTop)>(axes_[0]);
        op_.template at<Op::cellsOf(kAxisBottom)>(axes_[1]);
        op_.template at<Op::cellsOf(kAxisLeft)>(axes_[2]);
        op_.template at<Op::cellsOf(kAxisRight)>(axes_[3]);
    }

    template <bool Diagonal>
    void step(uint32_t, uint32_t)
    {
        if constexpr (Diagonal) {
            a_ = a_ + u_;
            a_ = a_ + v_;
            b_ = b_ + v_;
            b_ = b_ + u_;
        } else {
            a_ = a_ + u_;
            b_ = b_ + v_;
        }
        place<Diagonal>();
    }

    // For an op whose cells do not depend on the kind of step: the diagonal
    // moves are masked in (diagonal is all ones or 0), which spares the walk a
    // branch that the midpoint test makes hard to predict.
    void step(int32_t diagonal, uint32_t, uint32_t)
    {
        const Lanes m = Lanes::all(diagonal);
        a_ = a_ + u_ + (v_ & m);
        b_ = b_ + v_ + (u_ & m);
        place<false>();
    }

private:
    template <bool Diagonal>
    void place() const
    {
        int32_t lanes[8];
        a_.store(lanes);
        b_.store(lanes + 4);
        [&]<int... K>(std::integer_sequence<int, K...>) {
            (..., op_.template at<Op::cellsOf(patternAfterStep(K, Diagonal))>(lanes[K]));
        }(std::make_integer_sequence<int, 8>{});
    }

    // Held by value: the walk's byte stores may alias anything in memory, so
    // the op's base address and codes must live in registers, not behind a
    // reference that every store would force the compiler to reload.
    Op op_;
    Lanes a_, b_;
    const Lanes u_, v_;
    int32_t axes_[4];
};

// The clipped path: the same points, as 64-bit coordinates of the block's
// corner cell, each cell tested against the page by the op.
template <class OpType>
class ClippedPlacer {
public:
    using Op = OpType;
    ClippedPlacer(const Op& op, int32_t cx, int32_t cy, int32_t r)
        : op_(op),
          cx_(int64_t{cx} - Op::kCorner),
          cy_(int64_t{cy} - Op::kCorner),
          r_(r),
          width_(op.geometry().width()),
          height_(op.geometry().height())
    {
    }

    void axes() const
    {
        place(kAxisTop, cx_, cy_ + r_);
        place(kAxisBottom, cx_, cy_ - r_);
        place(kAxisLeft, cx_ - r_, cy_);
        place(kAxisRight, cx_ + r_, cy_);
    }

    template <bool Diagonal>
    void step(uint32_t x, uint32_t y) const
    {
        for (int k = 0; k < 8; ++k) {
            const int64_t a = k < 4 ? x : y;
            const int64_t b = k < 4 ? y : x;
            place(patternAfterStep(k, Diagonal), cx_ + kColumnSign[k] * a, cy_ + kRowSign[k] * b);
        }
    }
    void step(int32_t, uint32_t x, uint32_t y) const { step<false>(x, y); }

private:
    // Most points of a big circle that crosses the page lie far off it; a
    // block wholly outside is passed over without testing its cells.
    void place(Pattern p, int64_t x0, int64_t y0) const
    {
        constexpr int64_t span = 2 * Op::kCorner;
        if (x0 + span >= 0 && x0 < width_ && y0 + span >= 0 && y0 < height_)
            op_.clipped(Op::cellsOf(p), x0, y0);
    }

    Op op_;
    int64_t cx_, cy_, r_;
    int64_t width_, height_;
};

// ---------------------------------------------------------------------------
// The midpoint walk. d is the decision variable of the midpoint test scaled to
// integers: the exact start value 5/4 - r is rounded to 1 - r, which picks the
// same pixels because d only ever changes by integers and is compared with 0.
// With r <= kMaxRadius every quantity stays far inside 32 bits.
//
// Nothing is skipped or merged where octants meet: the diagonals and axes are
// written more than once, and the last step may end at x = y + 1 and repeat
// the points of the step before. With two band codes that order is visible,
// so it is kept exactly.
template <class Placer>
void midpointWalk(int32_t r, Placer placer)
{
    placer.axes();
    uint32_t x = 0;
    uint32_t y = static_cast<uint32_t>(r);
    int32_t d = 1 - r;
    int32_t dE = 3;
    int32_t dSE = 5 - 2 * r;
    do {
        ++x;
        if constexpr (!Placer::Op::kStepKindMatters) {
            const int32_t diagonal = ~(d >> 31);  // all ones when d >= 0
            d += dE + ((dSE - dE) & diagonal);
            dE += 2;
            dSE += 2 + (2 & diagonal);
            y += static_cast<uint32_t>(diagonal);
            placer.step(diagonal, x, y);
        } else if (d < 0) {
            d += dE;
            dE += 2;
            dSE += 2;
            placer.template step<false>(x, y);
        } else {
            d += dSE;
            dE += 2;
            dSE += 4;
            --y;
            placer.template step<true>(x, y);
        }
    } while (x < y);
}

// Runs the walk for op around (cx, cy): unchecked when every cell of the
// figure's bounding box is in the page and every offset fits the 32-bit lanes,
// clipped otherwise. The caller has checked the radius and the page.
template <class Lanes, class Op>
void walkCircle(const Op& op, int32_t cx, int32_t cy, int32_t r)
{
    const RowTable& rows = op.geometry();
    const int64_t k = Op::kCorner;
    const int64_t x0 = int64_t{cx} - r - k, x1 = int64_t{cx} + r + k;
    const int64_t y0 = int64_t{cy} - r - k, y1 = int64_t{cy} + r + k;
    // The lanes hold offsets from entry 0 as 32-bit numbers, so a figure high
    // up on a page of more than 2 GiB must take the clipped path.
    if (rows.containsBox(x0, y0, x1, y1) &&
        y1 * rows.width() + x1 <= std::numeric_limits<int32_t>::max()) {
        const int32_t ox = static_cast<int32_t>(cx - k);  // the corner cell of the
        const int32_t oy = static_cast<int32_t>(cy - k);  // block around the centre
        const uint8_t* row0 = rows[0];
        const auto rowOffset = [&](int32_t y) { return static_cast<int32_t>(rows[y] - row0); };
        const int32_t top = rowOffset(oy + r) + ox;
        const int32_t middle = rowOffset(oy) + ox;
        const int32_t bottom = rowOffset(oy - r) + ox;
        OffsetPlacer<Op, Lanes> placer(op, rows.width(), top, bottom, middle - r, middle + r);
        midpointWalk(r, placer);
    } else {
        ClippedPlacer<Op> placer(op, cx, cy, r);
        midpointWalk(r, placer);
    }
}

inline bool drawable(const RowTable& rows, int32_t r)
{
    return r >= 1 && r <= kMaxRadius && rows.width() > 0 && rows.height() > 0;
}

template <class Lanes>
void drawCircle(const RowTable& rows, int32_t cx, int32_t cy, int32_t r, int32_t code)
{
    if (drawable(rows, r))
        walkCircle<Lanes>(Plot(rows, code), cx, cy, r);
}

template <class Lanes>
void drawThickCircle(const RowTable& rows, int32_t cx, int32_t cy, int32_t r,
                     int32_t centreCode, int32_t edgeCode)
{
    if (drawable(rows, r))
        walkCircle<Lanes>(Band(rows, centreCode, edgeCode), cx, cy, r);
}

template <class Lanes>
void copyThickCircle(const RowTable& src, const RowTable& dst, int32_t cx, int32_t cy,
                     int32_t r)
{
    if (drawable(src, r) && src.width() == dst.width() && src.height() == dst.height())
        walkCircle<Lanes>(BandCopy(src, dst), cx, cy, r);
}

}  // namespace circles_impl
