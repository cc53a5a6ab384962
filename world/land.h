// Land around a view: the height of the ground, metres above the sea, on a
// square grid of cells over the display page and a border of whole pixels
// around it (where the video reaches past the page's range, with own ship
// off the display's centre). Water (the sea, lakes, ponds) has height 0.
// Page coordinates as the projection's (x east, y north, the radar at
// (kDisplayCentre, kDisplayCentre), the range kDisplayRadius pixels out);
// cell (i, j) covers page x from i / cellsPerPixel - 0.5 - borderPx and y
// from j / cellsPerPixel - 0.5 - borderPx, one cellsPerPixel-th of a pixel a
// side.
//
// Land is filled from the coast's shorelines by the even-odd rule along the
// rows of cells (a cell is land when its centre is), and its height rises
// evenly from 0 at the shore to the coast's height land_ramp_nm in from it,
// by the exact Euclidean distance from the cell's centre to the nearest
// water cell's centre less half a cell. Every land cell is above 0.
#pragma once

#include "projection.h"
#include "shorelines.h"

#include <cstdint>
#include <vector>

struct Scenario;

// Cells per page pixel that a grid may have: 1 .. kMaxLandCellsPerPixel.
constexpr int32_t kMaxLandCellsPerPixel = 8;

class LandGrid {
public:
    // No land at all.
    LandGrid() = default;
    // heights: side x side cells, row by row from the bottom (y), each row
    // from the left (x); side is taken from heights.size(). Throws
    // std::invalid_argument when cellsPerPixel is below 1 or heights.size()
    // is no square or borderPx below 0.
    LandGrid(int32_t cellsPerPixel, std::vector<float> heights, int32_t borderPx = 0);

    bool empty() const { return side_ == 0; }
    int32_t side() const { return side_; }
    int32_t cellsPerPixel() const { return cellsPerPixel_; }
    // Whole pixels the grid reaches past the page's left and bottom edge.
    int32_t borderPx() const { return borderPx_; }
    // The height at page coordinates (x, y): that of the cell holding the
    // point; 0 off the grid.
    float heightAtPage(double x, double y) const
    {
        const double fx = (x + 0.5 + borderPx_) * cellsPerPixel_, fy = (y + 0.5 + borderPx_) * cellsPerPixel_;
        if (!(fx >= 0 && fy >= 0 && fx < side_ && fy < side_))
            return 0;
        return heights_[static_cast<size_t>(static_cast<int32_t>(fy)) * side_ + static_cast<int32_t>(fx)];
    }
    const std::vector<float>& heights() const { return heights_; }

private:
    int32_t cellsPerPixel_ = 1;
    int32_t side_ = 0;
    int32_t borderPx_ = 0;
    std::vector<float> heights_;
};

// The land of the scenario's coast over the page of this view: the grid
// covers page pixels -b .. 2 x kDisplayCentre + b in both axes, b =
// LandBorderPx(reachRadii), so its side is (2 x kDisplayCentre + 1 + 2 b) x
// cellsPerPixel. reachRadii is how far the video reaches from the radar in
// display radii (screen_frame.h): 1 for the page alone, up to 2. The world's coast is read from
// GSHHG at the resolution ResolutionForRange picks for the view's range;
// a GeoJSON map's Polygons are land (holes are water), its lines a strip of
// land one cell wide at the full height; "none" gives an empty grid. Throws
// ScenarioError for a shoreline file that cannot be read (a map's message
// names where the scenario names it), std::invalid_argument for
// cellsPerPixel outside 1 .. kMaxLandCellsPerPixel or reachRadii outside
// 1 .. 2.
LandGrid BuildLandGrid(const Scenario& scenario, const Projection& projection, int32_t cellsPerPixel,
                       double reachRadii = 1);
// The grid's border for a reach: ceil((reachRadii - 1) x kDisplayRadius)
// pixels, so that the square holds every point within the reach of the radar.
int32_t LandBorderPx(double reachRadii);

// The same from shorelines already read: GSHHG bins that reach at least
// LandReachM from the projection's centre, or a GeoJSON map. heightM is the
// land's height (a map's height_m overrides it), rampNm how far in from the
// shore it rises to it.
LandGrid FillGshhgLand(const GshhgBins& bins, const Projection& projection, int32_t cellsPerPixel,
                       double heightM, double rampNm, double reachRadii = 1);
LandGrid FillMapLand(const GeoJsonMap& map, const Projection& projection, int32_t cellsPerPixel,
                     double heightM, double rampNm, double reachRadii = 1);
// How far from the centre the shorelines for such a grid must reach: the
// grid and the margin around it within which water still lowers the land.
double LandReachM(const Projection& projection, int32_t cellsPerPixel, double rampNm, double reachRadii = 1);
