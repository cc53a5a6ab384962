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
// Automatic acquisition (inside a guard zone): an echo no track took starts
// a tentative plot history, kept inside the tracker and never reported. It
// becomes a track once seen on at least autoSeenScans of the last
// autoWindowScans scans at places one straight course at one speed up to
// maxSpeedKn (MSC.192(79)'s upper limit) explains, within autoFitSigmas of
// the plots' own errors. Echoes larger than a ship (maxShipMetres across in
// range or bearing, after the beam's and the pulse's own spread) or
// narrower than the beam paints one (minEchoWidthDeg) start nothing, nor do
// those in a barred place (land, an exclusion area: the caller's
// setBarred), on or beside an echo too large for a ship (the edges of rain
// and land), or where the clutter map (the plots no track took, per cell of
// range and bearing and per strength) expects more than maxClutterInGate
// plots of about their strength within a scan's reach. A track whose speed
// has been above maxSpeedKn for fastDropSeconds is dropped: no ship sails
// so, it follows clutter.
//
// The operator's acquisition takes the echo at a place: a free plot of the
// last scan whose extent (its depth along the line of sight, its width
// across it, centred on the plot) grown by a tolerance contains the place.
//
// Capacity: maxTracks (99 by default, the two digits of a $RATTM target
// number, and at most that) tracks at once, numbered from 1, the lowest
// number free; a number comes back only once its track is dropped. Beyond
// that, new acquisitions are refused (counted in refusedAcquisitions()) until
// a track is removed.
#pragma once

#include "cpa.h"
#include "plots.h"
#include "scenario.h"  // kDefaultCpaLimitNm
#include "tracking_areas.h"

#include <Eigen/Dense>

#include <cstdint>
#include <deque>
#include <functional>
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

// A $RATTM target number has two digits.
constexpr int kMaxTrackNumber = 99;

struct TrackerSettings {
    double rangeSigmaMetres = 30;
    double bearingSigmaDeg = 0.15;
    double accelerationNoise = 5e-5;   // q, m^2/s^3
    double initialSpeedSigmaKn = 30;
    double gateMinMetres = 100;
    double gateSigmas = 4;
    double gateGrowthMetres = 50;      // per scan missed in a row
    double manualGateMetres = 500;     // acquireNearest(): the nearest plot within this
    double echoToleranceMetres = 30;   // acquireEcho(): a plot's extent grown by this
    double settledSpeedSigmaKn = 1.0;
    int minUpdatesToSettle = 8;
    int confirmScans = 3;
    double cpaLimitNm = kDefaultCpaLimitNm;
    double tcpaLimitMin = 12.0;
    int maxTracks = kMaxTrackNumber;    // 1 .. kMaxTrackNumber
    int historyLength = 120;           // past positions kept per track (5 min at 2.5 s)
    // Automatic acquisition and the speed no ship makes.
    int autoWindowScans = 4;
    int autoSeenScans = 3;
    double maxSpeedKn = 100;
    double fastDropSeconds = 30;
    double autoFitSigmas = 3;
    // Clutter plots expected (from the clutter map) within reach of a
    // tentative history's last plot over a scan, above which nothing
    // starts there.
    double maxClutterInGate = 0.1;
    double largeEchoMarginMetres = 300;
    // The largest ship, and how far the beam and the pulse spread an echo
    // beyond the ship itself: in bearing beamSpreadDeg, in range
    // pulseSpreadMetres.
    double maxShipMetres = 400;
    double beamSpreadDeg = 3;
    double pulseSpreadMetres = 150;
    // The narrowest echo a ship gives: half the beamwidth (X band's 1.2
    // degrees by default).
    double minEchoWidthDeg = 0.6;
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
    // large: the echoes of the scan too large to be plots (land, rain), as
    // PlotExtractor::takeLargeEchoes gives them: no track starts on them or
    // within largeEchoMarginMetres of them.
    void update(const OwnShipState& own, std::span<const Plot> plots, std::span<const Plot> large = {});

    // Manual acquisition at a range (metres) and true bearing from own ship:
    // the echo of the last scan there (a plot whose extent grown by
    // toleranceMetres, echoToleranceMetres when not given, contains the
    // place). A tracked echo there (the plot its track took on the last
    // scan) gives that track's id instead.
    enum class Outcome { Acquired, Tracked, NoEcho, Full };
    struct Acquired {
        Outcome outcome = Outcome::NoEcho;
        int id = 0;  // the new or the tracked track's
    };
    Acquired acquireEcho(double rangeMetres, double bearingDeg, std::optional<double> toleranceMetres = {});
    // Acquisition where a ship is known to be rather than pointed at (a
    // scenario's acquire = true): the nearest free plot of the last scan
    // within manualGateMetres.
    Acquired acquireNearest(double rangeMetres, double bearingDeg);
    // The same, giving the id of a new track only.
    std::optional<int> acquire(double rangeMetres, double bearingDeg);

    // Places where no track starts on its own (land), in the local frame;
    // none unless set.
    using Barred = std::function<bool(EastNorth)>;
    void setBarred(Barred barred) { barred_ = std::move(barred); }
    // Exclusion sectors round own ship (ExclusionArea's sector form); at
    // most kMaxExclusionAreas, checked like guard zones.
    void setExclusionSectors(std::span<const GuardZone> sectors);

    // Acquisitions refused for want of room, manual and automatic (each
    // tentative history counted once), since the start.
    int refusedAcquisitions() const { return refused_; }
    // Whether an acquisition was refused since the last track was removed.
    bool full() const { return fullRefused_; }
    // Tentative plot histories kept for automatic acquisition.
    size_t tentatives() const { return tentatives_.size(); }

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
        std::optional<double> fastSince;  // speed above maxSpeedKn since then
        std::deque<TrackPoint> history;
    };
    struct FreePlot {
        Plot plot;
        EastNorth positionM;
        int64_t scan = 0;  // the update it came with
    };
    // An echo seen on some of the last scans, not yet a track: its plots,
    // oldest first, and the scans it was seen on (bit 0: the latest).
    struct Tentative {
        std::vector<FreePlot> plots;
        uint32_t seen = 1;
        int scans = 1;
        bool refused = false;
    };

    EastNorth ownAt(double seconds) const;
    int newTrack(const FreePlot& plot, Acquisition acquisition);
    bool removeTrack(std::vector<Track>::iterator it);
    void autoAcquire(std::vector<FreePlot>& unused);
    bool shipSized(const Plot& plot) const;
    bool consistent(const std::vector<FreePlot>& plots) const;
    bool contains(const FreePlot& plot, EastNorth at, double tolerance) const;
    bool inExclusion(EastNorth positionM) const;
    bool besideLarge(EastNorth positionM) const;
    bool containsWide(const FreePlot& echo, EastNorth at, double margin) const;
    void updateClutterMap(const std::vector<FreePlot>& unused);
    double clutterInGate(EastNorth positionM, double strength) const;
    void predict(Track& track, double seconds) const;
    void correct(Track& track, const FreePlot& plot) const;
    bool inGuardZone(EastNorth positionM) const;
    TrackReport report(const Track& track) const;
    CpaTcpa cpaOf(const Track& track, EastNorth ownVelocity) const;
    bool dangerous(const CpaTcpa& cpa) const;

    TrackerSettings settings_;
    std::vector<Track> tracks_;
    std::vector<GuardZone> zones_;
    std::vector<GuardZone> exclusions_;
    Barred barred_;
    std::vector<FreePlot> freePlots_;
    // The plot each track took on the last scan, by track id.
    std::vector<std::pair<int, FreePlot>> takenPlots_;
    std::vector<Tentative> tentatives_;
    std::vector<FreePlot> largeEchoes_;  // of the last scans
    int64_t scan_ = 0;  // updates so far
    double scanSeconds_ = 2.5;  // between the last two updates
    std::vector<float> clutter_;
    int64_t clutterScans_ = 0;
    int refused_ = 0;
    bool fullRefused_ = false;
    OwnShipState own_;
    bool started_ = false;
};
