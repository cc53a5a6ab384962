#include "motion.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMetresPerSecondPerKnot = kMetresPerNm / 3600.0;

const GeographicLib::Geodesic& wgs84() { return GeographicLib::Geodesic::WGS84(); }

}  // namespace

Track::Track(GeoPoint start, double course, double speedKn)
    : start_(start), last_(start), speedMs_(speedKn * kMetresPerSecondPerKnot)
{
    legs_.push_back(wgs84().Line(start.latitude, start.longitude, course));
}

Track::Track(const std::vector<GeoPoint>& waypoints, double speedKn, bool loop)
    : start_(waypoints.at(0)), last_(waypoints.back()), speedMs_(speedKn * kMetresPerSecondPerKnot),
      loop_(loop)
{
    const size_t legs = waypoints.size() - 1 + (loop ? 1 : 0);
    double along = 0;
    for (size_t i = 0; i < legs; ++i) {
        const GeoPoint& a = waypoints[i];
        const GeoPoint& b = waypoints[(i + 1) % waypoints.size()];
        legs_.push_back(wgs84().InverseLine(a.latitude, a.longitude, b.latitude, b.longitude));
        along += legs_.back().Distance();
        legEnds_.push_back(along);
    }
}

GeoPoint Track::at(double seconds) const
{
    if (speedMs_ == 0 || legs_.empty())
        return start_;
    double along = speedMs_ * seconds;
    GeoPoint p{};
    if (legEnds_.empty()) {
        legs_[0].Position(along, p.latitude, p.longitude);
        return p;
    }
    const double length = legEnds_.back();
    if (length == 0)
        return start_;
    if (loop_)
        along = std::fmod(along, length);
    else if (along >= length)
        return last_;
    // The leg that ends after this point; at a waypoint, the one that starts there.
    const size_t leg = std::min<size_t>(
        std::upper_bound(legEnds_.begin(), legEnds_.end(), along) - legEnds_.begin(), legs_.size() - 1);
    const double legStart = leg == 0 ? 0 : legEnds_[leg - 1];
    legs_[leg].Position(along - legStart, p.latitude, p.longitude);
    return p;
}
