// The tracked targets' symbols on the display page, drawn in the symbol class
// (class 5, code 191) through the raster kernels, clipped to the page like
// every kernel. Page coordinates as the projection's (x east, y north).
//
//   acquiring (Q)   a broken circle: four quarter arcs with gaps
//   tracking (T)    a full circle, with the vector from its centre
//   lost (L)        a circle crossed by a diagonal X
//   selected        a square round the circle
//   past positions  a dot each
//   zones, areas    dashed outlines (DrawDashedRing)
//
// The circle's radius is kTrackSymbolRadius pixels; the vector runs from the
// plot's position to where the track will be after the vector time (relative
// or true: the caller works out the end).
#pragma once

#include "projection.h"

#include <cstdint>
#include <span>

class RowTable;

constexpr int32_t kSymbolCode = 191;
constexpr int32_t kTrackSymbolRadius = 5;

enum class TrackSymbolKind { Acquiring, Tracking, Lost };

struct TrackSymbol {
    TrackSymbolKind kind = TrackSymbolKind::Tracking;
    PagePoint at{};
    PagePoint vectorEnd{};  // drawn for a tracking track only
    bool selected = false;
    std::span<const PagePoint> past;
};

void DrawTrackSymbol(const RowTable& page, const TrackSymbol& symbol);

// A guard zone's or an exclusion area's outline: a closed ring of points
// (the last joined back to the first), dashed kDashPixels on and as many
// off along its length, in the symbol class. Edges are clipped to the page
// first, so a ring far off it costs no more than its points.
constexpr int32_t kDashPixels = 4;
void DrawDashedRing(const RowTable& page, std::span<const PagePoint> ring);
