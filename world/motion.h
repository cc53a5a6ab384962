// Where something under way is at a simulated time: a ship steaming a
// straight geodesic from its start at a course, or one following a route of
// waypoints, geodesic by geodesic, turning at each (once, or round and round).
// WGS84 through GeographicLib; positions in degrees, courses in degrees true
// clockwise from north, speeds in knots, times in simulated seconds, lengths
// in metres. Positions are those of GeographicLib's direct problem (accurate
// to a few nanometres).
#pragma once

#include "projection.h"

#include <GeographicLib/GeodesicLine.hpp>

#include <vector>

class Track {
public:
    // Standing at (0, 0).
    Track() = default;
    // From start along the geodesic that leaves it at course.
    Track(GeoPoint start, double course, double speedKn);
    // From the first waypoint to each next one; with loop, from the last one
    // back to the first and round again, else stopped at the last one. At
    // least one waypoint; repeated waypoints are passed at once.
    Track(const std::vector<GeoPoint>& waypoints, double speedKn, bool loop);

    GeoPoint at(double seconds) const;
    // The course steered at that time, degrees true (-180..180 as the
    // geodesic gives it): the geodesic's azimuth there, which changes along a
    // long leg; a ship at rest keeps its first course.
    double courseAt(double seconds) const;
    double speedMs() const { return speedMs_; }
    // A route's length, the leg back to the start included for a loop; 0 for
    // a straight track.
    double routeLength() const { return legEnds_.empty() ? 0 : legEnds_.back(); }

private:
    void locate(double seconds, GeoPoint& position, double& course) const;

    GeoPoint start_{0, 0};
    GeoPoint last_{0, 0};  // a route's last waypoint, where it stops
    double speedMs_ = 0;
    bool loop_ = false;
    // A straight track has one line and no ends; a route one line per leg
    // and the distance along the route at which each leg ends.
    std::vector<GeographicLib::GeodesicLine> legs_;
    std::vector<double> legEnds_;
};
