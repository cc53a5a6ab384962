#include "helm.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const GeographicLib::Geodesic& wgs84() { return GeographicLib::Geodesic::WGS84(); }

}  // namespace

double NormalisedBearing(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    if (d < 0)
        d += 360;
    return d >= 360 ? 0 : d;
}

OwnShip::OwnShip(GeoPoint position, double heading, double speedKn, double orderedCourse, double rateOfTurnDegMin,
                 double accelerationKnMin, double steerageKn)
    : position_(position), heading_(NormalisedBearing(heading)), speedKn_(speedKn), orderedCourse_(NormalisedBearing(orderedCourse)),
      orderedSpeedKn_(speedKn), ratePerS_(rateOfTurnDegMin / 60), accelPerS_(accelerationKnMin / 60),
      steerageKn_(steerageKn)
{
    startStraight();
}

void OwnShip::orderCourse(double course)
{
    orderedCourse_ = NormalisedBearing(course);
    if (turnLeft() != 0)
        turning_ = true;
}

void OwnShip::orderSpeed(double speedKn) { orderedSpeedKn_ = speedKn; }

double OwnShip::turnLeft() const
{
    const double turn = std::remainder(orderedCourse_ - heading_, 360.0);
    return turn == -180 ? 180 : turn;
}

void OwnShip::startStraight()
{
    straightFrom_ = position_;
    straightAzimuth_ = heading_;
    straightAlongM_ = 0;
}

void OwnShip::step(double seconds)
{
    // Each pass takes the stretch up to where the turn or the change of
    // speed ends, or the rest: within it both rates hold.
    while (seconds > 0) {
        const double turn = turning_ ? turnLeft() : 0;
        if (turning_ && turn == 0) {
            turning_ = false;
            startStraight();
        }
        double h = seconds;
        const double change = orderedSpeedKn_ - speedKn_;
        const double speedTime = std::abs(change) / accelPerS_;
        if (change != 0)
            h = std::min(h, speedTime);
        const double accel = change == 0 ? 0 : std::copysign(accelPerS_, change);
        // Below steerage way the rudder turns the ship by so much for each
        // metre it makes, whatever its speed: the turn follows the distance
        // sailed, not the time. Where the speed crosses steerage way the
        // stretch ends, so each pass is wholly at one kind of rate.
        const bool slow = turning_ && (speedKn_ < steerageKn_ || (speedKn_ == steerageKn_ && accel < 0));
        double crossTime = -1;
        if (turning_ && accel != 0 && (speedKn_ - steerageKn_) * accel < 0) {
            crossTime = std::abs(steerageKn_ - speedKn_) / accelPerS_;
            h = std::min(h, crossTime);
        }
        double turnTime = 0;
        if (turning_ && !slow) {
            turnTime = std::abs(turn) / ratePerS_;
            h = std::min(h, turnTime);
        } else if (turning_) {
            // The time to sail the knot-seconds the rest of the turn takes,
            // v t + a t^2 / 2 = D: none at rest without acceleration.
            const double knotSeconds = std::abs(turn) / ratePerS_ * steerageKn_;
            const double root = std::sqrt(std::max(0.0, speedKn_ * speedKn_ + 2 * accel * knotSeconds));
            const double reach = speedKn_ + root;
            turnTime = speedKn_ * speedKn_ + 2 * accel * knotSeconds < 0 || reach <= 0
                           ? std::numeric_limits<double>::infinity()
                           : 2 * knotSeconds / reach;
            h = std::min(h, turnTime);
        }
        const double sailedM = (speedKn_ + accel * h / 2) * kMetresPerSecondPerKnot * h;
        double lat = 0, lon = 0, azimuth = 0;
        if (slow && sailedM == 0) {
            // At rest with the rudder over: nothing moves.
        } else if (turning_) {
            // (below steerage way, the time at the full rate the same turn takes)
            const double fullRateS = slow ? (speedKn_ + accel * h / 2) * h / steerageKn_ : h;
            const double half = std::copysign(ratePerS_, turn) * fullRateS / 2;
            const double halfRad = half * M_PI / 180;
            const double chordM = halfRad == 0 ? sailedM : sailedM * std::sin(halfRad) / halfRad;
            wgs84().Direct(position_.latitude, position_.longitude, heading_ + half, chordM, lat, lon, azimuth);
            position_ = {lat, lon};
            if (h == turnTime) {
                heading_ = orderedCourse_;
                turning_ = false;
                startStraight();
            } else {
                heading_ = NormalisedBearing(azimuth + half);
            }
        } else {
            straightAlongM_ += sailedM;
            wgs84().Direct(straightFrom_.latitude, straightFrom_.longitude, straightAzimuth_, straightAlongM_, lat,
                           lon, azimuth);
            position_ = {lat, lon};
            heading_ = NormalisedBearing(azimuth);
        }
        if (change != 0 && h == speedTime)
            speedKn_ = orderedSpeedKn_;
        else if (h == crossTime)
            speedKn_ = steerageKn_;
        else
            speedKn_ = speedKn_ + accel * h;
        seconds = h == seconds ? 0 : seconds - h;
    }
}
