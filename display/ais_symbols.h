// AIS targets on the display page, in IMO's presentation: drawn in the
// symbol class (class 5, code 191) through the raster kernels, clipped to the
// page like every kernel. Page coordinates as the projection's (x east, y
// north, row 0 the bottom row); directions degrees true, clockwise from north.
//
//   sleeping    an isosceles triangle, kAisTriangleLength pixels from base
//               to apex, its apex along the heading (the course over ground
//               when no heading is reported; north when neither is), the
//               reported position halfway along its height
//   activated   the triangle, a heading line from its apex as long again as
//               the triangle, and the course and speed over ground as a
//               dashed vector from the position: speed x vector time long
//   lost        the triangle crossed by two lines, without line or vector
//
// A symbol whose triangle lies wholly off the page draws nothing; a vector
// that runs off it is cut at the page.
#pragma once

#include "projection.h"
#include "raster.h"

#include <cstdint>
#include <optional>
#include <vector>

constexpr int32_t kAisSymbolCode = 5 * 32 + 31;
constexpr double kAisTriangleLength = 8;
constexpr double kAisTriangleBase = 5;

enum class AisSymbolState { Sleeping, Activated, Lost };

struct AisSymbol {
    AisSymbolState state = AisSymbolState::Sleeping;
    PagePoint at{};                  // the reported position
    std::optional<double> heading;   // degrees true
    std::optional<double> course;    // over ground, degrees true
    std::optional<double> speedKn;   // over ground
};

// pixelsPerKnot: the vector's length in page pixels for each knot of speed
// (vector minutes / 60 x pixels per nautical mile).
void DrawAisSymbol(const RowTable& page, const AisSymbol& symbol, double pixelsPerKnot,
                   int32_t code = kAisSymbolCode);

// The symbols drawn over a page for one frame and taken off again before the
// page is worked on: restore puts back exactly what draw covered.
class AisOverlay {
public:
    void draw(const RowTable& page, const std::vector<AisSymbol>& symbols, double pixelsPerKnot);
    void restore(const RowTable& page);
    bool drawn() const { return drawn_; }

private:
    std::vector<uint8_t> under_;  // the page's rows as they were
    bool drawn_ = false;
};
