// Relative motion: closest point of approach (CPA) and the time to it (TCPA),
// and the conversions between course/speed and velocity that go with them.
//
// Frame: a local flat frame, metres east and north of a reference point
// (x east, y north); velocities in metres per second in that frame. Courses
// and bearings are true, degrees 0 .. 360 clockwise from north; speeds in
// knots (1 kn = 1852 m / 3600 s); distances in nautical miles (1852 m) where
// the name says Nm. The frame is flat: over the few tens of miles a radar
// sees, the error of treating it so is below 0.01 % of range, far inside the
// radar's own errors.
//
// Motion is assumed straight and steady for both ships, so the result is
// exact for that assumption (to rounding).
#pragma once

#include "projection.h"  // kMetresPerNm, kMetresPerSecondPerKnot

struct EastNorth {
    double east = 0;
    double north = 0;
};

struct CourseSpeed {
    double courseDeg = 0;  // true, 0 .. 360; 0 when the speed is 0
    double speedKn = 0;    // not negative
};

struct CpaTcpa {
    double cpaNm = 0;     // the least distance, nautical miles
    double tcpaMin = 0;   // minutes from now to it; negative when it is past
};

// Velocity in m/s east/north of a course (degrees true) and a speed (knots).
EastNorth VelocityOf(double courseDeg, double speedKn);
// Course (degrees true) and speed (knots) of a velocity in m/s.
CourseSpeed CourseSpeedOf(EastNorth velocityMs);
// Range (metres) and true bearing (degrees 0 .. 360) of an east/north offset.
void RangeBearingOf(EastNorth offsetM, double& rangeMetres, double& bearingDeg);
// The east/north offset (metres) of a range (metres) and true bearing (degrees).
EastNorth OffsetOf(double rangeMetres, double bearingDeg);

// CPA and TCPA of a target at relativePositionM (metres east/north of own
// ship) moving at relativeVelocityMs (target's velocity minus own ship's,
// m/s). With no relative motion (below 1e-9 m/s) the range never changes:
// the CPA is the present range and the TCPA 0.
CpaTcpa ComputeCpa(EastNorth relativePositionM, EastNorth relativeVelocityMs);
