// The AIS target symbols on a small guarded page: the triangle's place and
// orientation, the heading line and the course/speed vector of an activated
// target, the crossed lost one, clipping at the page and far beyond it, and
// the overlay that puts the page back exactly.
#include "ais_symbols.h"

#include "guarded_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kCode = kAisSymbolCode;

// The pixels of the symbol's code, as (x, y).
std::vector<std::pair<int, int>> drawn(const GuardedPage& page)
{
    std::vector<std::pair<int, int>> out;
    const std::vector<uint8_t> pixels = page.pixels();
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (pixels[static_cast<size_t>(y) * page.width() + x] == kCode)
                out.emplace_back(x, y);
    return out;
}

int32_t at(const GuardedPage& page, int x, int y) { return GetPixel(page.rows(), x, y); }

TEST(AisSymbols, SleepingTrianglePointsAlongHeadingOrCourse)
{
    const struct {
        const char* what;
        std::optional<double> heading, course;
        int apexX, apexY;  // the apex, 4 pixels from the position at (20, 20)
    } cases[] = {
        {"heading north", 0.0, 90.0, 20, 24},
        {"heading east", 90.0, std::nullopt, 24, 20},
        {"no heading: the course, south", std::nullopt, 180.0, 20, 16},
        {"neither: north", std::nullopt, std::nullopt, 20, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GuardedPage page(40, 40);
        DrawAisSymbol(page.rows(), {AisSymbolState::Sleeping, {20, 20}, c.heading, c.course, 12.0}, 1.0);
        EXPECT_EQ(at(page, c.apexX, c.apexY), kCode);
        // Opposite the apex, the base: the position sits halfway between.
        EXPECT_EQ(at(page, 40 - c.apexX, 40 - c.apexY), kCode);
        EXPECT_EQ(at(page, 20, 20), 0);  // hollow
        // No line or vector: everything lies within the triangle's reach.
        for (const auto& [x, y] : drawn(page))
            EXPECT_LE(std::hypot(x - 20, y - 20), 5.0) << x << ", " << y;
        EXPECT_TRUE(page.guardsIntact());
    }
}

TEST(AisSymbols, ActivatedHasHeadingLineAndCourseSpeedVector)
{
    GuardedPage page(60, 60);
    // Heading north, course east at 10 kn, 2 pixels a knot: the vector ends
    // 20 pixels east of the position, the heading line 8 pixels past the apex.
    DrawAisSymbol(page.rows(), {AisSymbolState::Activated, {20, 20}, 0.0, 90.0, 10.0}, 2.0);
    EXPECT_EQ(at(page, 20, 32), kCode);  // the heading line's end
    EXPECT_EQ(at(page, 20, 33), 0);
    EXPECT_EQ(at(page, 40, 20), kCode);  // the vector's end
    EXPECT_EQ(at(page, 41, 20), 0);
    // Dashed: gaps along the vector.
    int on = 0;
    for (int x = 25; x < 40; ++x)
        on += at(page, x, 20) == kCode;
    EXPECT_GT(on, 4);
    EXPECT_LT(on, 15);
    // Without speed or course there is no vector, the heading line stays.
    GuardedPage still(60, 60);
    DrawAisSymbol(still.rows(), {AisSymbolState::Activated, {20, 20}, 0.0, std::nullopt, 10.0}, 2.0);
    EXPECT_EQ(at(still, 20, 32), kCode);
    for (const auto& [x, y] : drawn(still))
        EXPECT_LE(x, 23);
}

TEST(AisSymbols, LostIsCrossedWithoutLineOrVector)
{
    GuardedPage page(40, 40);
    DrawAisSymbol(page.rows(), {AisSymbolState::Lost, {20, 20}, 0.0, 90.0, 10.0}, 2.0);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{15, 15}, {25, 25}, {15, 25}, {25, 15}, {20, 20}})
        EXPECT_EQ(at(page, x, y), kCode) << x << ", " << y;
    for (const auto& [x, y] : drawn(page))
        EXPECT_LE(std::max(std::abs(x - 20), std::abs(y - 20)), 5) << x << ", " << y;
}

TEST(AisSymbols, ClipsAtThePageAndFarBeyondIt)
{
    const struct {
        const char* what;
        PagePoint position;
        double pixelsPerKnot;
    } cases[] = {
        {"on the corner", {0, 0}, 1},
        {"on the far corner", {15, 15}, 1},
        {"just off the page", {-6, 8}, 1},
        {"far off, its vector across the page", {-100000, 8}, 20000},
        {"a billion pixels off", {1e9, -1e9}, 1e12},
        {"not a number", {std::nan(""), 5}, 1},
        {"a vector of infinite length", {8, 8}, INFINITY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GuardedPage page(16, 16);
        DrawAisSymbol(page.rows(), {AisSymbolState::Activated, c.position, 45.0, 90.0, 102.2}, c.pixelsPerKnot);
        EXPECT_TRUE(page.guardsIntact());
    }
    GuardedPage corner(16, 16);
    DrawAisSymbol(corner.rows(), {AisSymbolState::Sleeping, {0, 0}, 45.0, std::nullopt, std::nullopt}, 1);
    EXPECT_GT(drawn(corner).size(), 0u);
}

TEST(AisSymbols, OverlayPutsThePageBackExactly)
{
    GuardedPage page(64, 48);
    std::mt19937 rng(7);
    page.fillRandom(rng);
    const std::vector<uint8_t> before = page.pixels();
    AisOverlay overlay;
    const std::vector<AisSymbol> symbols = {{AisSymbolState::Activated, {10, 10}, 30.0, 40.0, 20.0},
                                            {AisSymbolState::Lost, {60, 40}, std::nullopt, 200.0, 5.0},
                                            {AisSymbolState::Sleeping, {30, 20}, std::nullopt, std::nullopt, {}}};
    overlay.draw(page.rows(), symbols, 1.5);
    EXPECT_TRUE(overlay.drawn());
    EXPECT_NE(page.pixels(), before);
    overlay.restore(page.rows());
    EXPECT_EQ(page.pixels(), before);
    overlay.restore(page.rows());  // a second restore changes nothing
    EXPECT_EQ(page.pixels(), before);
    overlay.draw(page.rows(), {}, 1.5);
    EXPECT_FALSE(overlay.drawn());
    EXPECT_EQ(page.pixels(), before);
}

}  // namespace
