// The tracking symbols on a guarded page: each kind tells itself apart from
// the others at the pixels an operator looks at, the vector ends where it is
// sent, and nothing is drawn outside the page however far off a symbol lies.
#include "track_symbols.h"

#include "guarded_page.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint8_t kCode = kSymbolCode;

TEST(TrackSymbols, EachKindIsToldApartAtItsOwnPixels)
{
    // At (20, 20): the circle's rim on the axes, its diagonal points (where
    // the acquiring circle has its gaps), and the centre (where a lost one is
    // crossed).
    struct Case {
        TrackSymbolKind kind;
        bool rim, diagonal, centre;
    } cases[] = {
        {TrackSymbolKind::Acquiring, true, false, false},
        {TrackSymbolKind::Tracking, true, true, false},
        {TrackSymbolKind::Lost, true, true, true},
    };
    for (const Case& c : cases) {
        GuardedPage page(40, 40);
        TrackSymbol symbol;
        symbol.kind = c.kind;
        symbol.at = {20, 20};
        symbol.vectorEnd = {20, 20};
        DrawTrackSymbol(page.rows(), symbol);
        const int r = kTrackSymbolRadius;
        for (auto [x, y] : {std::pair{20 + r, 20}, {20 - r, 20}, {20, 20 + r}, {20, 20 - r}})
            EXPECT_EQ(page.at(x, y) == kCode, c.rim) << int(c.kind) << " " << x << "," << y;
        const bool diagonal = page.at(24, 24) == kCode || page.at(24, 23) == kCode || page.at(23, 24) == kCode;
        EXPECT_EQ(diagonal, c.diagonal) << int(c.kind);
        EXPECT_EQ(page.at(20, 20) == kCode, c.centre) << int(c.kind);
        EXPECT_TRUE(page.guardsIntact());
    }
}

TEST(TrackSymbols, TheVectorPastPositionsAndSelectionLieWhereSent)
{
    GuardedPage page(60, 60);
    const std::vector<PagePoint> past = {{10, 12}, {13, 14}};
    TrackSymbol symbol;
    symbol.at = {30, 30};
    symbol.vectorEnd = {30, 55};
    symbol.selected = true;
    symbol.past = past;
    DrawTrackSymbol(page.rows(), symbol);
    for (int y = 31; y < 55; ++y)
        EXPECT_EQ(page.at(30, y), kCode) << y;
    EXPECT_EQ(page.at(10, 12), kCode);
    EXPECT_EQ(page.at(13, 14), kCode);
    const int s = kTrackSymbolRadius + 3;
    for (auto [x, y] : {std::pair{30 - s, 30 - s}, {30 + s, 30 - s}, {30 - s, 30 + s}, {30 + s, 30 + s}})
        EXPECT_EQ(page.at(x, y), kCode);
    // A lost track shows no vector.
    GuardedPage lost(60, 60);
    symbol.kind = TrackSymbolKind::Lost;
    symbol.selected = false;
    symbol.past = {};
    DrawTrackSymbol(lost.rows(), symbol);
    EXPECT_NE(lost.at(30, 45), kCode);
}

TEST(TrackSymbols, SymbolsAtAndFarBeyondTheEdgesStayOnThePage)
{
    const std::vector<PagePoint> past = {{-1e12, 5}, {5, 1e300}, {39, 39}};
    for (PagePoint at : {PagePoint{0, 0}, {39, 20}, {-3, -3}, {44, 20}, {1e9, -1e9}, {2e6, 5}}) {
        GuardedPage page(40, 40);
        TrackSymbol symbol;
        symbol.at = at;
        symbol.vectorEnd = {at.x + 1e7, at.y - 1e7};
        symbol.selected = true;
        symbol.past = past;
        DrawTrackSymbol(page.rows(), symbol);
        EXPECT_TRUE(page.guardsIntact()) << at.x << "," << at.y;
        EXPECT_EQ(page.at(39, 39), kCode);
    }
}

}  // namespace
