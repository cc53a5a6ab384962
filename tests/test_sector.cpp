#include "raster.h"

#include "guarded_page.h"
#include "random_cases.h"
#include "reference_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// The membership rules written plainly, per pixel, in 128-bit arithmetic.

using Wide = __int128;

struct Vec {
    int64_t x, y;
};

Wide cross(Vec a, Vec b) { return Wide{a.x} * b.y - Wide{a.y} * b.x; }
Wide dot(Vec a, Vec b) { return Wide{a.x} * b.x + Wide{a.y} * b.y; }

bool atOrAfter(Vec u, Vec d) { return cross(u, d) < 0 || (cross(u, d) == 0 && dot(u, d) > 0); }
bool strictlyBefore(Vec v, Vec d) { return cross(v, d) > 0; }

bool inSector(Vec u, Vec v, int64_t r, Vec d)
{
    if (cross(u, v) >= 0 || r < 0 || r > 65535)
        return false;
    if (Wide{d.x} * d.x + Wide{d.y} * d.y > Wide{r} * r)
        return false;
    const Vec probe = (d.x == 0 && d.y == 0) ? Vec{0, 1} : d;  // the centre goes with north
    return atOrAfter(u, probe) && strictlyBefore(v, probe);
}

// What CopySectorGated (threshold > 0) or CopySector (threshold <= 0) should
// leave in the page.
void referenceCopy(ReferenceCanvas& ref, const GuardedPage& src, int64_t cx, int64_t cy,
                   int64_t r, Vec u, Vec v, int32_t threshold)
{
    const std::vector<uint8_t> from = src.pixels();
    for (int64_t y = 0; y < src.height(); ++y)
        for (int64_t x = 0; x < src.width(); ++x)
            if (inSector(u, v, r, {x - cx, y - cy})) {
                const uint8_t p = from[static_cast<size_t>(y * src.width() + x)];
                ref.put(x, y, (p & 31) >= threshold ? p : 0);
            }
}

// Whether offset d is a pixel of the trace along v within radius r: on the
// side of the centre that v's major component points to, and the end of the
// half-line of pixels at or after v along its minor axis, i.e. at or after v
// with a minor neighbour that is not.
bool onTrace(Vec v, int64_t r, Vec d)
{
    if (r < 1 || r > 65535 || (v.x == 0 && v.y == 0))
        return false;
    if (Wide{d.x} * d.x + Wide{d.y} * d.y > Wide{r} * r)
        return false;
    const bool yMajor = std::abs(v.y) >= std::abs(v.x);
    const int64_t major = yMajor ? d.y : d.x, vMajor = yMajor ? v.y : v.x;
    if (major == 0 || (major > 0) != (vMajor > 0))
        return false;
    const Vec e = yMajor ? Vec{1, 0} : Vec{0, 1};
    return atOrAfter(v, d) &&
           !(atOrAfter(v, {d.x + e.x, d.y + e.y}) && atOrAfter(v, {d.x - e.x, d.y - e.y}));
}

Vec ray(uint32_t angle)
{
    int32_t x, y;
    SectorRay(angle, &x, &y);
    return {x, y};
}

// Adds the page into count and clears it; most of the page is 0 at every
// tick, so it is read eight bytes at a time.
void drainInto(GuardedPage& page, std::vector<int32_t>& count)
{
    uint8_t* p = page.block();
    const size_t size = page.size();
    for (size_t i = 0; i < size; i += 8) {
        const size_t n = std::min<size_t>(8, size - i);
        if (n == 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word == 0)
                continue;
        }
        for (size_t j = i; j < i + n; ++j) {
            count[j] += p[j];
            p[j] = 0;
        }
    }
}

void copySector(const GuardedPage& src, const GuardedPage& dst, int32_t cx, int32_t cy,
                int32_t r, Vec u, Vec v)
{
    CopySector(src.rows(), dst.rows(), cx, cy, r, static_cast<int32_t>(u.x),
               static_cast<int32_t>(u.y), static_cast<int32_t>(v.x), static_cast<int32_t>(v.y));
}

// ---------------------------------------------------------------------------

TEST(SectorRay, QuarterTurnsAreExactAndTheQuartersAlike)
{
    struct Case {
        uint32_t angle;
        int64_t x, y;
    };
    const Case exact[] = {
        {0, 0, 1 << 20},          {1u << 30, 1 << 20, 0}, {2u << 30, 0, -(1 << 20)},
        {3u << 30, -(1 << 20), 0}, {1u << 29, 741455, 741455},  // 45 degrees
        {(1u << 29) * 3, 741455, -741455},
    };
    for (const Case& c : exact) {
        const Vec d = ray(c.angle);
        EXPECT_EQ(d.x, c.x) << c.angle;
        EXPECT_EQ(d.y, c.y) << c.angle;
    }

    // Each quarter turn is the previous one turned clockwise, (x, y) -> (y, -x);
    // every ray is 2^20 long to within a unit; and a ray never falls behind
    // an earlier angle's: for angles under half a turn apart the later ray is
    // clockwise of the earlier or points the same way, strictly clockwise
    // from 1024 units on. The partition relies on that.
    std::mt19937 rng(7);
    for (int i = 0; i < 400000; ++i) {
        const uint32_t a = static_cast<uint32_t>(rng());
        const uint32_t step = (static_cast<uint32_t>(rng()) & 0x7FFFFFFFu) >> (rng() % 31);
        const Vec d = ray(a), turned = ray(a + (1u << 30)), later = ray(a + step);
        ASSERT_EQ(turned.x, d.y) << a;
        ASSERT_EQ(turned.y, -d.x) << a;
        ASSERT_NEAR(std::hypot(double(d.x), double(d.y)), 1 << 20, 1.0) << a;
        if (step >= 1024)
            ASSERT_LT(cross(d, later), 0) << a << " + " << step;
        else
            ASSERT_TRUE(cross(d, later) < 0 || (cross(d, later) == 0 && dot(d, later) > 0))
                << a << " + " << step;
    }
}

// The beam over whole turns: with the angle at tick n being
// floor(n * 2^32 * 10 / period) and each tick revealing [ray(n - 1), ray(n)),
// every pixel of the disc is revealed once per turn and nothing else ever.
TEST(CopySector, TicksOfEveryPeriodRevealEachDiscPixelOncePerTurn)
{
    struct Case {
        int64_t periodMs;
        int64_t turns;
    };
    // 2.56 s is 256 ticks a turn; the others leave odd steps, and 2573 ms only
    // comes back to north after ten turns.
    const Case cases[] = {{2560, 1}, {500, 2}, {10000, 1}, {2570, 1}, {730, 1}, {2573, 10}, {30, 3}};
    struct Geometry {
        int32_t size, centre, r;
    };
    // The display's own page, whose disc reaches one column and one row past
    // it, and a page holding the whole disc with a margin that must stay 0.
    const Geometry geometries[] = {{400, 200, 200}, {405, 202, 200}};
    for (const Geometry& g : geometries)
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "period " << c.periodMs << " ms on a " << g.size
                                            << " page");
            GuardedPage echo(g.size, g.size, 1), display(g.size, g.size, 0);
            std::vector<int32_t> count(display.size(), 0);
            const int64_t ticks = c.turns * c.periodMs / 10;
            ASSERT_EQ(ticks * 10, c.turns * c.periodMs);
            const auto angle = [&](int64_t n) {
                return static_cast<uint32_t>((static_cast<unsigned __int128>(n) << 32) * 10 /
                                             static_cast<uint64_t>(c.periodMs));
            };
            for (int64_t n = 1; n <= ticks; ++n) {
                copySector(echo, display, g.centre, g.centre, g.r, ray(angle(n - 1)), ray(angle(n)));
                drainInto(display, count);
            }
            ASSERT_EQ(angle(ticks), 0u);
            size_t wrong = 0;
            std::string first;
            for (int32_t y = 0; y < g.size; ++y)
                for (int32_t x = 0; x < g.size; ++x) {
                    const int64_t dx = x - g.centre, dy = y - g.centre;
                    const int64_t want = dx * dx + dy * dy <= int64_t{g.r} * g.r ? c.turns : 0;
                    const int32_t got = count[static_cast<size_t>(y) * g.size + x];
                    if (got != want && wrong++ == 0)
                        first = std::to_string(dx) + "," + std::to_string(dy) + " revealed " +
                                std::to_string(got) + " times";
                }
            EXPECT_EQ(wrong, 0u) << "first: " << first;
            EXPECT_TRUE(display.guardsIntact());
        }
}

// The same with rays of small integers, whose edges run exactly through
// pixel centres everywhere, and with steps up to nearly half a turn.
TEST(CopySector, SmallIntegerRaysPartitionTheDisc)
{
    std::vector<Vec> rays;
    for (int64_t x = -4; x <= 4; ++x)
        for (int64_t y = -4; y <= 4; ++y)
            if (x != 0 || y != 0)
                rays.push_back({x, y});
    // Clockwise from north; rays of one direction (1,1), (2,2) stay apart and
    // give empty sectors between them.
    const auto bearing = [](Vec d) {
        const double b = std::atan2(double(d.x), double(d.y));
        return b < 0 ? b + 2 * M_PI : b;
    };
    std::stable_sort(rays.begin(), rays.end(),
                     [&](Vec a, Vec b) { return bearing(a) < bearing(b); });
    GuardedPage echo(61, 57, 1), display(61, 57, 0);
    forEachSeed(40, [&](std::mt19937& rng, uint32_t seed) {
        // Seed 0 steps through every ray; the others skip ahead at random,
        // never half a turn or more.
        std::vector<int32_t> count(display.size(), 0);
        const int32_t cx = 30, cy = 27, r = 26;
        size_t at = 0;
        do {
            size_t next = at + 1;
            if (seed != 0)
                while (next < rays.size() && rng() % 3 != 0 &&
                       cross(rays[at], rays[(next + 1) % rays.size()]) < 0)
                    ++next;
            const Vec u = rays[at], v = rays[next % rays.size()];
            copySector(echo, display, cx, cy, r, u, v);
            drainInto(display, count);
            at = next;
        } while (at < rays.size());
        for (int32_t y = 0; y < display.height(); ++y)
            for (int32_t x = 0; x < display.width(); ++x) {
                const int64_t dx = x - cx, dy = y - cy;
                ASSERT_EQ(count[static_cast<size_t>(y) * display.width() + x],
                          dx * dx + dy * dy <= r * r ? 1 : 0)
                    << dx << "," << dy;
            }
        ASSERT_TRUE(display.guardsIntact());
    });
}

// Steps smaller than the rays' rounding (a beam turning once in many hours)
// often give the same ray twice running; the chain of ticks must still
// reveal every pixel once. Seen from 60,000 pixels out, a small page watches
// the sector's edge sweep past.
TEST(CopySector, StepsBelowTheRoundingStillChain)
{
    int repeated = 0;
    forEachSeed(12, [&](std::mt19937& rng) {
        const uint32_t a0 = static_cast<uint32_t>(rng());
        const int32_t range = 60000, r = 60100;
        const double b = (a0 + 225000.0) * (2 * M_PI / 4294967296.0);  // mid-sweep
        const auto cx = static_cast<int32_t>(24 - std::lround(range * std::sin(b)));
        const auto cy = static_cast<int32_t>(24 - std::lround(range * std::cos(b)));
        GuardedPage echo(48, 48, 1), display(48, 48, 0);
        std::vector<int32_t> count(display.size(), 0);
        uint32_t a = a0;
        Vec u = ray(a0);
        for (int i = 0; i < 1500; ++i) {
            a += static_cast<uint32_t>(rng() % 600);
            const Vec v = ray(a);
            repeated += cross(u, v) == 0;
            copySector(echo, display, cx, cy, r, u, v);
            drainInto(display, count);
            u = v;
        }
        const Vec first = ray(a0);
        ASSERT_LT(cross(first, u), 0);
        int64_t revealed = 0;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 48; ++x) {
                const int32_t want = inSector(first, u, r, {x - cx, y - cy}) ? 1 : 0;
                ASSERT_EQ(count[static_cast<size_t>(y) * 48 + x], want) << x << "," << y;
                revealed += want;
            }
        EXPECT_GT(revealed, 200);  // the edge crossed the page
        EXPECT_LT(revealed, 48 * 48 - 200);
    });
    EXPECT_GT(repeated, 0);  // the case this is about did occur
}

// A direction for a random case: beam rays, small integers (exact ties on
// many pixels), axes, and the extremes of int32.
Vec randomDirection(std::mt19937& rng)
{
    const auto pick = [&](int64_t lo, int64_t hi) {
        return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
    };
    switch (rng() % 5) {
    case 0:
    case 1:
        return ray(static_cast<uint32_t>(rng()));
    case 2:
        return {pick(-3, 3), pick(-3, 3)};
    case 3: {
        const int64_t k = pick(-5, 5);
        return rng() & 1 ? Vec{k, 0} : Vec{0, k};
    }
    default: {
        const int64_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
        const int64_t big[] = {lo, lo + 1, hi, hi - 1, 0, 1, -1};
        return {rng() & 1 ? big[rng() % 7] : pick(lo, hi), rng() & 1 ? big[rng() % 7] : pick(lo, hi)};
    }
    }
}

// u, then v clockwise of it (mostly; a few cases are undefined sectors).
void randomSector(std::mt19937& rng, Vec& u, Vec& v)
{
    switch (rng() % 3) {
    case 0: {  // a beam tick, small to nearly half a turn, sometimes too small to move
        const uint32_t a = static_cast<uint32_t>(rng());
        const uint32_t step = static_cast<uint32_t>(rng()) >> (rng() % 32);
        u = ray(a);
        v = ray(a + step);
        break;
    }
    default:
        u = randomDirection(rng);
        v = randomDirection(rng);
        if (cross(u, v) > 0 && rng() % 8 != 0)
            std::swap(u, v);
        break;
    }
}

TEST(CopySector, MatchesTheReferenceInsideAndAcrossThePage)
{
    forEachSeed(6000, [](std::mt19937& rng, uint32_t seed) {
        const auto pick = [&](int64_t lo, int64_t hi) {
            return static_cast<int32_t>(std::uniform_int_distribution<int64_t>(lo, hi)(rng));
        };
        const bool display = seed % 50 == 0;  // now and then the display's own page
        const int32_t w = display ? 400 : pick(1, 70), h = display ? 400 : pick(1, 70);
        GuardedPage src(w, h, 0, rng() % 64), dst(w, h, 0, rng() % 64);
        src.fillRandom(rng);
        dst.fillRandom(rng);
        int32_t r, cx, cy;
        switch (rng() % 8) {
        default:  // around and across every edge
            r = pick(0, 45);
            cx = pick(-r - 3, w + r + 2);
            cy = pick(-r - 3, h + r + 2);
            break;
        case 1:  // wholly inside, where the page allows
            r = pick(0, std::max(0, std::min(w, h) / 2 - 1));
            cx = pick(r, w - 1 - r);
            cy = pick(r, h - 1 - r);
            break;
        case 2:  // a big disc whose edge or centre passes the page
            r = pick(100, 65535);
            cx = pick(-r, w + r);
            cy = pick(-r, h + r);
            break;
        case 3:  // the far ends of the coordinate range, and radii off the limits
            r = rng() & 1 ? pick(-3, 3) : pick(65530, 65540);
            cx = rng() & 1 ? std::numeric_limits<int32_t>::max() - pick(0, 3)
                           : std::numeric_limits<int32_t>::min() + pick(0, 3);
            cy = pick(-5, h + 5);
            if (rng() & 1)
                std::swap(cx, cy);
            break;
        }
        Vec u, v;
        randomSector(rng, u, v);
        const int32_t threshold = rng() % 3 == 0 ? pick(-2, 34) : 0;
        ReferenceCanvas expected(dst);
        referenceCopy(expected, src, cx, cy, r, u, v, threshold);
        const auto i32 = [](int64_t a) { return static_cast<int32_t>(a); };
        if (threshold == 0)
            copySector(src, dst, cx, cy, r, u, v);
        else
            CopySectorGated(src.rows(), dst.rows(), cx, cy, r, i32(u.x), i32(u.y), i32(v.x),
                            i32(v.y), threshold);
        ASSERT_EQ(expected.mismatches(dst), "")
            << w << "x" << h << " page, centre (" << cx << ", " << cy << "), r " << r << ", u ("
            << u.x << ", " << u.y << "), v (" << v.x << ", " << v.y << "), threshold " << threshold;
        ASSERT_TRUE(src.guardsIntact() && dst.guardsIntact());
    });
}

TEST(CopySector, RejectedCallsTouchNothing)
{
    struct Case {
        const char* what;
        int32_t srcW, srcH, dstW, dstH, r;
        Vec u, v;
    };
    const Vec n{0, 1}, e{1, 0}, s{0, -1}, w{-1, 0};
    const Case cases[] = {
        {"copy to a wider page", 40, 40, 41, 40, 10, n, e},
        {"copy to a lower page", 40, 40, 40, 39, 10, n, e},
        {"same size, other shape", 40, 40, 20, 80, 10, n, e},
        {"negative radius", 40, 40, 40, 40, -1, w, e},
        {"radius above the limit", 40, 40, 40, 40, 65536, w, e},
        {"u = v", 40, 40, 40, 40, 10, e, e},
        {"v the same direction as u, longer", 40, 40, 40, 40, 10, {1, 1}, {3, 3}},
        {"exactly half a turn", 40, 40, 40, 40, 10, n, s},
        {"v counter-clockwise of u", 40, 40, 40, 40, 10, e, n},
        {"u zero", 40, 40, 40, 40, 10, {0, 0}, e},
        {"v zero", 40, 40, 40, 40, 10, n, {0, 0}},
        {"placeholder pages", 0, 0, 0, 0, 10, n, e},
    };
    std::mt19937 rng(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GuardedPage src(c.srcW, c.srcH), dst(c.dstW, c.dstH);
        src.fillRandom(rng);
        dst.fillRandom(rng);
        const std::vector<uint8_t> before = dst.pixels();
        copySector(src, dst, 20, 20, c.r, c.u, c.v);
        CopySectorGated(src.rows(), dst.rows(), 20, 20, c.r, int32_t(c.u.x), int32_t(c.u.y),
                        int32_t(c.v.x), int32_t(c.v.y), 9);
        const RowTable placeholder;
        CopySector(placeholder, placeholder, 0, 0, 5, -1, 0, 1, 0);
        EXPECT_EQ(dst.pixels(), before);
        EXPECT_TRUE(src.guardsIntact() && dst.guardsIntact());
    }

    // A page copied onto itself stays as it was.
    GuardedPage page(64, 48);
    page.fillRandom(rng);
    const std::vector<uint8_t> before = page.pixels();
    copySector(page, page, 30, 20, 25, {-1, 2}, {5, -1});
    EXPECT_EQ(page.pixels(), before);
}

// What CopySectorThresholds should leave: the per-pixel threshold by the
// squared distance, and the fast time constant against the three pixels
// inward, written out per pixel.
void referenceThresholds(ReferenceCanvas& ref, const GuardedPage& src, int64_t cx, int64_t cy,
                         int64_t r, Vec u, Vec v, const std::vector<uint8_t>& table, int32_t ftc)
{
    const std::vector<uint8_t> from = src.pixels();
    const auto at = [&](int64_t x, int64_t y) -> int32_t {
        if (x < 0 || y < 0 || x >= src.width() || y >= src.height())
            return 0;
        return from[static_cast<size_t>(y * src.width() + x)] & 31;
    };
    for (int64_t y = 0; y < src.height(); ++y)
        for (int64_t x = 0; x < src.width(); ++x) {
            const Vec d{x - cx, y - cy};
            if (!inSector(u, v, r, d))
                continue;
            const uint8_t p = from[static_cast<size_t>(y * src.width() + x)];
            const int64_t d2 = d.x * d.x + d.y * d.y;
            bool pass = (p & 31) >= table[static_cast<size_t>(std::min<int64_t>(d2, table.size() - 1))];
            if (pass && ftc > 0) {
                const double len = std::sqrt(static_cast<double>(d2));
                int32_t sum = 0;
                for (int k = 1; k <= 3; ++k)
                    sum += k < len ? at(cx + d.x - std::llround(k * double(d.x) / len),
                                        cy + d.y - std::llround(k * double(d.y) / len))
                                   : at(cx, cy);
                pass = 3 * (p & 31) >= sum + 3 * std::min(ftc, 32);
            }
            ref.put(x, y, pass ? p : 0);
        }
}

TEST(CopySectorThresholds, MatchesTheReferenceInsideAndAcrossThePage)
{
    forEachSeed(3000, [](std::mt19937& rng, uint32_t seed) {
        const auto pick = [&](int64_t lo, int64_t hi) {
            return static_cast<int32_t>(std::uniform_int_distribution<int64_t>(lo, hi)(rng));
        };
        const bool display = seed % 50 == 0;
        const int32_t w = display ? 400 : pick(1, 60), h = display ? 400 : pick(1, 60);
        GuardedPage src(w, h, 0, rng() % 64), dst(w, h, 0, rng() % 64);
        src.fillRandom(rng);
        dst.fillRandom(rng);
        int32_t r = pick(0, 45), cx = pick(-r - 3, w + r + 2), cy = pick(-r - 3, h + r + 2);
        if (rng() % 4 == 0) {  // wholly inside
            r = pick(0, std::max(0, std::min(w, h) / 2 - 1));
            cx = pick(r, w - 1 - r);
            cy = pick(r, h - 1 - r);
        }
        Vec u, v;
        randomSector(rng, u, v);
        // Tables shorter and longer than the disc's squared radius, values
        // around the brightness range.
        std::vector<uint8_t> table(static_cast<size_t>(pick(1, 2500)));
        for (uint8_t& t : table)
            t = static_cast<uint8_t>(pick(0, 33));
        const int32_t ftc = rng() % 2 ? 0 : pick(-2, 40);
        ReferenceCanvas expected(dst);
        referenceThresholds(expected, src, cx, cy, r, u, v, table, ftc);
        CopySectorThresholds(src.rows(), dst.rows(), cx, cy, r, int32_t(u.x), int32_t(u.y),
                             int32_t(v.x), int32_t(v.y), table.data(), int32_t(table.size()), ftc);
        ASSERT_EQ(expected.mismatches(dst), "")
            << w << "x" << h << " page, centre (" << cx << ", " << cy << "), r " << r
            << ", table of " << table.size() << ", ftc " << ftc;
        ASSERT_TRUE(src.guardsIntact() && dst.guardsIntact());
    });
}

TEST(CopySectorThresholds, FastTimeConstantKeepsTheLeadingEdgeOfAnExtendedReturn)
{
    // A return five pixels long in range, due east, and a single pixel north.
    // The fast time constant holds each pixel against the mean of the three
    // inward of it: from the fourth pixel of a long return on that mean is
    // the return's own strength, so a margin keeps the first three; the
    // highest margin keeps only the first. The single pixel always stays.
    GuardedPage src(40, 40), dst(40, 40);
    for (int32_t x = 30; x < 35; ++x)
        PutPixel(src.rows(), x, 20, 223);
    PutPixel(src.rows(), 20, 32, 223);
    const std::vector<uint8_t> table(40001, 1);
    const struct {
        int32_t ftc, kept;
    } cases[] = {{0, 5}, {10, 3}, {31, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ftc);
        for (int32_t y = 0; y < 40; ++y)
            HLine(dst.rows(), 0, y, 39, 0);
        // From a little west of north clockwise to a little east of south: the east side.
        CopySectorThresholds(src.rows(), dst.rows(), 20, 20, 19, -1, 1000, 2, -1000, table.data(),
                             40001, c.ftc);
        for (int32_t x = 30; x < 35; ++x)
            EXPECT_EQ(GetPixel(dst.rows(), x, 20), x - 30 < c.kept ? 223u : 0u) << x;
        EXPECT_EQ(GetPixel(dst.rows(), 20, 32), 223u);
    }
    // No table: the plain copy, whatever the fast time constant.
    GuardedPage plain(40, 40);
    CopySectorThresholds(src.rows(), plain.rows(), 20, 20, 19, -1, 1000, 2, -1000, nullptr, 0, 10);
    EXPECT_EQ(GetPixel(plain.rows(), 33, 20), 223u);
}

// ---------------------------------------------------------------------------

TEST(DrawTrace, SmallTracesPixelByPixel)
{
    // v = (1, 2): rows 1 .. 4 at dx = ceil(dy / 2); (3, 5) is outside r = 5.
    // v = (2, -1): columns 1 .. 4 at dy = floor(-dx / 2). v = (0, 1): straight
    // up, the centre left out.
    struct Case {
        Vec v;
        int32_t r;
        std::vector<Vec> pixels;
    };
    const Case cases[] = {
        {{1, 2}, 5, {{1, 1}, {1, 2}, {2, 3}, {2, 4}}},
        {{2, -1}, 4, {{1, -1}, {2, -1}, {3, -2}}},
        {{0, 1}, 3, {{0, 1}, {0, 2}, {0, 3}}},
        {{-3, -3}, 3, {{-1, -1}, {-2, -2}}},
        {{0, 7}, 1, {{0, 1}}},
        {{1, 1}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "v (" << c.v.x << ", " << c.v.y << "), r " << c.r);
        GuardedPage page(16, 16);
        DrawTrace(page.rows(), 8, 8, c.r, int32_t(c.v.x), int32_t(c.v.y), 112 + 256);
        GuardedPage want(16, 16);
        for (const Vec& d : c.pixels)
            want.at(int32_t(8 + d.x), int32_t(8 + d.y)) = 112;
        EXPECT_EQ(page.pixels(), want.pixels());
        EXPECT_TRUE(page.guardsIntact());
    }
}

TEST(DrawTrace, MatchesTheReferenceInsideAndAcrossThePage)
{
    forEachSeed(6000, [](std::mt19937& rng) {
        const auto pick = [&](int64_t lo, int64_t hi) {
            return static_cast<int32_t>(std::uniform_int_distribution<int64_t>(lo, hi)(rng));
        };
        const int32_t w = pick(1, 70), h = pick(1, 70);
        GuardedPage page(w, h, 0, rng() % 64);
        page.fillRandom(rng);
        int32_t r, cx, cy;
        switch (rng() % 6) {
        default:
            r = pick(-2, 60);
            cx = pick(-r - 3, w + r + 2);
            cy = pick(-r - 3, h + r + 2);
            break;
        case 1:
            r = pick(100, 65540);
            cx = pick(-r, w + r);
            cy = pick(-r, h + r);
            break;
        case 2:
            r = pick(1, 65535);
            cx = rng() & 1 ? std::numeric_limits<int32_t>::max() - pick(0, 3)
                           : std::numeric_limits<int32_t>::min() + pick(0, 3);
            cy = pick(-5, h + 5);
            if (rng() & 1)
                std::swap(cx, cy);
            break;
        }
        const Vec v = randomDirection(rng);
        const int32_t code = static_cast<int32_t>(rng());
        ReferenceCanvas expected(page);
        for (int64_t y = 0; y < h; ++y)
            for (int64_t x = 0; x < w; ++x)
                if (onTrace(v, r, {x - cx, y - cy}))
                    expected.put(x, y, code);
        DrawTrace(page.rows(), cx, cy, r, int32_t(v.x), int32_t(v.y), code);
        ASSERT_EQ(expected.mismatches(page), "")
            << w << "x" << h << " page, centre (" << cx << ", " << cy << "), r " << r << ", v ("
            << v.x << ", " << v.y << ")";
        ASSERT_TRUE(page.guardsIntact());
    });
}

// What the beam relies on: a connected line from next to the centre to the
// disc's edge, every pixel at or after v and within a quarter turn of it.
TEST(DrawTrace, IsAConnectedLineOnTheClockwiseSideOfTheRay)
{
    forEachSeed(3000, [](std::mt19937& rng) {
        const int32_t r = static_cast<int32_t>(rng() % 200) + 1;
        const Vec v = rng() % 4 == 0 ? randomDirection(rng) : ray(static_cast<uint32_t>(rng()));
        if (v.x == 0 && v.y == 0)
            return;
        GuardedPage page(403, 403);
        DrawTrace(page.rows(), 201, 201, r, int32_t(v.x), int32_t(v.y), 1);
        std::vector<Vec> pixels;
        for (int32_t y = 201 - r; y <= 201 + r; ++y)
            for (int32_t x = 201 - r; x <= 201 + r; ++x)
                if (page.at(x, y) != 0)
                    pixels.push_back({x - 201, y - 201});
        ASSERT_EQ(static_cast<size_t>(page.count(0)) + pixels.size(), page.size());  // none elsewhere
        // Ordered outward along the major axis.
        const bool yMajor = std::abs(v.y) >= std::abs(v.x);
        const auto major = [&](Vec d) { return std::abs(yMajor ? d.y : d.x); };
        std::sort(pixels.begin(), pixels.end(), [&](Vec a, Vec b) { return major(a) < major(b); });
        if (pixels.empty()) {  // only a diagonal first step can leave a disc of radius 1
            ASSERT_EQ(r, 1);
            ASSERT_NE(v.x, 0);
            ASSERT_NE(v.y, 0);
            return;
        }
        Vec last{0, 0};
        for (const Vec& d : pixels) {
            ASSERT_EQ(major(d), major(last) + 1) << d.x << "," << d.y;
            ASSERT_LE(std::abs(d.x - last.x), 1);
            ASSERT_LE(std::abs(d.y - last.y), 1);
            ASSERT_TRUE(atOrAfter(v, d) && dot(v, d) > 0) << d.x << "," << d.y;
            ASSERT_LE(d.x * d.x + d.y * d.y, int64_t{r} * r);
            last = d;
        }
        // It reaches the edge: the next step would leave the disc (at most a
        // step of one along each axis further).
        const int64_t reach = (std::abs(last.x) + 1) * (std::abs(last.x) + 1) +
                              (std::abs(last.y) + 1) * (std::abs(last.y) + 1);
        ASSERT_GT(reach, int64_t{r} * r);
        ASSERT_TRUE(page.guardsIntact());
    });
}

// Reveal, then trace, tick after tick, as the display does: at any tick the
// page shows the echo everywhere in the disc except trace pixels not yet
// reached by the beam, all of which lie at or after the current ray.
TEST(DrawTrace, TheNextRevealsPaintOverIt)
{
    GuardedPage echo(400, 400), display(400, 400);
    std::mt19937 rng(5);
    for (size_t i = 0; i < echo.size(); ++i) {
        const auto p = static_cast<uint8_t>(rng());
        echo.block()[i] = p == 112 ? 0 : p;
    }
    const auto angle = [](int64_t n) { return static_cast<uint32_t>((n << 32) / 256); };
    const int64_t ticks = 256 + 83;
    for (int64_t n = 1; n <= ticks; ++n) {
        const Vec u = ray(angle(n - 1)), v = ray(angle(n));
        copySector(echo, display, 200, 200, 200, u, v);
        DrawTrace(display.rows(), 200, 200, 200, int32_t(v.x), int32_t(v.y), 112);
    }
    const Vec v = ray(angle(ticks));
    GuardedPage last(400, 400);  // the last trace alone
    DrawTrace(last.rows(), 200, 200, 200, int32_t(v.x), int32_t(v.y), 1);
    size_t traced = 0;
    for (int32_t y = 0; y < 400; ++y)
        for (int32_t x = 0; x < 400; ++x) {
            const Vec d{x - 200, y - 200};
            if (d.x * d.x + d.y * d.y > 200 * 200) {
                ASSERT_EQ(display.at(x, y), 0) << d.x << "," << d.y;
            } else if (display.at(x, y) == 112) {
                ASSERT_TRUE(atOrAfter(v, d)) << d.x << "," << d.y;
                traced += last.at(x, y);
            } else {
                ASSERT_EQ(display.at(x, y), echo.at(x, y)) << d.x << "," << d.y;
            }
        }
    EXPECT_GT(traced, 150u);
    EXPECT_EQ(traced, static_cast<size_t>(last.count(1)));  // the last trace, whole
    EXPECT_TRUE(display.guardsIntact());
}

}  // namespace
