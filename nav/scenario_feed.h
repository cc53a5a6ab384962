// A scenario as the navigation network hears it: own ship's GNSS and gyro
// sentences and the AIS of its ships, at the rates real equipment keeps, in
// the scenario's simulated time.
//
// Everything happens at whole simulated seconds; the UTC time of simulated
// second s is the scenario's start_time + s. At each second, in this order:
//   - own ship: $GPRMC, $GPVTG, $HEHDT and $GPGGA, every second from 0 on,
//     its heading taken as its course over ground (no gyro of its own);
//   - each target with ais = true, in the file's order: its position report
//     (message 1 for class A, 18 for class B) when due, then its static data
//     (message 5, or 24 A and 24 B) when due.
// A target's first position report comes (MMSI mod 10) seconds after the
// start, so that ships do not all report in the same second; its static data
// comes with that first report and then every 6 minutes. Each next position
// report is due one interval after the last (ais_intervals.h), the interval
// taken from the speed at the report: the scenario's speed, 0 once a route
// without loop has reached its last waypoint. A stopped ship reports as at
// anchor, a moving one as under way using its engine. Positions, courses and
// speeds are those of the world at the report's second; the message's UTC
// second is that second's.
//
// The AIS channel alternates A, B, A, ... from one transmission to the next
// (a position report, message 5, or the pair 24 A and 24 B, whose parts share
// one channel), and the sequential message id of multi-sentence messages (message 5) turns over
// 0 .. 9.
#pragma once

#include "motion.h"

#include <cstdint>
#include <string>
#include <vector>

class World;

class ScenarioFeed {
public:
    // The world must outlive the feed.
    explicit ScenarioFeed(const World& world);

    // The sentences of every second up to simulated time seconds (within a
    // microsecond) not given yet, in order, each a complete line with CR LF.
    // The first call gives second 0's; a time that goes back gives nothing.
    std::vector<std::string> advance(double seconds);

private:
    struct Ship {
        size_t target = 0;
        Track track;              // for where a route ends
        int64_t nextPosition = 0;  // simulated seconds
        int64_t nextStatic = 0;
    };

    void ownShip(int64_t second, std::vector<std::string>& out) const;
    void positionReport(const Ship& ship, int64_t second, double speedKn, std::vector<std::string>& out);
    void staticData(const Ship& ship, std::vector<std::string>& out);
    double speedKn(const Ship& ship, int64_t second) const;
    char nextChannel();

    const World& world_;
    Track ownTrack_;  // for own ship's course along its geodesic
    std::vector<Ship> ships_;
    int64_t next_ = 0;  // the next second to give
    int channel_ = 0;
    int sequenceId_ = 0;
};
