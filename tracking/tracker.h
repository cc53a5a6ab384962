// Target tracking (ARPA): plots from the video become tracks with true and
// relative motion, CPA/TCPA, and the operator's alarms.
//
// Frames and units: positions are metres east and north in the local flat
// frame of cpa.h (the same frame as own ship's position); velocities m/s in
// it; times seconds on the video's clock; bearings true, degrees 0 .. 360
// clockwise from north; courses true; speeds knots; ranges and CPA nautical
// miles where the name says Nm, metres where it says Metres; TCPA minutes.
// Plots come with range and true bearing from own ship; each is placed in the
// frame from own ship's position at the plot's own time (the position of the
// scan carried forward on own course and speed, which the plot's time may
// differ from by up to a scan).
//
// Filter: a constant-velocity Kalman filter per track in true east/north,
// state (east, north, v_east, v_north). Process noise: white acceleration of
// spectral density q (m^2/s^3) in each axis, the textbook discrete form
// Q = q [dt^3/3, dt^2/2; dt^2/2, dt]. Measurement noise: each plot's position
// with standard deviations rangeSigmaMetres along the line of sight and
// range * bearingSigmaDeg across it, turned into east/north for that plot.
// A new track starts at its first plot at rest with speed uncertainty
// initialSpeedSigmaKn. The defaults are set for the errors IMO A.823(19)
// assumes (radar range 20 m, bearing about 0.1 degree with quantisation,
// glint) plus the cells of the video: with plots every 2.5 s a straight
// target's motion is within the A.823 figures after 1 min and after 3 min;
// see tests/test_tracking.cpp for the achieved figures. A target that turns
// is followed with a lag of about a minute.
//
// Association: each scan, every plot lies in at most one track's gate and
// every track takes at most one plot, nearest first (global nearest
// neighbour). The gate is a circle round the track's position predicted to
// the plot's time, of radius gateMinMetres + gateSigmas times the predicted
// position's standard deviation (with the plot's), growing by
// gateGrowthMetres for every scan the track has missed in a row.
//
// Life of a track: acquiring (Q) until its speed's standard deviation falls
// below settledSpeedSigmaKn after at least minUpdatesToSettle plots, then
// tracking (T). It stays while seen on at least 5 of the last 10 scans (of
// those since it was acquired); else it is lost (L): kept with its last
// motion, no longer updated, with a LOST alarm, until acknowledged, when it
// is removed. An automatic track seen on fewer than confirmScans scans is
// dropped silently instead (a flash of clutter is no target to report).
//
// Alarms, each raised once and cleared by acknowledge():
//  - CPA/TCPA: a tracking (T) track with CPA < cpaLimitNm and
//    0 < TCPA < tcpaLimitMin; once acknowledged it stays quiet until the
//    condition clears and comes back.
//  - LOST: as above.
//  - NEW TARGET: a track seen on confirmScans scans inside a guard zone (an
//    automatic acquisition there, or any track entering one later); once per
//    track.
//
// Capacity: maxTracks (256 by default) tracks at once; beyond that, new
// acquisitions are refused (acquire() returns no id, guard zones acquire
// nothing) until a track is removed.
#pragma once

#include "cpa.h"
#include "plots.h"

#include <Eigen/Dense>

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

enum class TrackStatus { Acquiring, Tracking, Lost };  // Q, T, L
enum class Acquisition { Manual, Automatic };          // M, A

struct OwnShipState {
    double seconds = 0;      // time of this position, the video's clock
    EastNorth positionM;     // in the local frame, metres
    double courseDeg = 0;    // over ground, true
    double speedKn = 0;      // over ground
};

// A ring sector round own ship: inner .. outer range, bearings true from
// startDeg clockwise to endDeg (it may pass 000; start == end is the whole ring).
struct GuardZone {
    double innerNm = 0;
    double outerNm = 0;
    double startDeg = 0;
    double endDeg = 0;
};

struct TrackAlarms {
    bool cpa = false;
    bool lost = false;
    bool newTarget = false;
};

struct TrackPoint {
    double seconds = 0;
    EastNorth positionM;  // true, filtered
};

struct TrackReport {
    int id = 0;
    TrackStatus status = TrackStatus::Acquiring;
    Acquisition acquisition = Acquisition::Manual;
    double seconds = 0;          // time of the estimate: own ship's last scan (a lost track's last update)
    EastNorth positionM;         // true position at that time
    double trueCourseDeg = 0, trueSpeedKn = 0;
    double relativeCourseDeg = 0, relativeSpeedKn = 0;  // against own ship's course and speed over ground
    double rangeNm = 0, bearingDeg = 0;                 // from own ship, bearing true
    double cpaNm = 0, tcpaMin = 0;                      // TCPA negative when past
    bool dangerous = false;      // the CPA/TCPA condition holds now (acknowledged or not)
    TrackAlarms alarms;          // raised and not yet acknowledged
};

struct TrialResult {
    int id = 0;
    CpaTcpa cpa;
    bool dangerous = false;  // CPA/TCPA condition under the trial's own motion
};

struct TrackerSettings {
    double rangeSigmaMetres = 30;
    double bearingSigmaDeg = 0.15;
    double accelerationNoise = 5e-5;   // q, m^2/s^3
    double initialSpeedSigmaKn = 30;
    double gateMinMetres = 100;
    double gateSigmas = 4;
    double gateGrowthMetres = 50;      // per scan missed in a row
    double manualGateMetres = 500;     // acquire(): nearest plot within this
    double settledSpeedSigmaKn = 1.0;
    int minUpdatesToSettle = 8;
    int confirmScans = 3;
    double cpaLimitNm = 2.0;
    double tcpaLimitMin = 12.0;
    int maxTracks = 256;
    int historyLength = 120;           // past positions kept per track (5 min at 2.5 s)
};

class Tracker {
public:
    // Throws std::invalid_argument for settings that cannot work (a sigma,
    // gate, limit or capacity not positive).
    explicit Tracker(TrackerSettings settings = {});

    // One scan: own ship's state and the plots extracted in the scan. Plots
    // with a range or bearing or time that is not finite are skipped. Throws
    // std::invalid_argument for own ship's values not finite or a time
    // earlier than the previous scan's.
    void update(const OwnShipState& own, std::span<const Plot> plots);

    // Manual acquisition at a range (metres) and true bearing from own ship:
    // the nearest plot of the last scan that no track took, within
    // manualGateMetres. Returns the new track's id, or nothing.
    std::optional<int> acquire(double rangeMetres, double bearingDeg);

    // At most two zones; throws std::invalid_argument for more, or for
    // ranges not 0 <= inner < outer or values not finite.
    void setGuardZones(std::span<const GuardZone> zones);

    // Acknowledges every alarm of the track; a lost track is removed.
    // Returns false when there is no such track.
    bool acknowledge(int id);
    // Drops a track at once (the operator's cancel).
    bool cancel(int id);

    std::vector<TrackReport> tracks() const;  // by id
    std::optional<TrackReport> track(int id) const;
    std::vector<TrackPoint> history(int id) const;  // oldest first

    // CPA/TCPA of every track that is not lost, were own ship on the given
    // course (true) and speed (knots) from its present position.
    std::vector<TrialResult> trialManoeuvre(double ownCourseDeg, double ownSpeedKn) const;

    const TrackerSettings& settings() const { return settings_; }
    // Counts the calls that may change the tracks or their histories: what
    // tracks() and history() give stays the same while it does.
    uint64_t revision() const { return revision_; }

private:
    uint64_t revision_ = 0;
    struct Track {
        int id = 0;
        Acquisition acquisition = Acquisition::Manual;
        TrackStatus status = TrackStatus::Acquiring;
        Eigen::Vector4d x = Eigen::Vector4d::Zero();
        Eigen::Matrix4d P = Eigen::Matrix4d::Identity();
        double t = 0;
        uint32_t seen = 0;   // bit 0: the latest scan
        int scans = 0;       // scans since acquisition, this one included
        int updates = 0;
        int missedInRow = 0;
        bool newTargetRaised = false;
        bool newTargetAlarm = false;
        bool lostAlarm = false;
        bool cpaAcknowledged = false;
        std::deque<TrackPoint> history;
    };
    struct FreePlot {
        Plot plot;
        EastNorth positionM;
    };

    EastNorth ownAt(double seconds) const;
    int newTrack(const FreePlot& plot, Acquisition acquisition);
    void predict(Track& track, double seconds) const;
    void correct(Track& track, const FreePlot& plot) const;
    bool inGuardZone(EastNorth positionM) const;
    TrackReport report(const Track& track) const;
    CpaTcpa cpaOf(const Track& track, EastNorth ownVelocity) const;
    bool dangerous(const CpaTcpa& cpa) const;

    TrackerSettings settings_;
    std::vector<Track> tracks_;
    std::vector<GuardZone> zones_;
    std::vector<FreePlot> freePlots_;
    OwnShipState own_;
    bool started_ = false;
};
