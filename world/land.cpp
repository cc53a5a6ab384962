// Land heights over the page.
//
// The work grid is the page's grid (with its border) and a margin of cells
// around it, so that water just off the grid still lowers the land near its
// edge. Its cell units: cell (i, j) spans X in [i, i + 1) and Y in [j, j + 1),
// its centre at (i + 0.5, j + 0.5); page x maps to X = (x + 0.5 + border) x
// cellsPerPixel + margin.
//
// Filling is scan conversion: shorelines are projected onto the page as
// straight edges (long ones cut into pieces of at most kMaxEdgeCells so the
// page's edge follows the shoreline), and along each row of cell centres a
// cell is inside when an odd number of edges cross the row before it. An
// edge counts for the row at Y when exactly one of its ends has y <= Y, so
// every crossing counts exactly once however the ends fall.
//
// GSHHG's shorelines come cut at bin edges and are only read near the view,
// so parity cannot start from far away: it starts on the grid's left edge
// (X = 0). One point there gets its level from GSHHG's own corner levels:
// the level at a bin's corner, plus one change of parity for each of the
// bin's shoreline pieces that the straight line (in the bin's units) from
// the corner to the point crosses; land is an odd level. The parity of
// every other row's start follows from the shoreline edges that cross the
// left edge between them. Five such points vote, so that one that happens
// to fall on a shoreline or a bin's edge cannot spoil the view.
#include "land.h"

#include "grid_projection.h"
#include "scenario.h"
#include "shorelines.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Longer edges are cut into pieces: the straight page edge between two
// projected points then stays within a tiny part of a cell of the shoreline.
constexpr double kMaxEdgeCells = 16;
// Up to this reach (cells) the distance transform looks at every column
// within it; beyond, it takes the lower envelope.
constexpr double kShortReach = 48;
// At most this many cells in the work grid (margin included).
constexpr int64_t kMaxWorkCells = int64_t{1} << 24;

struct Edge {
    double x1, y1, x2, y2;
    uint32_t shape;
};

// The work grid's arrays, kept for the thread's next view where they are
// no larger than a view at two cells a pixel needs: a new view then costs
// no fresh pages for them.
struct Scratch {
    std::vector<float> full, strip, distance;
    std::vector<uint8_t> land;
};
constexpr size_t kKeptScratchCells = size_t{1} << 21;

Scratch& scratch()
{
    thread_local Scratch s;
    return s;
}

void release(Scratch& s)
{
    if (s.full.capacity() > kKeptScratchCells || s.distance.capacity() > kKeptScratchCells ||
        s.strip.capacity() > kKeptScratchCells)
        s = Scratch();
}

// The grid being filled.
struct Work {
    int32_t cellsPerPixel = 1;
    int32_t side = 0;    // of the page's grid, its border included
    int32_t border = 0;  // pixels of the page's grid past each edge of the page
    int32_t margin = 0;  // cells each side
    int32_t width = 0;   // side + 2 margin
    double rampCells = 0;
    double cellMetres = 0;

    double toCellX(double pageX) const { return (pageX + 0.5 + border) * cellsPerPixel + margin; }
    PagePoint toCells(PagePoint p) const { return {toCellX(p.x), toCellX(p.y)}; }
    PagePoint toPage(double X, double Y) const
    {
        return {(X - margin) / cellsPerPixel - 0.5 - border, (Y - margin) / cellsPerPixel - 0.5 - border};
    }
};

Work workFor(const Projection& projection, int32_t cellsPerPixel, double rampNm, double reachRadii)
{
    if (cellsPerPixel < 1 || cellsPerPixel > kMaxLandCellsPerPixel)
        throw std::invalid_argument("land grid: cells per pixel must be 1 to " +
                                    std::to_string(kMaxLandCellsPerPixel) + " (got " +
                                    std::to_string(cellsPerPixel) + ")");
    if (!(rampNm >= 0) || !std::isfinite(rampNm))
        throw std::invalid_argument("land grid: the ramp must be a distance of 0 or more");
    Work w;
    w.cellsPerPixel = cellsPerPixel;
    w.border = LandBorderPx(reachRadii);
    w.side = (2 * kDisplayCentre + 1 + 2 * w.border) * cellsPerPixel;
    w.cellMetres = projection.metresPerPixel() / cellsPerPixel;
    w.rampCells = rampNm * kMetresPerNm / w.cellMetres;
    // Water further out than the ramp cannot lower the page's land. The
    // margin is bounded by half the page and by the work grid's size; where
    // the ramp reaches further, land that far from all water shows at least
    // the height of its distance to the grid's edge.
    const int64_t limit = std::max<int64_t>(
        0, (static_cast<int64_t>(std::sqrt(static_cast<double>(kMaxWorkCells))) - w.side) / 2);
    const double wanted = std::ceil(w.rampCells) + 1;
    w.margin = static_cast<int32_t>(std::min<double>({wanted, w.side / 2.0, static_cast<double>(limit)}));
    w.width = w.side + 2 * w.margin;
    return w;
}

// Corners of the work grid are the farthest points from the centre.
double reachOf(const Projection& projection, const Work& w)
{
    const double halfPx = (w.width / 2.0) / w.cellsPerPixel + 1;
    return halfPx * std::sqrt(2.0) * projection.metresPerPixel() * 1.001;
}

// Projects shoreline points and adds the edges between them.
class EdgeMaker {
public:
    EdgeMaker(const Projection& projection, const Work& w)
        : projection_(projection), grid_(projection, reachOf(projection, w)), w_(w)
    {
    }

    PagePoint cells(GeoPoint p) { return w_.toCells(grid_.toPage(p)); }

    // The edge from a (at pa in cells) to b, cut where long near the grid.
    void add(GeoPoint a, PagePoint pa, GeoPoint b, PagePoint pb, uint32_t shape)
    {
        if (!std::isfinite(pa.x) || !std::isfinite(pa.y) || !std::isfinite(pb.x) || !std::isfinite(pb.y))
            return;
        const double length = std::hypot(pb.x - pa.x, pb.y - pa.y);
        const double slack = length / 4 + 1;
        const bool nearGrid = std::max(pa.x, pb.x) >= -slack && std::min(pa.x, pb.x) <= w_.width + slack &&
                              std::max(pa.y, pb.y) >= -slack && std::min(pa.y, pb.y) <= w_.width + slack;
        const int pieces = nearGrid ? static_cast<int>(std::min(std::ceil(length / kMaxEdgeCells), 4096.0)) : 1;
        if (pieces <= 1) {
            edges.push_back({pa.x, pa.y, pb.x, pb.y, shape});
            return;
        }
        // Cut along the straight line in latitude and longitude, the way
        // the shoreline's points are joined.
        double dLon = b.longitude - a.longitude;
        if (dLon > 180)
            dLon -= 360;
        else if (dLon < -180)
            dLon += 360;
        PagePoint from = pa;
        for (int k = 1; k <= pieces; ++k) {
            PagePoint to = pb;
            if (k < pieces) {
                const double t = static_cast<double>(k) / pieces;
                to = cells({a.latitude + t * (b.latitude - a.latitude), a.longitude + t * dLon});
                if (!std::isfinite(to.x) || !std::isfinite(to.y))
                    continue;
            }
            edges.push_back({from.x, from.y, to.x, to.y, shape});
            from = to;
        }
    }

    // A whole line; closed back to its start when asked.
    void addLine(const GeoLine& line, bool close, uint32_t shape)
    {
        if (line.size() < 2)
            return;
        PagePoint previous = cells(line[0]);
        for (size_t k = 1; k < line.size(); ++k) {
            const PagePoint next = cells(line[k]);
            add(line[k - 1], previous, line[k], next, shape);
            previous = next;
        }
        if (close)
            add(line.back(), previous, line.front(), cells(line.front()), shape);
    }

    const Projection& projection_;
    GridProjection grid_;
    const Work& w_;
    std::vector<Edge> edges;
};

// Where edge e crosses the horizontal line at Y (its ends on either side).
double crossingX(const Edge& e, double Y)
{
    return e.x1 + (Y - e.y1) * (e.x2 - e.x1) / (e.y2 - e.y1);
}

// Scan conversion of edges into full (row by row, width x width): a cell is
// set to the largest height among the shapes it is inside of, each shape by
// the even-odd rule. With rowStart, there is one shape whose parity at the
// grid's left edge is rowStart[j], and crossings left of that edge are not
// counted; without it, parity starts at 0 far to the left.
void scanFill(const std::vector<Edge>& edges, const std::vector<float>& shapeHeights, const Work& w,
              const std::vector<uint8_t>* rowStart, std::vector<float>& full)
{
    const int32_t W = w.width;
    // Rows j with y1 <= j + 0.5 < y2 (or the other way): first and last.
    struct Span {
        int32_t first, last;
        uint32_t edge;
    };
    std::vector<Span> spans;
    spans.reserve(edges.size());
    for (uint32_t k = 0; k < edges.size(); ++k) {
        const Edge& e = edges[k];
        const double lo = std::min(e.y1, e.y2), hi = std::max(e.y1, e.y2);
        if (!(lo < hi) || hi < 0 || lo > W)
            continue;
        // A row to spare each way: the rows are checked again below.
        const double first = std::max(std::ceil(lo - 0.5) - 1, 0.0);
        const double last = std::min(std::ceil(hi - 0.5), W - 1.0);
        if (first > last)
            continue;
        spans.push_back({static_cast<int32_t>(first), static_cast<int32_t>(last), k});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.first < b.first; });

    std::vector<uint8_t> parity(shapeHeights.size(), 0);
    std::map<float, int32_t> inside;  // height -> shapes inside of here
    std::vector<Span> active;
    std::vector<std::pair<double, uint32_t>> crossings;
    size_t next = 0;
    for (int32_t j = 0; j < W; ++j) {
        const double Y = j + 0.5;
        active.erase(std::remove_if(active.begin(), active.end(), [&](const Span& s) { return s.last < j; }),
                     active.end());
        while (next < spans.size() && spans[next].first == j)
            active.push_back(spans[next++]);
        crossings.clear();
        for (const Span& s : active) {
            const Edge& e = edges[s.edge];
            // Exactly one end at or below Y: checked again, since the span
            // was worked out in doubles.
            if ((e.y1 <= Y) == (e.y2 <= Y))
                continue;
            const double x = crossingX(e, Y);
            if (rowStart && !(x > 0))
                continue;
            crossings.push_back({x, e.shape});
        }
        std::sort(crossings.begin(), crossings.end());

        std::fill(parity.begin(), parity.end(), 0);
        inside.clear();
        float height = 0;
        const auto toggle = [&](uint32_t shape) {
            const float h = shapeHeights[shape];
            if ((parity[shape] ^= 1) != 0) {
                ++inside[h];
            } else if (auto it = inside.find(h); it != inside.end() && --it->second == 0) {
                inside.erase(it);
            }
            height = inside.empty() ? 0.0f : inside.rbegin()->first;
        };
        if (rowStart && (*rowStart)[j])
            toggle(0);
        float* row = full.data() + static_cast<size_t>(j) * W;
        int32_t i = 0;
        for (const auto& [x, shape] : crossings) {
            // Cells whose centre lies before x keep the height so far.
            const double end = std::ceil(x - 0.5);  // first cell with centre >= x
            const int32_t stop = static_cast<int32_t>(std::clamp(end, 0.0, static_cast<double>(W)));
            if (height > 0)
                for (; i < stop; ++i)
                    row[i] = std::max(row[i], height);
            i = std::max(i, stop);
            toggle(shape);
        }
        if (height > 0)
            for (; i < W; ++i)
                row[i] = std::max(row[i], height);
    }
}

// The cells a segment passes through (in cell units), set to at least h.
void drawStrip(const Edge& e, float h, const Work& w, std::vector<float>& strip)
{
    const double W = w.width;
    // Clipped to the grid first (Liang-Barsky).
    double t0 = 0, t1 = 1;
    const double dx = e.x2 - e.x1, dy = e.y2 - e.y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {e.x1, W - e.x1, e.y1, W - e.y1};
    for (int k = 0; k < 4; ++k) {
        if (p[k] == 0) {
            if (q[k] < 0)
                return;
            continue;
        }
        const double t = q[k] / p[k];
        if (p[k] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1)
        return;
    const double ax = e.x1 + t0 * dx, ay = e.y1 + t0 * dy;
    const double bx = e.x1 + t1 * dx, by = e.y1 + t1 * dy;
    const int32_t last = w.width - 1;
    int32_t i = std::clamp(static_cast<int32_t>(std::floor(ax)), 0, last);
    int32_t j = std::clamp(static_cast<int32_t>(std::floor(ay)), 0, last);
    const int32_t iEnd = std::clamp(static_cast<int32_t>(std::floor(bx)), 0, last);
    const int32_t jEnd = std::clamp(static_cast<int32_t>(std::floor(by)), 0, last);
    const int32_t stepI = bx > ax ? 1 : -1, stepJ = by > ay ? 1 : -1;
    const double sx = bx - ax, sy = by - ay;
    // Parameter along the segment of the next vertical and horizontal cell
    // border, and between borders.
    const double inf = std::numeric_limits<double>::infinity();
    double tMaxX = sx != 0 ? ((stepI > 0 ? i + 1 : i) - ax) / sx : inf;
    double tMaxY = sy != 0 ? ((stepJ > 0 ? j + 1 : j) - ay) / sy : inf;
    const double tDeltaX = sx != 0 ? std::abs(1 / sx) : inf;
    const double tDeltaY = sy != 0 ? std::abs(1 / sy) : inf;
    const int64_t steps = std::abs(iEnd - i) + std::abs(jEnd - j);
    for (int64_t k = 0;; ++k) {
        float& cell = strip[static_cast<size_t>(j) * w.width + i];
        cell = std::max(cell, h);
        if (k >= steps)
            break;
        if (tMaxX < tMaxY) {
            if (i == iEnd)
                break;
            i += stepI;
            tMaxX += tDeltaX;
        } else {
            if (j == jEnd)
                break;
            j += stepJ;
            tMaxY += tDeltaY;
        }
    }
}

// Squared Euclidean distance, in cells, from each cell's centre to the
// nearest water cell's centre, exact below ceil(reach)^2 and at least that
// where it is not: a pass down the columns, then one along the rows, which
// where reach is short takes the least over the columns within it, and
// otherwise Felzenszwalb and Huttenlocher's lower envelope of parabolas.
void squaredDistanceToWater(const std::vector<uint8_t>& land, int32_t W, double reach, std::vector<float>& d)
{
    const float inf = 1e20f;
    d.resize(land.size());
    // Columns: distance to the nearest water cell in the same column, all
    // columns at once, a row at a time (up, then down).
    for (int32_t j = 0; j < W; ++j) {
        const uint8_t* l = land.data() + static_cast<size_t>(j) * W;
        float* row = d.data() + static_cast<size_t>(j) * W;
        const float* below = j > 0 ? row - W : nullptr;
        for (int32_t i = 0; i < W; ++i)
            row[i] = l[i] ? (below ? std::min(below[i] + 1, inf) : inf) : 0.0f;
    }
    for (int32_t j = W - 2; j >= 0; --j) {
        float* row = d.data() + static_cast<size_t>(j) * W;
        const float* above = row + W;
        for (int32_t i = 0; i < W; ++i)
            row[i] = std::min(row[i], above[i] + 1);
    }
    for (float& v : d)
        v = v >= inf ? inf : v * v;
    if (reach <= kShortReach) {
        // Every column within reach, one offset at a time over the whole
        // row (which vectorises); the row is padded with reach^2 both ways.
        const auto R = static_cast<int32_t>(std::ceil(reach));
        const float cap = static_cast<float>(R) * static_cast<float>(R);
        std::vector<float> padded(static_cast<size_t>(W) + 2 * R, cap);
        float* f = padded.data() + R;
        for (int32_t j = 0; j < W; ++j) {
            float* row = d.data() + static_cast<size_t>(j) * W;
            // Only cells from the first to the last above 0 can change, and
            // only those within reach of a cell below reach^2.
            int32_t firstLand = W, lastLand = -1, firstNear = W, lastNear = -1;
            for (int32_t q = 0; q < W; ++q) {
                const float v = row[q] = f[q] = std::min(row[q], cap);
                if (v > 0) {
                    firstLand = std::min(firstLand, q);
                    lastLand = q;
                }
                if (v < cap) {
                    firstNear = std::min(firstNear, q);
                    lastNear = q;
                }
            }
            const int32_t from = std::max(firstLand, firstNear - R), to = std::min(lastLand, lastNear + R);
            for (int32_t k = 1; k < R && from <= to; ++k) {
                const float k2 = static_cast<float>(k) * static_cast<float>(k);
                const float* left = f - k;
                const float* right = f + k;
                for (int32_t q = from; q <= to; ++q)
                    row[q] = std::min(row[q], k2 + std::min(left[q], right[q]));
            }
        }
        return;
    }
    // Rows: the lower envelope of the parabolas (x - q)^2 + f(q).
    std::vector<float> f(W);
    std::vector<int32_t> v(W);
    std::vector<double> z(W + 1);
    for (int32_t j = 0; j < W; ++j) {
        float* row = d.data() + static_cast<size_t>(j) * W;
        std::copy(row, row + W, f.begin());
        int32_t k = -1;
        for (int32_t q = 0; q < W; ++q) {
            if (f[q] >= inf)
                continue;
            double s = 0;
            while (k >= 0) {
                const int32_t p = v[k];
                s = ((f[q] + double(q) * q) - (f[p] + double(p) * p)) / (2.0 * (q - p));
                if (s > z[k])
                    break;
                --k;
            }
            ++k;
            v[k] = q;
            z[k] = k == 0 ? -1e30 : s;
            z[k + 1] = 1e30;
        }
        if (k < 0)
            continue;  // no water reachable along this row's columns
        int32_t m = 0;
        for (int32_t q = 0; q < W; ++q) {
            while (z[m + 1] < q)
                ++m;
            const double dq = q - v[m];
            row[q] = static_cast<float>(dq * dq + f[v[m]]);
        }
    }
}

// The page's heights from the work grid: land (full > 0 or strip > 0)
// rises from the shore over rampCells; strips stand at their full height.
LandGrid finish(const Work& w, const std::vector<float>& full, const std::vector<float>* strip)
{
    const int32_t W = w.width;
    std::vector<uint8_t>& land = scratch().land;
    land.resize(full.size());
    bool any = false;
    for (size_t k = 0; k < full.size(); ++k) {
        land[k] = full[k] > 0 || (strip && (*strip)[k] > 0);
        any = any || land[k];
    }
    std::vector<float> heights(static_cast<size_t>(w.side) * w.side, 0.0f);
    if (!any)
        return LandGrid(w.cellsPerPixel, std::move(heights), w.border);
    // From this squared distance on, land stands at its full height.
    const double reach = w.rampCells + 1.5;
    const float full2 = static_cast<float>((w.rampCells + 0.5) * (w.rampCells + 0.5));
    std::vector<float>& distance2 = scratch().distance;
    if (w.rampCells > 0)
        squaredDistanceToWater(land, W, reach, distance2);
    for (int32_t j = 0; j < w.side; ++j) {
        for (int32_t i = 0; i < w.side; ++i) {
            const size_t at = static_cast<size_t>(j + w.margin) * W + (i + w.margin);
            if (!land[at])
                continue;
            float h = 0;
            if (full[at] > 0) {
                double share = 1;
                if (w.rampCells > 0 && distance2[at] < full2) {
                    const double shore = std::sqrt(static_cast<double>(distance2[at])) - 0.5;
                    share = std::min(1.0, shore / w.rampCells);
                }
                h = static_cast<float>(full[at] * share);
            }
            if (strip)
                h = std::max(h, (*strip)[at]);
            heights[static_cast<size_t>(j) * w.side + i] = std::max(h, std::numeric_limits<float>::min());
        }
    }
    return LandGrid(w.cellsPerPixel, std::move(heights), w.border);
}

float checkedHeight(double heightM)
{
    if (!(heightM > 0 && heightM <= kMaxLandHeightM))
        throw std::invalid_argument("land grid: the land's height must be above 0 and at most 9000 m");
    return static_cast<float>(heightM);
}

// ---- GSHHG: the level of a point from its bin's corners ----

int64_t orient(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

double orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Whether any of the bin's shoreline edges touches the integer point c.
bool touches(const GshhgBin& bin, int64_t cx, int64_t cy)
{
    for (const GshhgSegment& s : bin.segments) {
        for (size_t k = s.first; k + 1 < s.first + s.count; ++k) {
            const int64_t ax = bin.u[k], ay = bin.v[k], bx = bin.u[k + 1], by = bin.v[k + 1];
            if (orient(ax, ay, bx, by, cx, cy) == 0 && cx >= std::min(ax, bx) && cx <= std::max(ax, bx) &&
                cy >= std::min(ay, by) && cy <= std::max(ay, by))
                return true;
        }
    }
    return false;
}

// Land (1) or water (0) at (u, v) inside the bin, in its units; nothing
// where the answer would hang on a point lying on a shoreline.
std::optional<uint8_t> parityInBin(const GshhgBin& bin, double u, double v)
{
    static constexpr int64_t kCorners[4][2] = {{0, 0}, {65535, 0}, {65535, 65535}, {0, 65535}};
    int corner = -1;
    for (int k = 0; k < 4 && corner < 0; ++k)
        if (!touches(bin, kCorners[k][0], kCorners[k][1]))
            corner = k;
    if (corner < 0)
        return std::nullopt;
    const double cx = static_cast<double>(kCorners[corner][0]), cy = static_cast<double>(kCorners[corner][1]);
    unsigned crossings = 0;
    for (const GshhgSegment& s : bin.segments) {
        for (size_t k = s.first; k + 1 < s.first + s.count; ++k) {
            const double ax = bin.u[k], ay = bin.v[k], bx = bin.u[k + 1], by = bin.v[k + 1];
            // Ends on the path's line count as on its left: each crossing of
            // the line is counted once.
            const bool leftA = orient(cx, cy, u, v, ax, ay) >= 0;
            const bool leftB = orient(cx, cy, u, v, bx, by) >= 0;
            if (leftA == leftB)
                continue;
            const double oc = orient(ax, ay, bx, by, cx, cy), oq = orient(ax, ay, bx, by, u, v);
            if (oq == 0 || oc == 0)
                return std::nullopt;
            if ((oc > 0) != (oq > 0))
                ++crossings;
        }
    }
    return static_cast<uint8_t>((bin.cornerLevels[corner] + crossings) & 1);
}

std::optional<uint8_t> parityAt(const GshhgBins& bins, GeoPoint p)
{
    const double size = bins.binDegrees;
    if (!(size > 0) || !std::isfinite(p.latitude) || !std::isfinite(p.longitude))
        return std::nullopt;
    double lon = std::fmod(p.longitude, 360.0);
    if (lon < 0)
        lon += 360;
    const int32_t rows = static_cast<int32_t>(std::lround(180 / size));
    const int32_t columns = static_cast<int32_t>(std::lround(360 / size));
    const int32_t row = std::clamp(static_cast<int32_t>(std::floor((90 - p.latitude) / size)), 0, rows - 1);
    const int32_t column = std::clamp(static_cast<int32_t>(std::floor(lon / size)), 0, columns - 1);
    for (const GshhgBin& bin : bins.bins) {
        if (bin.row != row || bin.column != column)
            continue;
        const double unit = size / 65535;
        const double u = (lon - column * size) / unit;
        const double v = (p.latitude - (90 - (row + 1) * size)) / unit;
        return parityInBin(bin, std::clamp(u, 0.0, 65535.0), std::clamp(v, 0.0, 65535.0));
    }
    return std::nullopt;
}

}  // namespace

LandGrid::LandGrid(int32_t cellsPerPixel, std::vector<float> heights, int32_t borderPx)
    : cellsPerPixel_(cellsPerPixel), borderPx_(borderPx), heights_(std::move(heights))
{
    if (cellsPerPixel < 1)
        throw std::invalid_argument("land grid: cells per pixel must be 1 or more");
    if (borderPx < 0)
        throw std::invalid_argument("land grid: the border must be 0 pixels or more");
    const auto side = static_cast<int64_t>(std::llround(std::sqrt(static_cast<double>(heights_.size()))));
    if (side * side != static_cast<int64_t>(heights_.size()) || side > std::numeric_limits<int32_t>::max())
        throw std::invalid_argument("land grid: the heights do not make a square");
    side_ = static_cast<int32_t>(side);
}

int32_t LandBorderPx(double reachRadii)
{
    if (!(reachRadii >= 1 && reachRadii <= 2))
        throw std::invalid_argument("land grid: the reach must be 1 to 2 display radii");
    return static_cast<int32_t>(std::ceil((reachRadii - 1) * kDisplayRadius - 1e-9));
}

double LandReachM(const Projection& projection, int32_t cellsPerPixel, double rampNm, double reachRadii)
{
    return reachOf(projection, workFor(projection, cellsPerPixel, rampNm, reachRadii));
}

LandGrid FillGshhgLand(const GshhgBins& bins, const Projection& projection, int32_t cellsPerPixel,
                       double heightM, double rampNm, double reachRadii)
{
    const Work w = workFor(projection, cellsPerPixel, rampNm, reachRadii);
    const float height = checkedHeight(heightM);
    EdgeMaker maker(projection, w);

    // Only edges near the grid are projected: one whose ends both lie past
    // the same side of a latitude/longitude box around the grid (with room
    // to spare) keeps clear of the grid.
    const GeoPoint centre = projection.centre();
    const GeoBox box = BoxAround(centre, reachOf(projection, w));
    const bool cullLongitude = !box.allLongitudes && std::max(std::abs(box.north), std::abs(box.south)) < 80;
    const double east = box.east - centre.longitude, west = box.west - centre.longitude;
    const auto outside = [&](GeoPoint p) {
        int code = (p.latitude > box.north ? 1 : 0) | (p.latitude < box.south ? 2 : 0);
        if (cullLongitude) {
            double d = std::fmod(p.longitude - centre.longitude, 360.0);
            if (d >= 180)
                d -= 360;
            else if (d < -180)
                d += 360;
            code |= (d > east ? 4 : 0) | (d < west ? 8 : 0);
        }
        return code;
    };

    const double size = bins.binDegrees;
    const double unit = size / 65535;
    std::vector<GeoPoint> geo;
    std::vector<int> codes;
    std::vector<PagePoint> page;
    const PagePoint unknown{std::numeric_limits<double>::quiet_NaN(), 0};
    for (const GshhgBin& bin : bins.bins) {
        // From whole units, so that a point on the edge two bins share is
        // the same number in both.
        const int64_t top = (int64_t{bin.row} + 1) * 65535;
        const int64_t left = int64_t{bin.column} * 65535;
        const double wrap = bin.column * size >= 180 ? 360 : 0;
        for (const GshhgSegment& s : bin.segments) {
            if (s.count < 2 || s.first > bin.u.size() || s.count > bin.u.size() - s.first)
                continue;
            geo.resize(s.count);
            codes.resize(s.count);
            page.assign(s.count, unknown);
            for (size_t k = 0; k < s.count; ++k) {
                geo[k] = {90 - static_cast<double>(top - bin.v[s.first + k]) * unit,
                          static_cast<double>(left + bin.u[s.first + k]) * unit - wrap};
                codes[k] = outside(geo[k]);
            }
            for (size_t k = 0; k + 1 < s.count; ++k) {
                if ((codes[k] & codes[k + 1]) != 0)
                    continue;
                if (std::isnan(page[k].x))
                    page[k] = maker.cells(geo[k]);
                if (std::isnan(page[k + 1].x))
                    page[k + 1] = maker.cells(geo[k + 1]);
                maker.add(geo[k], page[k], geo[k + 1], page[k + 1], 0);
            }
        }
    }

    // Parity along the grid's left edge (X = 0): where edges cross it.
    std::vector<double> leftCrossings;
    for (const Edge& e : maker.edges)
        if ((e.x1 <= 0) != (e.x2 <= 0))
            leftCrossings.push_back(e.y1 + (0 - e.x1) * (e.y2 - e.y1) / (e.x2 - e.x1));
    std::sort(leftCrossings.begin(), leftCrossings.end());
    const auto crossedBelow = [&](double Y) {
        return static_cast<uint8_t>(
            (std::upper_bound(leftCrossings.begin(), leftCrossings.end(), Y) - leftCrossings.begin()) & 1);
    };
    int votes[2] = {0, 0};
    for (int k = 0; k < 5; ++k) {
        // Rows spread over the grid, off its cell centres.
        const double Y = (w.width * (0.1 + 0.2 * k)) + 0.25;
        const PagePoint p = w.toPage(0, Y);
        if (const auto parity = parityAt(bins, projection.toGeo(p)))
            ++votes[*parity ^ crossedBelow(Y)];
    }
    const uint8_t base = votes[1] > votes[0] ? 1 : 0;
    std::vector<uint8_t> rowStart(w.width);
    for (int32_t j = 0; j < w.width; ++j)
        rowStart[j] = base ^ crossedBelow(j + 0.5);

    std::vector<float>& full = scratch().full;
    full.assign(static_cast<size_t>(w.width) * w.width, 0.0f);
    scanFill(maker.edges, {height}, w, &rowStart, full);
    LandGrid grid = finish(w, full, nullptr);
    release(scratch());
    return grid;
}

LandGrid FillMapLand(const GeoJsonMap& map, const Projection& projection, int32_t cellsPerPixel,
                     double heightM, double rampNm, double reachRadii)
{
    const Work w = workFor(projection, cellsPerPixel, rampNm, reachRadii);
    const float fallback = checkedHeight(heightM);
    EdgeMaker areas(projection, w), lines(projection, w);
    std::vector<float> areaHeights;
    std::vector<float> lineHeights;
    for (const MapShape& shape : map.shapes) {
        const float h = shape.heightM > 0 && shape.heightM <= kMaxLandHeightM ? static_cast<float>(shape.heightM)
                                                                             : fallback;
        if (shape.firstLine > map.lines.size() || shape.lineCount > map.lines.size() - shape.firstLine)
            continue;
        if (shape.area) {
            const auto id = static_cast<uint32_t>(areaHeights.size());
            areaHeights.push_back(h);
            for (size_t k = 0; k < shape.lineCount; ++k)
                areas.addLine(map.lines[shape.firstLine + k], true, id);
        } else {
            const auto id = static_cast<uint32_t>(lineHeights.size());
            lineHeights.push_back(h);
            for (size_t k = 0; k < shape.lineCount; ++k)
                lines.addLine(map.lines[shape.firstLine + k], false, id);
        }
    }
    std::vector<float>& full = scratch().full;
    full.assign(static_cast<size_t>(w.width) * w.width, 0.0f);
    if (!areas.edges.empty())
        scanFill(areas.edges, areaHeights, w, nullptr, full);
    std::vector<float>& strip = scratch().strip;
    if (!lines.edges.empty()) {
        strip.assign(full.size(), 0.0f);
        for (const Edge& e : lines.edges)
            drawStrip(e, lineHeights[e.shape], w, strip);
    }
    LandGrid grid = finish(w, full, lines.edges.empty() ? nullptr : &strip);
    release(scratch());
    return grid;
}

namespace {

// The bins are read this much wider than a view needs, so that the views
// own ship's way brings (a new one every pixel it moves) find theirs read.
constexpr double kBinsReadAhead = 1.25;

// GSHHG's bins that reach within reachM of centre: those read last when
// their disc holds this one (the fill takes what reaches its grid of any
// wider read, so it makes the same land), else read anew.
std::shared_ptr<const GshhgBins> gshhgBinsAround(ShorelineResolution resolution, GeoPoint centre, double reachM)
{
    static std::mutex mutex;
    static struct {
        ShorelineResolution resolution{};
        GeoPoint centre{};
        double reachM = -1;
        std::shared_ptr<const GshhgBins> bins;
    } last;
    const std::lock_guard<std::mutex> lock(mutex);
    if (last.bins && last.resolution == resolution) {
        double apartM = 0;
        GeographicLib::Geodesic::WGS84().Inverse(last.centre.latitude, last.centre.longitude, centre.latitude,
                                                 centre.longitude, apartM);
        if (apartM + reachM <= last.reachM)
            return last.bins;
    }
    const double readM = reachM * kBinsReadAhead;
    last.bins = std::make_shared<const GshhgBins>(ReadGshhgBins(kGshhgFolder, resolution, centre, readM));
    last.resolution = resolution;
    last.centre = centre;
    last.reachM = readM;
    return last.bins;
}

}  // namespace

LandGrid BuildLandGrid(const Scenario& scenario, const Projection& projection, int32_t cellsPerPixel,
                       double reachRadii)
{
    const CoastSettings& coast = scenario.coast;
    switch (coast.kind) {
    case CoastKind::None:
        workFor(projection, cellsPerPixel, coast.landRampNm, reachRadii);  // the same arguments are refused
        return LandGrid();
    case CoastKind::GeoJson: {
        GeoJsonMap map;
        try {
            map = ReadGeoJsonMap(coast.file);
        } catch (const ScenarioError& error) {
            if (coast.namedAt.empty())
                throw;
            throw ScenarioError(std::string(error.what()) + " (the map named at " + coast.namedAt + ")");
        }
        return FillMapLand(map, projection, cellsPerPixel, coast.landHeightM, coast.landRampNm, reachRadii);
    }
    case CoastKind::World:
        break;
    }
    const double reachM = LandReachM(projection, cellsPerPixel, coast.landRampNm, reachRadii);
    const std::shared_ptr<const GshhgBins> bins =
        gshhgBinsAround(ResolutionForRange(projection.rangeNm()), projection.centre(), reachM);
    return FillGshhgLand(*bins, projection, cellsPerPixel, coast.landHeightM, coast.landRampNm, reachRadii);
}
