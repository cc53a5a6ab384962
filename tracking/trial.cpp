/*
 * Works out how close a target comes if own ship carries out a planned manoeuvre: straight on for
 * a delay, a turn along an arc, then steady on the new course. The target is assumed to hold its
 * course and speed. Each leg offers its nearest moment to one shared Closest, in order of time,
 * and starts where the leg before it ended. TrialResults runs this for the tracks that are not
 * lost and judges each result against the limits.
 */
#include "trial.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

// The closest approach found so far: seconds from now and metres.
struct Closest {
    double t = 0;
    double metres = std::numeric_limits<double>::infinity();
    // Strictly less, so on a tie the earlier time stays. When the range never falls below its
    // present value, t therefore remains 0, which TrialCpa tests at its end.
    void offer(double at, double distance)
    {
        if (distance < metres) {
            metres = distance;
            t = at;
        }
    }
};

// A straight leg of own ship from time from to time to (to may be
// infinite): at from it is at ownAt and the target at targetAt, the target
// moving relative to it at relative.
void straightLeg(Closest& best, double from, double to, EastNorth ownAt, EastNorth targetAt, EastNorth relative)
{
    const EastNorth r{targetAt.east - ownAt.east, targetAt.north - ownAt.north};
    const double vv = relative.east * relative.east + relative.north * relative.north;
    double t = 0;
    // Without relative motion the range is constant and the division would be 0/0, so t stays 0.
    // Otherwise the clamp keeps the approach inside the leg: a target 1000 m ahead closing at 5
    // m/s is nearest after 200 s, but a 60 s leg offers 700 m at 60 s.
    if (vv > 0)
        t = std::clamp(-(r.east * relative.east + r.north * relative.north) / vv, 0.0, to - from);
    best.offer(from + t, std::hypot(r.east + relative.east * t, r.north + relative.north * t));
}

}  // namespace

// Times count from own ship's position now, not from the start of the manoeuvre, so the returned
// TCPA includes the delay.
CpaTcpa TrialCpa(const OwnShipState& own, const TrialOrder& trial, EastNorth targetPositionM,
                 EastNorth targetVelocityMs)
{
    const EastNorth w = targetVelocityMs;
    const auto targetAt = [&](double t) {
        return EastNorth{targetPositionM.east + w.east * t, targetPositionM.north + w.north * t};
    };
    const double delay = std::max(trial.delayS, 0.0);
    const EastNorth present = VelocityOf(own.courseDeg, own.speedKn);
    const EastNorth final = VelocityOf(trial.courseDeg, trial.speedKn);
    Closest best;

    // Straight on for the delay.
    if (delay > 0)
        straightLeg(best, 0, delay, own.positionM, targetPositionM, {w.east - present.east, w.north - present.north});
    const EastNorth turnFrom{own.positionM.east + present.east * delay, own.positionM.north + present.north * delay};

    // The turn, the short way round, a reversal to starboard.
    double turn = std::remainder(trial.courseDeg - own.courseDeg, 360.0);
    // remainder() gives -180 for some reversals, such as 270 to 90, and +180 for others.
    if (turn == -180)
        turn = 180;
    const double speedMs = trial.speedKn * kMetresPerSecondPerKnot;
    // Below steerage speed the rate of turn shrinks in proportion: at 5 kn with steerageKn 10, an
    // ordered 60 degrees a minute becomes 0.5 degrees a second, and a 90 degree turn takes 180 s.
    const double grip = trial.steerageKn > 0 ? std::min(1.0, trial.speedKn / trial.steerageKn) : 1.0;
    const double rateDegS = trial.rateOfTurnDegMin / 60 * grip;
    // Without an arc turnS is 0, and the final course and speed apply as soon as the delay ends.
    const bool arc = speedMs > 0 && turn != 0 && std::isfinite(rateDegS) && rateDegS > 0;
    const double turnS = arc ? std::abs(turn) / rateDegS : 0;
    EastNorth turnTo = turnFrom;
    if (arc) {
        const double side = turn > 0 ? 1 : -1;
        const double h0 = own.courseDeg * kDeg;
        const double radius = speedMs / (rateDegS * kDeg);
        // Along the circle: heading h0 + side * rate * s after s seconds.
        const auto ownAt = [&](double s) {
            const double h = h0 + side * rateDegS * kDeg * s;
            return EastNorth{turnFrom.east + side * radius * (std::cos(h0) - std::cos(h)),
                             turnFrom.north + side * radius * (std::sin(h) - std::sin(h0))};
        };
        const auto distance = [&](double s) {
            const EastNorth o = ownAt(s), t = targetAt(delay + s);
            return std::hypot(t.east - o.east, t.north - o.north);
        };
        // Two samples a degree find the lowest valley; golden sections then
        // close in on its floor.
        const int samples = std::max(8, int(std::ceil(std::abs(turn) * 2)));
        int lowest = 0;
        double lowestM = std::numeric_limits<double>::infinity();
        for (int i = 0; i <= samples; ++i) {
            const double d = distance(turnS * i / samples);
            if (d < lowestM) {
                lowestM = d;
                lowest = i;
            }
        }
        // The bracket is the lowest sample's two neighbours, cut off at the ends of the turn.
        double a = turnS * std::max(lowest - 1, 0) / samples, b = turnS * std::min(lowest + 1, samples) / samples;
        // Since g * g = 1 - g, one inner point of the old bracket serves again in the new one, so
        // each pass needs a single new distance.
        const double g = (std::sqrt(5.0) - 1) / 2;
        double c = b - g * (b - a), d = a + g * (b - a);
        double fc = distance(c), fd = distance(d);
        for (int i = 0; i < 200 && b - a > 1e-9; ++i) {
            if (fc <= fd) {
                b = d;
                d = c;
                fd = fc;
                c = b - g * (b - a);
                fc = distance(c);
            } else {
                a = c;
                c = d;
                fc = fd;
                d = a + g * (b - a);
                fd = distance(d);
            }
        }
        // The sample is offered besides the refined point, so refining can never worsen the
        // result.
        best.offer(delay + turnS * lowest / samples, lowestM);
        best.offer(delay + (a + b) / 2, distance((a + b) / 2));
        turnTo = ownAt(turnS);
    }

    // Straight on at the trial course and speed.
    const double steadyFrom = delay + turnS;
    straightLeg(best, steadyFrom, std::numeric_limits<double>::infinity(), turnTo, targetAt(steadyFrom),
                {w.east - final.east, w.north - final.north});

    if (best.t > 0)
        return {best.metres / kMetresPerNm, best.t / 60};
    // Opening from now on: the first leg's past approach.
    const EastNorth first = delay > 0 ? present : arc ? VelocityOf(own.courseDeg, trial.speedKn) : final;
    return ComputeCpa({targetPositionM.east - own.positionM.east, targetPositionM.north - own.positionM.north},
                      {w.east - first.east, w.north - first.north});
}

std::vector<TrialResult> TrialResults(const OwnShipState& own, const TrialOrder& trial,
                                      std::span<const TrackReport> tracks, double cpaLimitNm, double tcpaLimitMin)
{
    std::vector<TrialResult> out;
    for (const TrackReport& track : tracks) {
        if (track.status == TrackStatus::Lost)
            continue;
        const EastNorth v = VelocityOf(track.trueCourseDeg, track.trueSpeedKn);
        // Carries the target forward to own ship's time, so both positions belong to the same
        // moment: 2.5 s at 10 m/s moves it 25 m.
        const double dt = own.seconds - track.seconds;
        const CpaTcpa cpa =
            TrialCpa(own, trial, {track.positionM.east + v.east * dt, track.positionM.north + v.north * dt}, v);
        out.push_back({track.id, cpa, cpa.cpaNm < cpaLimitNm && cpa.tcpaMin > 0 && cpa.tcpaMin < tcpaLimitMin});
    }
    return out;
}
