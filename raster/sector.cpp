// The rotating beam: its directions, the sector it reveals each tick and the
// trace it leaves along its leading edge.
//
// The sector rules (raster.h) are half-planes, so on one row of pixels each
// of them is a half-line of columns whose end is an exact integer quotient,
// stepped from row to row by its remainder; intersected with the disc's run
// on that row (an exact integer square root, also stepped) they leave one
// run, copied whole. Everything is 64-bit: directions are full
// int32 vectors, offsets reach 65535, and their products stay below 2^48.
#include "raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int32_t kMaxRadius = 65535;
constexpr int64_t kNone = std::numeric_limits<int64_t>::max() / 4;  // "no bound"

// Quotients rounded down and up; d > 0.
int64_t floorDiv(int64_t n, int64_t d)
{
    const int64_t q = n / d;
    return (n % d != 0 && n < 0) ? q - 1 : q;
}
int64_t ceilDiv(int64_t n, int64_t d)
{
    const int64_t q = n / d;
    return (n % d != 0 && n > 0) ? q + 1 : q;
}

// floor(sqrt(m)) for 0 <= m < 2^33, exactly: the double root is within one of
// it and the two checks settle the last step.
int64_t isqrt(int64_t m)
{
    int64_t s = static_cast<int64_t>(std::sqrt(static_cast<double>(m)));
    while (s * s > m)
        --s;
    while ((s + 1) * (s + 1) <= m)
        ++s;
    return s;
}

// Columns lo .. hi (inclusive); empty when lo > hi.
struct Run {
    int64_t lo, hi;
    Run& operator&=(const Run& o)
    {
        lo = std::max(lo, o.lo);
        hi = std::min(hi, o.hi);
        return *this;
    }
};
constexpr Run kAll{-kNone, kNone};
constexpr Run kEmpty{1, 0};

// floor(a * dy / d) and its remainder for dy, dy + 1, dy + 2, ... (d > 0),
// stepped by the quotient and remainder of a / d: one division per call
// rather than one per row.
class FloorSteps {
public:
    FloorSteps() = default;
    FloorSteps(int64_t a, int64_t d, int64_t dy) : d_(d), stepQ_(floorDiv(a, d)), stepR_(a - stepQ_ * d)
    {
        q_ = floorDiv(a * dy, d);
        r_ = a * dy - q_ * d;
    }
    int64_t floor() const { return q_; }
    int64_t ceil() const { return q_ + (r_ != 0); }
    void next()
    {
        q_ += stepQ_;
        r_ += stepR_;
        if (r_ >= d_) {
            r_ -= d_;
            ++q_;
        }
    }

private:
    int64_t d_ = 1, stepQ_ = 0, stepR_ = 0, q_ = 0, r_ = 0;
};

// One edge of the sector on row after row: the columns dx, with
// d = (dx, dy) != (0, 0), at or after u, or strictly before v.
//
// At or after u: cross(u, d) = ux*dy - uy*dx < 0, or == 0 with dot(u, d) > 0.
// Where the cross product is 0, uy*dx = ux*dy, so uy*dot = ux*ux*dy + uy*uy*dy
// and the dot product has the sign of uy*dy: that decides whether the end
// column itself, when the division is exact, belongs. For uy > 0 that is
// dx >= ux*dy/uy above the centre and dx > ux*dy/uy elsewhere; for uy < 0,
// dx <= -ux*dy/|uy| below the centre and dx < -ux*dy/|uy| elsewhere; for an
// east or west u, the whole rows on its clockwise side and, on the centre's
// row, the ray u itself.
// Strictly before v: vx*dy - vy*dx > 0, so dx < vx*dy/vy for vy > 0,
// dx > -vx*dy/|vy| for vy < 0, and whole rows or none for vy = 0.
class Edge {
public:
    Edge(bool isStart, int64_t x, int64_t y, int64_t dy) : start_(isStart), x_(x), y_(y), dy_(dy)
    {
        if (y > 0)
            steps_ = FloorSteps(x, y, dy);
        else if (y < 0)
            steps_ = FloorSteps(-x, -y, dy);
    }

    Run run() const
    {
        if (y_ > 0) {
            if (start_)
                return {dy_ > 0 ? steps_.ceil() : steps_.floor() + 1, kNone};
            return {-kNone, steps_.ceil() - 1};
        }
        if (y_ < 0) {
            if (start_)
                return {-kNone, dy_ < 0 ? steps_.floor() : steps_.ceil() - 1};
            return {steps_.floor() + 1, kNone};
        }
        const int64_t side = x_ * dy_;
        if (!start_)
            return side > 0 ? kAll : kEmpty;
        if (side != 0)
            return side < 0 ? kAll : kEmpty;
        return x_ > 0 ? Run{1, kNone} : Run{-kNone, -1};
    }

    void next()
    {
        ++dy_;
        steps_.next();
    }

private:
    bool start_;
    int64_t x_, y_, dy_;
    FloorSteps steps_;
};

// What the sector copy does with one run: a plain copy or the gain gate.
struct PlainCopy {
    void operator()(const uint8_t* from, uint8_t* to, size_t n) const
    {
        // Most runs of a tick's thin sector are a few pixels long, where a
        // call costs more than the bytes. src and dst may be one page: then
        // from == to, which both ways handle.
        if (n <= 8) {
            for (size_t i = 0; i < n; ++i)
                to[i] = from[i];
        } else {
            std::memmove(to, from, n);
        }
    }
};
struct GatedCopy {
    uint8_t threshold;  // 1 .. 32
    void operator()(const uint8_t* from, uint8_t* to, size_t n) const
    {
        for (size_t i = 0; i < n; ++i) {
            const uint8_t p = from[i];
            to[i] = (p & 31u) >= threshold ? p : 0;
        }
    }
};

// The operator's controls: a threshold by the squared distance from the
// centre, and the fast time constant's comparison with the pixels inward.
// Runs are placed by their address in the source page: one division per run.
struct ThresholdCopy {
    const RowTable& src;
    int64_t cx, cy;
    const uint8_t* table;
    int64_t last;  // count - 1
    int32_t ftc;   // 0 (off) .. 32

    // The brightness of a source pixel, 0 outside the page.
    int32_t brightness(int64_t x, int64_t y) const
    {
        return src.containsBox(x, y, x, y) ? (src[static_cast<int32_t>(y)][x] & 31) : 0;
    }

    bool passesFtc(int64_t dx, int64_t dy, int32_t b) const
    {
        const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
        int32_t sum = 0;
        for (int k = 1; k <= 3; ++k) {
            int64_t ix = 0, iy = 0;  // at or past the centre: the centre
            if (k < d) {
                ix = dx - std::llround(k * static_cast<double>(dx) / d);
                iy = dy - std::llround(k * static_cast<double>(dy) / d);
            }
            sum += brightness(cx + ix, cy + iy);
        }
        return 3 * b >= sum + 3 * ftc;
    }

    void operator()(const uint8_t* from, uint8_t* to, size_t n) const
    {
        const ptrdiff_t at = from - src[0];
        const int64_t y = at / src.width(), x0 = at % src.width();
        const int64_t dy = y - cy;
        for (size_t i = 0; i < n; ++i) {
            const uint8_t p = from[i];
            const int64_t dx = x0 + static_cast<int64_t>(i) - cx;
            const int64_t d2 = dx * dx + dy * dy;
            const int32_t b = p & 31;
            bool pass = b >= table[std::min(d2, last)];
            if (pass && ftc > 0)
                pass = passesFtc(dx, dy, b);
            to[i] = pass ? p : 0;
        }
    }
};

// The sector's offsets lie within xMin .. xMax, yMin .. yMax. The box is a
// little loose (one pixel past the floating-point extent of the arc's ends)
// and only decides which rows are visited and whether the fast path may run:
// the runs themselves are exact.
struct Box {
    int64_t xMin, xMax, yMin, yMax;
};

Box sectorBox(int64_t r, int64_t ux, int64_t uy, int64_t vx, int64_t vy)
{
    // A compass direction inside the closed sector puts the arc on the disc's
    // edge there; otherwise that side is bounded by the centre and the ends of
    // the arc on u and v.
    const auto inside = [&](int64_t x, int64_t y) {
        return ux * y - uy * x <= 0 && vx * y - vy * x >= 0;
    };
    const double lu = std::hypot(static_cast<double>(ux), static_cast<double>(uy));
    const double lv = std::hypot(static_cast<double>(vx), static_cast<double>(vy));
    const double rd = static_cast<double>(r);
    const double ax = rd * ux / lu, ay = rd * uy / lu, bx = rd * vx / lv, by = rd * vy / lv;
    const auto hiSide = [&](bool axis, double a, double b) {
        return axis ? r : std::min<int64_t>(r, static_cast<int64_t>(std::ceil(std::max({0.0, a, b}))) + 1);
    };
    const auto loSide = [&](bool axis, double a, double b) {
        return axis ? -r : std::max<int64_t>(-r, static_cast<int64_t>(std::floor(std::min({0.0, a, b}))) - 1);
    };
    return {loSide(inside(-1, 0), ax, bx), hiSide(inside(1, 0), ax, bx),
            loSide(inside(0, -1), ay, by), hiSide(inside(0, 1), ay, by)};
}

template <class Op>
void copySector(const RowTable& src, const RowTable& dst, int32_t cx, int32_t cy, int32_t r,
                int32_t ux32, int32_t uy32, int32_t vx32, int32_t vy32, Op op)
{
    const int32_t w = src.width(), h = src.height();
    if (w <= 0 || h <= 0 || w != dst.width() || h != dst.height() || r < 0 || r > kMaxRadius)
        return;
    const int64_t ux = ux32, uy = uy32, vx = vx32, vy = vy32;
    if (ux * vy - uy * vx >= 0)  // zero vectors give 0 too
        return;

    // The centre has no bearing: both edges leave dx = 0 out of its row's
    // run, so it is copied on its own, when the sector holds north.
    if (src.contains(cx, cy) && (ux < 0 || (ux == 0 && uy > 0)) && vx > 0)
        op(src[cy] + cx, dst[cy] + cx, 1);

    const Box box = sectorBox(r, ux, uy, vx, vy);
    const int64_t x0 = cx, y0 = cy;
    // Inside the page every run is copied as it stands; across an edge each
    // run, and the rows, are cut to the page first.
    const bool inPage = src.containsBox(x0 + box.xMin, y0 + box.yMin, x0 + box.xMax, y0 + box.yMax);
    const Run columns = inPage ? kAll : Run{-x0, w - 1 - x0};
    const int64_t yFirst = inPage ? box.yMin : std::max(box.yMin, -y0);
    const int64_t yLast = inPage ? box.yMax : std::min(box.yMax, h - 1 - y0);
    if (yFirst > yLast)
        return;
    const int64_t rr = int64_t{r} * r;
    Edge start(true, ux, uy, yFirst), end(false, vx, vy, yFirst);
    int64_t half = isqrt(rr - yFirst * yFirst);  // the disc's run, followed row by row
    for (int64_t dy = yFirst; dy <= yLast; ++dy, start.next(), end.next()) {
        const int64_t m = rr - dy * dy;
        while ((half + 1) * (half + 1) <= m)
            ++half;
        while (half * half > m)
            --half;
        Run run{-half, half};
        run &= start.run();
        run &= end.run();
        run &= columns;
        if (run.lo > run.hi)
            continue;
        const auto y = static_cast<int32_t>(y0 + dy);
        const int64_t x = x0 + run.lo;
        op(src[y] + x, dst[y] + x, static_cast<size_t>(run.hi - run.lo + 1));
    }
}

}  // namespace

void SectorRay(uint32_t angle, int32_t* x, int32_t* y)
{
    constexpr double kUnit = 1.5707963267948966 / 1073741824.0;  // (pi / 2) / 2^30
    const double a = static_cast<double>(angle & 0x3FFFFFFFu) * kUnit;
    const auto s = static_cast<int32_t>(std::llround(std::ldexp(std::sin(a), 20)));
    const auto c = static_cast<int32_t>(std::llround(std::ldexp(std::cos(a), 20)));
    // Each quarter turn clockwise takes (x, y) to (y, -x).
    switch (angle >> 30) {
    case 0:
        *x = s, *y = c;
        break;
    case 1:
        *x = c, *y = -s;
        break;
    case 2:
        *x = -s, *y = -c;
        break;
    default:
        *x = -c, *y = s;
        break;
    }
}

void CopySector(const RowTable& src, const RowTable& dst, int32_t cx, int32_t cy, int32_t r,
                int32_t ux, int32_t uy, int32_t vx, int32_t vy)
{
    copySector(src, dst, cx, cy, r, ux, uy, vx, vy, PlainCopy{});
}

void CopySectorGated(const RowTable& src, const RowTable& dst, int32_t cx, int32_t cy,
                     int32_t r, int32_t ux, int32_t uy, int32_t vx, int32_t vy,
                     int32_t threshold)
{
    if (threshold <= 0)
        copySector(src, dst, cx, cy, r, ux, uy, vx, vy, PlainCopy{});
    else
        copySector(src, dst, cx, cy, r, ux, uy, vx, vy,
                   GatedCopy{static_cast<uint8_t>(std::min(threshold, 32))});
}

void CopySectorThresholds(const RowTable& src, const RowTable& dst, int32_t cx, int32_t cy,
                          int32_t r, int32_t ux, int32_t uy, int32_t vx, int32_t vy,
                          const uint8_t* thresholds, int32_t count, int32_t ftc)
{
    if (!thresholds || count < 1) {
        copySector(src, dst, cx, cy, r, ux, uy, vx, vy, PlainCopy{});
        return;
    }
    // A placeholder source has no row 0 for the op to place runs by; it
    // copies nothing anyway.
    if (src.width() <= 0 || src.height() <= 0)
        return;
    copySector(src, dst, cx, cy, r, ux, uy, vx, vy,
               ThresholdCopy{src, cx, cy, thresholds, int64_t{count} - 1, std::clamp(ftc, 0, 32)});
}

void DrawTrace(const RowTable& rows, int32_t cx, int32_t cy, int32_t r, int32_t vx32, int32_t vy32,
               int32_t code)
{
    if (rows.width() <= 0 || rows.height() <= 0 || r < 1 || r > kMaxRadius ||
        (vx32 == 0 && vy32 == 0))
        return;
    // In major/minor terms: step k puts the major offset at k * sign(a), where
    // a is v's major component, and the minor offset at the end of the
    // half-line where cross(v, d) <= 0 (the tie lies on the ray itself, where
    // dot(v, d) > 0). Written out per case that end is sign * ceil(k * p / q)
    // with q = |a| > 0 and |p| <= q, so the minor offset moves by at most one
    // per step; e = c * q - k * p in 0 .. q - 1 tracks c = ceil(k * p / q).
    const bool yMajor = std::abs(int64_t{vy32}) >= std::abs(int64_t{vx32});
    const int64_t a = yMajor ? vy32 : vx32, b = yMajor ? vx32 : vy32;
    const int64_t q = std::abs(a);
    const int64_t majorSign = a > 0 ? 1 : -1;
    // y-major: vy > 0 gives dx = ceil(k vx / vy); vy < 0 gives
    // dx = floor(k vx / |vy|) = -ceil(k (-vx) / |vy|). x-major: vx > 0 gives
    // dy = floor(k vy / vx) = -ceil(k (-vy) / vx); vx < 0 gives dy = ceil(k vy / |vx|).
    const int64_t minorSign = (yMajor == (a > 0)) ? 1 : -1;
    const int64_t p = minorSign * b;

    // The number of steps: the offsets grow in size step by step, so the
    // steps inside the disc are 1 .. n. Estimated in floating point, then
    // settled exactly.
    const int64_t rr = int64_t{r} * r;
    const auto minorAt = [&](int64_t k) { return minorSign * ceilDiv(k * p, q); };
    const auto inDisc = [&](int64_t k) {
        const int64_t m = minorAt(k);
        return k * k + m * m <= rr;
    };
    const double slope = static_cast<double>(p) / static_cast<double>(q);
    int64_t n = static_cast<int64_t>(r / std::sqrt(1.0 + slope * slope));
    n = std::clamp<int64_t>(n, 0, r);
    while (n > 0 && !inDisc(n))
        --n;
    while (n < r && inDisc(n + 1))
        ++n;
    if (n == 0)
        return;

    const auto offset = [&](int64_t k, int64_t m, int64_t& dx, int64_t& dy) {
        dx = yMajor ? m : k * majorSign;
        dy = yMajor ? k * majorSign : m;
    };
    int64_t dx1, dy1, dxn, dyn;
    offset(1, minorAt(1), dx1, dy1);
    offset(n, minorAt(n), dxn, dyn);
    const int64_t x0 = cx, y0 = cy;
    // Both offsets change monotonically, so the first and last pixels span
    // the trace's box.
    const bool inPage = rows.containsBox(x0 + std::min(dx1, dxn), y0 + std::min(dy1, dyn),
                                         x0 + std::max(dx1, dxn), y0 + std::max(dy1, dyn));
    const auto value = static_cast<uint8_t>(code);
    int64_t c = ceilDiv(p, q), e = c * q - p;  // step 1
    // To step k + 1: one along the major axis, and the minor offset moves by
    // the sign of the change of c.
    const auto advance = [&]() -> int {
        e -= p;
        if (e < 0) {
            e += q;
            ++c;
            return 1;
        }
        if (e >= q) {
            e -= q;
            --c;
            return -1;
        }
        return 0;
    };
    if (inPage) {
        // Pitch stepping from the first pixel; no test per pixel.
        const ptrdiff_t pitch = rows.width();
        const ptrdiff_t majorStep = yMajor ? majorSign * pitch : majorSign;
        const ptrdiff_t minorStep = minorSign * (yMajor ? 1 : pitch);
        uint8_t* at = rows[static_cast<int32_t>(y0 + dy1)] + (x0 + dx1);
        for (int64_t k = 1;; ++k) {
            *at = value;
            if (k == n)
                break;
            at += majorStep + advance() * minorStep;
        }
        return;
    }
    for (int64_t k = 1; k <= n; ++k, advance()) {
        int64_t dx, dy;
        offset(k, minorSign * c, dx, dy);
        const int64_t x = x0 + dx, y = y0 + dy;
        if (rows.containsBox(x, y, x, y))
            rows[static_cast<int32_t>(y)][x] = value;
    }
}
