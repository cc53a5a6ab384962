// The scenario's moving things: its ships, each along its track, and own
// ship (the radar), which sails the scenario's course and speed until the
// first order to its helm, a scripted [[order]] or the operator's, and from
// then on is steered (OwnShip, helm.h), integrated step by step as the clock
// moves on: the future depends on orders not given yet. Plain C++; simulated
// seconds from the scenario's start, degrees true, knots.
#pragma once

#include "helm.h"
#include "motion.h"
#include "projection.h"
#include "scenario.h"

#include <optional>
#include <vector>

class World {
public:
    explicit World(const Scenario& scenario);

    const Scenario& scenario() const { return scenario_; }

    size_t targetCount() const { return targets_.size(); }
    // Where target i is at simulated time seconds (geodesic from its start,
    // or along its route).
    GeoPoint targetPosition(size_t target, double seconds) const { return targets_[target].at(seconds); }
    // Its course steered then, degrees true (see Track::courseAt).
    double targetCourse(size_t target, double seconds) const { return targets_[target].courseAt(seconds); }
    // Its speed along its track, metres a second.
    double targetSpeedMs(size_t target) const { return targets_[target].speedMs(); }

    // Moves the helm on to simulated time seconds, carrying out the scripted
    // orders due by then, each at its own time; a time before the last one
    // moved to does nothing.
    void steerOwnShip(double seconds);
    // An order to the helm now, at the last time steerOwnShip moved to: a
    // course (0..360), a speed, or both.
    void orderOwnShip(std::optional<double> course, std::optional<double> speedKn);
    // A fix from outside (a GNSS receiver's): own ship is at position, on
    // course at speedKn, at the last time steerOwnShip moved to, and sails
    // straight on from there until the next fix (or order). The helm takes
    // it as its new state, ordered to keep that course and speed.
    void fixOwnShip(GeoPoint position, double course, double speedKn);
    // Where own ship is at simulated time seconds: for every time up to the
    // last one steered to, where the helm took it (replayed from the state
    // logged at most a second before, which differs from the steps the helm
    // took by a few hundredths of a millimetre); a later time is extrapolated from
    // the helm's state then, without the scripted orders still to come.
    GeoPoint ownShipPosition(double seconds) const;
    // Whether own ship may move at all: way on, or orders to its helm
    // scripted or given.
    bool ownShipUnderWay() const;
    // The fastest own ship may go from now on, metres a second.
    double ownShipTopSpeedMs() const;
    // Own ship's heading and speed at the last time steered to, and what its
    // helm is ordered: before any order, the scenario's course and speed.
    struct Helm {
        double heading = 0;  // 0..360
        double speedKn = 0;
        double orderedCourse = 0;
        double orderedSpeedKn = 0;
    };
    Helm ownShipHelm() const;
    bool ownShipSteered() const { return helm_.has_value(); }
    // Whether own ship has a heading to show: a course given, way on, or
    // steered.
    bool ownShipHeaded() const;
    // How many states of the helm are kept for ownShipPosition: one an
    // order, one a second of turning or changing speed at most.
    size_t helmLogSize() const { return helmLog_.size(); }

private:
    // The helm taken, where the scenario's own motion has brought the ship.
    void takeHelm();
    // The helm sailed on to seconds, logged where it is not steady.
    void sailTo(double seconds);

    Scenario scenario_;
    std::vector<Track> targets_;
    Track ownShip_;
    // At the helm, from the first order on; each state the helm was in at an
    // order, at the end of a turn or a change of speed, and once a second in
    // between (a query in between sails on from the one before).
    std::optional<OwnShip> helm_;
    struct Logged {
        double seconds;
        OwnShip ship;
    };
    std::vector<Logged> helmLog_;
    double helmSeconds_ = 0;  // the last time steered to
    size_t nextOrder_ = 0;    // the first scripted order not carried out
};
