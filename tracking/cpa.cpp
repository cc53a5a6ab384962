#include "cpa.h"

#include "helm.h"  // NormalisedBearing

#include <cmath>
#include <numbers>

namespace {
constexpr double kDeg = std::numbers::pi / 180.0;
}  // namespace

EastNorth VelocityOf(double courseDeg, double speedKn)
{
    const double v = speedKn * kMetresPerSecondPerKnot;
    return {v * std::sin(courseDeg * kDeg), v * std::cos(courseDeg * kDeg)};
}

CourseSpeed CourseSpeedOf(EastNorth velocityMs)
{
    const double speed = std::hypot(velocityMs.east, velocityMs.north);
    if (speed == 0)
        return {0, 0};
    return {NormalisedBearing(std::atan2(velocityMs.east, velocityMs.north) / kDeg), speed / kMetresPerSecondPerKnot};
}

void RangeBearingOf(EastNorth offsetM, double& rangeMetres, double& bearingDeg)
{
    rangeMetres = std::hypot(offsetM.east, offsetM.north);
    bearingDeg = rangeMetres == 0 ? 0 : NormalisedBearing(std::atan2(offsetM.east, offsetM.north) / kDeg);
}

EastNorth OffsetOf(double rangeMetres, double bearingDeg)
{
    return {rangeMetres * std::sin(bearingDeg * kDeg), rangeMetres * std::cos(bearingDeg * kDeg)};
}

CpaTcpa ComputeCpa(EastNorth p, EastNorth v)
{
    const double vv = v.east * v.east + v.north * v.north;
    if (vv < 1e-18)
        return {std::hypot(p.east, p.north) / kMetresPerNm, 0};
    const double t = -(p.east * v.east + p.north * v.north) / vv;
    const double e = p.east + v.east * t;
    const double n = p.north + v.north * t;
    return {std::hypot(e, n) / kMetresPerNm, t / 60.0};
}
