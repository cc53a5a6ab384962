// The rotating beam: its directions, the sector it reveals each tick and the
// trace it leaves along its leading edge.
//
// The sector rules (raster.h) are half-planes, so on one row of pixels each
// of them is a half-line of columns whose end is one exact integer division;
// intersected with the disc's run on that row (an exact integer square root)
// they leave one run, copied whole. Everything is 64-bit: directions are full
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

// On row dy, the columns dx with d = (dx, dy) != (0, 0) at or after u:
// cross(u, d) = ux*dy - uy*dx < 0, or == 0 with dot(u, d) > 0. Where the cross
// product is 0, uy*dx = ux*dy, so uy*dot = ux*ux*dy + uy*uy*dy and the dot
// product has the sign of uy*dy: that decides whether the end column itself,
// when the division is exact, belongs.
Run atOrAfter(int64_t ux, int64_t uy, int64_t dy)
{
    const int64_t n = ux * dy;
    if (uy > 0)  // dx > n / uy, or dx == n / uy above the centre
        return {dy > 0 ? ceilDiv(n, uy) : floorDiv(n, uy) + 1, kNone};
    if (uy < 0)  // dx < -n / |uy|, or equal below the centre
        return {-kNone, dy < 0 ? floorDiv(-n, -uy) : ceilDiv(-n, -uy) - 1};
    // u points east or west: whole rows on its clockwise side, and on the
    // centre's row the ray u itself.
    if (n < 0)
        return kAll;
    if (n > 0)
        return kEmpty;
    return ux > 0 ? Run{1, kNone} : Run{-kNone, -1};
}

// On row dy, the columns dx strictly before v: vx*dy - vy*dx > 0.
Run strictlyBefore(int64_t vx, int64_t vy, int64_t dy)
{
    const int64_t n = vx * dy;
    if (vy > 0)
        return {-kNone, ceilDiv(n, vy) - 1};
    if (vy < 0)
        return {floorDiv(-n, -vy) + 1, kNone};
    return n > 0 ? kAll : kEmpty;
}

// What the sector copy does with one run: a plain copy or the gain gate.
struct PlainCopy {
    void operator()(const uint8_t* from, uint8_t* to, size_t n) const
    {
        std::memmove(to, from, n);  // src and dst may be one page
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

    // The centre, by the north test; it lies in every row's run's gap, so it
    // is copied on its own.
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
    const int64_t rr = int64_t{r} * r;
    for (int64_t dy = yFirst; dy <= yLast; ++dy) {
        const int64_t half = isqrt(rr - dy * dy);
        Run run{-half, half};
        run &= atOrAfter(ux, uy, dy);
        run &= strictlyBefore(vx, vy, dy);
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
    for (int64_t k = 1; k <= n; ++k) {
        int64_t dx, dy;
        offset(k, minorSign * c, dx, dy);
        const int64_t x = x0 + dx, y = y0 + dy;
        if (inPage || rows.containsBox(x, y, x, y))
            rows[static_cast<int32_t>(y)][x] = value;
        e -= p;  // to step k + 1
        if (e < 0) {
            e += q;
            ++c;
        } else if (e >= q) {
            e -= q;
            --c;
        }
    }
}
