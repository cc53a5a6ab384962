#include "motion.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>

namespace {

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
    GeoPoint p{};
    double course = 0;
    locate(seconds, p, course);
    return p;
}

double Track::courseAt(double seconds) const
{
    GeoPoint p{};
    double course = 0;
    locate(seconds, p, course);
    return course;
}

void Track::locate(double seconds, GeoPoint& p, double& course) const
{
    p = start_;
    // At rest: the course given, or that of the route's first leg of any
    // length (a leg between repeated waypoints has no course to give).
    const auto firstLeg = std::find_if(legs_.begin(), legs_.end(),
                                       [](const GeographicLib::GeodesicLine& leg) { return leg.Distance() > 0; });
    course = legs_.empty() ? 0 : legEnds_.empty() || firstLeg == legs_.end() ? legs_[0].Azimuth() : firstLeg->Azimuth();
    if (speedMs_ == 0 || legs_.empty())
        return;
    double along = speedMs_ * seconds;
    if (legEnds_.empty()) {
        legs_[0].Position(along, p.latitude, p.longitude, course);
        return;
    }
    const double length = legEnds_.back();
    if (length == 0)
        return;
    if (loop_)
        along = std::fmod(along, length);
    else if (along >= length) {
        // Stopped at the last waypoint, heading as it arrived there along
        // the last leg of any length.
        const auto leg = std::find_if(legs_.rbegin(), legs_.rend(),
                                      [](const GeographicLib::GeodesicLine& l) { return l.Distance() > 0; });
        double lat = 0, lon = 0;
        leg->Position(leg->Distance(), lat, lon, course);
        p = last_;
        return;
    }
    // The leg that ends after this point; at a waypoint, the one that starts there.
    const size_t leg = std::min<size_t>(
        std::upper_bound(legEnds_.begin(), legEnds_.end(), along) - legEnds_.begin(), legs_.size() - 1);
    const double legStart = leg == 0 ? 0 : legEnds_[leg - 1];
    legs_[leg].Position(along - legStart, p.latitude, p.longitude, course);
}
