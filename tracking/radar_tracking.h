// The tracker on a running scenario: the radar's own video, spoke by spoke,
// becomes plots (plots.h); at every full turn of the antenna the plots of
// that turn update the tracker (tracker.h) with own ship's state then. What
// the tracker knows of the ships is only what the video showed; own ship's
// position, course and speed are the navigator's (the world's own ship).
//
// Frame: metres east and north of the scenario's radar position at the
// start, azimuthal equidistant round it (the frame of cpa.h). Each plot is
// placed from where the radar stood for its spoke (the display's centre,
// which follows own ship a pixel at a time) and handed to the tracker as a
// range and bearing from own ship's position at the plot's time as the
// tracker carries it, so the jumps of the display's centre put no error
// into the plots.
//
// Speckle is no plot: the receiver's noise lights single cells (a cell or
// two, at the bottom of the brightness scale), a hundred a turn at the
// usual gain, which in a guard zone would start false tracks by the dozen.
// Any echo of a real target spans the beam's width in bearing, several
// spokes, so echoes of fewer than kMinPlotCells cells are left out.
//
// Targets marked acquire = true are acquired by hand at where they started:
// on every scan until it succeeds (at most kAcquireScans scans), the nearest
// free plot to that place (Tracker::acquireNearest); refused for want of
// room, a target is not asked for again.
//
// No track starts on its own over land (where the land lookup set says) or
// inside the scenario's exclusion areas: the sectors go to the tracker, the
// polygons are placed in the frame once and tested there.
#pragma once

#include "plots.h"
#include "scenario.h"
#include "tracker.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <vector>

class World;
class ScenarioSweep;

// The tracker's settings for a scenario's [tracking] table and radar: its
// limits, and past positions kept for the longest trail the table asks for.
TrackerSettings TrackerSettingsFor(const Scenario& scenario);

class ScenarioTracking {
public:
    static constexpr int kAcquireScans = 20;
    static constexpr int kMinPlotCells = 3;

    // The world must outlive the tracking.
    ScenarioTracking(const World& world, const TrackerSettings& settings);
    explicit ScenarioTracking(const World& world);

    // One spoke of video: as PlotExtractor::addSpoke, with the radar's place.
    // A spoke whose index is below the last one's ends the turn: the scan's
    // plots update the tracker first.
    void addSpoke(int index, int spokesPerTurn, std::span<const uint8_t> cells, double cellMetres, double seconds,
                  GeoPoint radar);

    // One scan's result, for the NMEA output: own ship's state and the
    // tracks after the update.
    struct Scan {
        double seconds = 0;
        double ownCourseDeg = 0, ownSpeedKn = 0;
        std::vector<TrackReport> tracks;
        std::vector<GeoPoint> places;  // where each track's estimate puts it on the globe, in order
    };
    using ScanListener = std::function<void(const Scan&)>;
    void setScanListener(ScanListener listener) { listener_ = std::move(listener); }

    Tracker& tracker() { return tracker_; }
    const Tracker& tracker() const { return tracker_; }
    int scans() const { return scans_; }
    // Own ship's state of the last scan.
    const OwnShipState& ownShip() const { return own_; }

    // The local frame and the globe.
    EastNorth toLocal(GeoPoint point) const;
    GeoPoint toGeo(EastNorth point) const;

    // Manual acquisition at a place: the echo of the last scan whose extent,
    // grown by toleranceMetres, holds it (Tracker::acquireEcho).
    Tracker::Acquired acquireAt(GeoPoint point, double toleranceMetres);
    std::optional<int> acquireAt(GeoPoint point);

    // Where land is (true over land); none unless set.
    using LandLookup = std::function<bool(GeoPoint)>;
    void setLand(LandLookup land) { land_ = std::move(land); }

    // The outlines of the guard zones and the exclusion areas as they lie
    // now, round own ship's last scan: each a closed ring of places (the
    // last joined back to the first), arcs in steps of at most a degree.
    std::vector<std::vector<GeoPoint>> areaOutlines() const;

    // What the display draws of a track: where it is, the end of its vector
    // (vectorMin minutes of relative motion, against ownVelocity, or of true
    // motion) and its past positions over trailMin minutes (0: all kept),
    // true or relative to own ship (as own ship's track would show them
    // now), at least four where that many are kept.
    struct TrackPicture {
        TrackReport report;
        GeoPoint at{};
        GeoPoint vectorEnd{};
        std::vector<GeoPoint> past;
    };
    std::vector<TrackPicture> pictures(MotionReference vectors, double vectorMin, MotionReference trails,
                                       double trailMin, std::optional<EastNorth> ownVelocity = std::nullopt) const;

private:
    void endScan();
    // Own ship's position at seconds as the tracker carries it from the last scan.
    EastNorth ownAt(double seconds) const;

    const World& world_;
    GeoPoint reference_{};
    Tracker tracker_;
    PlotExtractor extractor_;
    std::vector<Plot> plots_;       // this turn's, placed in the frame
    std::vector<EastNorth> placed_; // their positions in the frame
    std::vector<Plot> large_;       // this turn's echoes too large for plots
    std::vector<EastNorth> largePlaced_;
    int lastIndex_ = -1;
    double lastSeconds_ = 0;
    GeoPoint radar_{};
    OwnShipState own_;
    bool haveOwn_ = false;
    int scans_ = 0;
    std::deque<std::pair<double, EastNorth>> ownHistory_;  // own ship at each scan
    size_t historyLength_ = 0;
    struct Pending {
        GeoPoint start;
        int scansLeft;
    };
    std::vector<Pending> toAcquire_;
    ScanListener listener_;
    LandLookup land_;
    std::vector<std::vector<EastNorth>> exclusionPolygons_;  // in the frame
};

// Land as the sweep's video sees it: the land grid of the sweep's view, read
// where the view's projection puts a place. The sweep must outlive it.
ScenarioTracking::LandLookup LandOf(const ScenarioSweep& sweep);
