#include "grid_projection.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kEarthRadiusM = 6371000;
// Past this latitude the box's longitudes widen too fast for a grid to pay.
constexpr double kGridLatitudeLimit = 75;

}  // namespace

GridProjection::GridProjection(const Projection& exact, double reachM) : exact_(exact)
{
    const GeoPoint c = exact.centre();
    const GeoBox box = BoxAround(c, reachM);
    const double latMin = box.south, latMax = box.north;
    if (box.allLongitudes || std::max(std::abs(latMin), std::abs(latMax)) >= kGridLatitudeLimit)
        return;
    const double lonHalf = (box.east - box.west) / 2;
    const double h = std::sqrt(8 * kGridAimPx * exact.metresPerPixel() / kEarthRadiusM) * 180 / M_PI;
    rows_ = static_cast<int32_t>(std::ceil((latMax - latMin) / h)) + 1;
    columns_ = static_cast<int32_t>(std::ceil(2 * lonHalf / h)) + 1;
    step_ = (latMax - latMin) / (rows_ - 1);
    lonStep_ = 2 * lonHalf / (columns_ - 1);
    latMin_ = latMin;
    lonMin_ = -lonHalf;
    lon0_ = c.longitude;
    nodes_.assign(static_cast<size_t>(rows_) * columns_,
                  {std::numeric_limits<double>::quiet_NaN(), 0});
}

const PagePoint& GridProjection::node(int32_t row, int32_t column)
{
    PagePoint& p = nodes_[static_cast<size_t>(row) * columns_ + column];
    if (std::isnan(p.x)) {
        p = exact_.toPage({latMin_ + row * step_, lon0_ + lonMin_ + column * lonStep_});
        ++nodesProjected_;
    }
    return p;
}

PagePoint GridProjection::toPage(GeoPoint point)
{
    if (rows_ == 0)
        return exact_.toPage(point);
    const double u = (point.latitude - latMin_) / step_;
    const double v = (std::remainder(point.longitude - lon0_, 360.0) - lonMin_) / lonStep_;
    if (!(u >= 0 && u <= rows_ - 1 && v >= 0 && v <= columns_ - 1))
        return exact_.toPage(point);
    const int32_t i = std::min(static_cast<int32_t>(u), rows_ - 2);
    const int32_t j = std::min(static_cast<int32_t>(v), columns_ - 2);
    const double fu = u - i, fv = v - j;
    const PagePoint& a = node(i, j);
    const PagePoint& b = node(i, j + 1);
    const PagePoint& c = node(i + 1, j);
    const PagePoint& d = node(i + 1, j + 1);
    const double w00 = (1 - fu) * (1 - fv), w01 = (1 - fu) * fv, w10 = fu * (1 - fv), w11 = fu * fv;
    return {w00 * a.x + w01 * b.x + w10 * c.x + w11 * d.x, w00 * a.y + w01 * b.y + w10 * c.y + w11 * d.y};
}
