// Own ship at the helm: a heading and a speed that follow the ordered course
// and speed, and a position integrated step by step on the WGS84 ellipsoid
// through GeographicLib. Plain C++; degrees true clockwise from north
// (0 <= heading < 360), knots, simulated seconds.
//
// The rudder turns the ship at the rate of turn towards the ordered course,
// the short way round (a reversal, exactly 180 degrees off, to starboard),
// and the engine takes the speed towards the ordered speed at the
// acceleration; both stop exactly on what was ordered. The rudder needs way
// on the ship: below the steerage speed the rate of turn falls in proportion
// to the speed (half at half of it, none at rest), so there the ship turns
// a fixed angle for each metre it sails, on a circle of one radius whatever
// its speed. The turn is taken against the ground the ship crosses, so a
// turn at a steady rate and speed is a circle on the earth: each step goes
// along the geodesic of the chord of its arc (leaving at the heading half
// way through the step, the arc's length times sin(a/2) / (a/2) for a turn
// of a radians), and the heading at its end is the geodesic's azimuth there
// plus the second half of the turn. Once on the ordered course the ship goes
// straight on, along the geodesic that leaves at that course, as every ship
// of a scenario does; its heading is that geodesic's azimuth, which follows
// the meridians' convergence over long runs. A step is split where a turn or
// a change of speed ends, and where the speed passes the steerage speed in a
// turn, so the result does not depend on how a stretch of time is cut into
// steps beyond the chord's rounding, and the same steps give the same bits
// every time.
#pragma once

#include "projection.h"

// A bearing or course brought into 0 <= degrees < 360.
double NormalisedBearing(double degrees);

class OwnShip {
public:
    // At position, heading and speed, going straight on; ordered that speed
    // and orderedCourse, which it counts as steering (it turns only for a
    // course ordered later).
    // Below steerageKn (0: none) the rate of turn is in proportion to the
    // speed through the water.
    OwnShip(GeoPoint position, double heading, double speedKn, double orderedCourse, double rateOfTurnDegMin,
            double accelerationKnMin, double steerageKn);

    // A new ordered course (0..360; it starts a turn unless the ship heads
    // that way already) or ordered speed; the other stays as ordered.
    void orderCourse(double course);
    void orderSpeed(double speedKn);

    // Sails on for seconds (>= 0).
    void step(double seconds);

    GeoPoint position() const { return position_; }
    double heading() const { return heading_; }
    double speedKn() const { return speedKn_; }
    double orderedCourse() const { return orderedCourse_; }
    double orderedSpeedKn() const { return orderedSpeedKn_; }
    // Still turning towards the ordered course.
    bool turning() const { return turning_; }
    // Neither turning nor changing speed: straight on along one geodesic, or
    // stopped with the rudder over and no way ordered (it stays put).
    bool steady() const
    {
        return speedKn_ == orderedSpeedKn_ && (!turning_ || (speedKn_ == 0 && steerageKn_ > 0));
    }

private:
    // The turn still to make, degrees, positive to starboard.
    double turnLeft() const;
    void startStraight();

    GeoPoint position_;
    double heading_;
    double speedKn_;
    double orderedCourse_;
    double orderedSpeedKn_;
    double ratePerS_;   // degrees per second
    double accelPerS_;  // knots per second
    double steerageKn_;
    bool turning_ = false;
    // Straight on: the geodesic from where the straight run began, and how
    // far along it the ship is.
    GeoPoint straightFrom_;
    double straightAzimuth_;
    double straightAlongM_ = 0;
};
