// The AIS targets known at a time, from the events of nmea_log.h (a log
// replayed or a live feed), and own ship as the feed's GNSS and gyro report
// it.
//
// A target is kept per MMSI with what its messages said last: position,
// course and speed over ground, heading, navigational status, name, call
// sign, ship type and class (A from messages 1, 2, 3 and 5; B from 18, 19
// and 24). Its silence is counted from its last position report (from its
// first message while it has sent none). A target silent for longer than
// 3.5 times the interval its class reports at (ais_intervals.h, by its last
// speed and status; a speed not available counts as under way) is LOST: it
// is still shown, crossed, where it was last. Six minutes after it became
// lost it is dropped. Static data alone (message 5 or 24) makes a target
// known but not shown until a position comes.
//
// Units and frames as in nmea_log.h: UTC seconds since the epoch, WGS84
// degrees, degrees true, knots. CPA and TCPA as tracking/cpa.h has them
// (nautical miles, minutes), from the geodesic range and bearing between the
// two ships (GeographicLib) and straight, steady motion of both.
#pragma once

#include "cpa.h"
#include "nmea_log.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Multiplier of the reporting interval after which a silent target is lost,
// and the time a lost target stays before it is dropped.
constexpr double kAisLostIntervals = 3.5;
constexpr double kAisDropAfterLostSeconds = 360;
// The most targets held: more than any stretch of water holds, so that a
// hostile feed of ever new MMSIs cannot grow the table without end. A new
// target past it is refused (and counted) until lost ones are dropped.
constexpr size_t kMaxAisTargets = 10000;

struct AisTarget {
    uint32_t mmsi = 0;
    bool classB = false;
    std::optional<GeoPoint> position;
    std::optional<double> course;   // over ground
    std::optional<double> speedKn;  // over ground
    std::optional<double> heading;
    int status = 15;                // class A's navigational status; 15 not defined
    std::string name;
    std::string callSign;
    int shipType = 0;
    double lastReport = 0;          // its last position report (or first message)
    // The seconds it reports at, by its class, last speed and status.
    double reportInterval() const;
    bool lost(double now) const { return now - lastReport > kAisLostIntervals * reportInterval(); }
    bool expired(double now) const
    {
        return now - lastReport > kAisLostIntervals * reportInterval() + kAisDropAfterLostSeconds;
    }
};

// Own ship as the live feed gives it: where it is, how it goes, and since
// when (the tracker keeps its own, OwnShipState, in its local frame).
struct FeedOwnShip {
    GeoPoint position{};
    double course = 0;              // over ground, degrees true
    double speedKn = 0;
    std::optional<double> heading;  // true, from a gyro when there is one
    double time = 0;                // of the last position
};

class AisTraffic {
public:
    // Takes an event: an AIS message updates (or makes) its target, an own
    // ship report the own ship from the feed.
    void apply(const NavEvent& event);
    // Drops the targets lost for longer than six minutes at time now.
    void expire(double now);

    // The targets known, by MMSI (a target dropped by expire is gone; one
    // past its time but not expired yet is still listed).
    const std::map<uint32_t, AisTarget>& targets() const { return targets_; }
    // New targets refused because the table was full.
    uint64_t refused() const { return refused_; }

    // Own ship as the feed's RMC, VTG and HDT report it: nullopt until a
    // valid position has come.
    const std::optional<FeedOwnShip>& ownShipFromFeed() const { return ownShip_; }

private:
    std::map<uint32_t, AisTarget> targets_;
    uint64_t refused_ = 0;
    double lastExpire_ = -1e300;
    std::optional<FeedOwnShip> ownShip_;
    // Course and speed (VTG) heard before the first position.
    std::optional<double> feedCourse_, feedSpeedKn_, feedHeading_;
};

// Where a target is at time now, dead reckoned from its last report along
// its course at its speed (the geodesic, GeographicLib); its reported
// position when either is not available. nullopt without a position.
std::optional<GeoPoint> DeadReckoned(const AisTarget& target, double now);

// Where own ship is at time now, dead reckoned from its last fix.
GeoPoint DeadReckoned(const FeedOwnShip& own, double now);

// CPA and TCPA of the target against own ship at time now, both dead
// reckoned to then; nullopt when the target's position, course or speed is
// not available.
std::optional<CpaTcpa> TargetCpa(const AisTarget& target, const FeedOwnShip& own, double now);
