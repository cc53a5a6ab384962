// The display's projection made cheap for the many shoreline points that a
// page is drawn from: page coordinates interpolated (bilinearly) between the
// exact projections of the nodes of a latitude/longitude grid over the box
// around the page, each node projected only when a point needs it.
//
// Accuracy: the grid's spacing h (radians) is chosen so that h^2 / 8 x R,
// with R the earth's radius, is kGridAimPx pixels. The error of bilinear
// interpolation is at most h^2 / 8 x (|d2f/dlat2| + |d2f/dlon2|), and
// neither second derivative of the azimuthal equidistant projection exceeds
// R / 2 by much within a display's reach, so points are placed within
// kGridErrorPx pixels of the exact projection (checked against it from the
// smallest to the largest range, at the equator and near the poles). Where
// the box would come near a pole, or a point lies outside it, the exact
// projection is used.
#pragma once

#include "projection.h"

#include <cstdint>
#include <vector>

constexpr double kGridAimPx = 0.004;
constexpr double kGridErrorPx = 0.01;

class GridProjection {
public:
    // A grid over the box of points within reachM of the projection's
    // centre.
    GridProjection(const Projection& exact, double reachM);

    PagePoint toPage(GeoPoint point);
    // False where the exact projection is used throughout.
    bool gridded() const { return rows_ > 0; }
    // Nodes projected so far.
    int64_t nodesProjected() const { return nodesProjected_; }

private:
    const PagePoint& node(int32_t row, int32_t column);

    const Projection& exact_;
    double latMin_ = 0, lonMin_ = 0;  // lonMin_ relative to the centre's longitude
    double lon0_ = 0;
    double step_ = 0, lonStep_ = 0;   // degrees
    int32_t rows_ = 0, columns_ = 0;  // nodes
    std::vector<PagePoint> nodes_;    // row by row; x is NaN until projected
    int64_t nodesProjected_ = 0;
};
