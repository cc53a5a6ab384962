/*
 * Follows echoes on a radar with a constant-velocity Kalman filter per track, in a fixed
 * east/north frame in metres. Each call of update() is one scan: it takes own ship's new state,
 * places the plots, pairs them with tracks nearest first, corrects or ages each track, and hands
 * the leftovers to autoAcquire(), which may start tracks inside guard zones. What is still left
 * stays in freePlots_ for the operator's acquire calls until the next update(). A track's state
 * stays at its last correction; reports, CPA and trial manoeuvres carry it forward on demand from
 * own_. Nothing can be acquired before the first update(), and own ship's time must not go back.
 */
#include "tracker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr int kWindow = 10;   // scans in the seen-on window
constexpr int kNeedSeen = 5;  // of them
// Tentative plot histories kept at most: a bound on the work of a scan in
// the worst clutter.
constexpr size_t kMaxTentatives = 4000;

// A NaN would slip through the time check in update(), as comparisons with it are false, and then
// spread through ownAt() into the place of each plot.
bool finite(const OwnShipState& own)
{
    return std::isfinite(own.seconds) && std::isfinite(own.positionM.east) && std::isfinite(own.positionM.north) &&
           std::isfinite(own.courseDeg) && std::isfinite(own.speedKn);
}

}  // namespace

Tracker::Tracker(TrackerSettings s) : settings_(s)
{
    // Written as what must hold, so a NaN sigma fails too and throws. Positive sigmas keep the
    // matrices that correct() and consistent() invert from being singular, and the limit of 16 on
    // autoWindowScans keeps 1u << window in autoAcquire() well inside 32 bits.
    const bool ok = s.rangeSigmaMetres > 0 && s.bearingSigmaDeg > 0 && s.accelerationNoise > 0 &&
                    s.initialSpeedSigmaKn > 0 && s.gateMinMetres > 0 && s.gateSigmas > 0 &&
                    s.gateGrowthMetres >= 0 && s.manualGateMetres > 0 && s.echoToleranceMetres >= 0 &&
                    s.settledSpeedSigmaKn > 0 &&
                    s.minUpdatesToSettle > 0 && s.confirmScans > 0 && s.cpaLimitNm > 0 && s.tcpaLimitMin > 0 &&
                    s.maxTracks > 0 && s.historyLength > 0 && s.autoWindowScans > 0 &&
                    s.autoWindowScans <= 16 && s.autoSeenScans > 0 && s.autoSeenScans <= s.autoWindowScans &&
                    s.maxSpeedKn > 0 && s.fastDropSeconds > 0 && s.autoFitSigmas > 0 && s.maxClutterInGate >= 0 &&
                    s.largeEchoMarginMetres >= 0 && s.maxShipMetres > 0 &&
                    s.beamSpreadDeg >= 0 && s.pulseSpreadMetres >= 0 && s.minEchoWidthDeg >= 0;
    if (!ok)
        throw std::invalid_argument("tracker settings: every sigma, gate, limit and capacity must be positive");
    // newTrack() gives the lowest free number, and its callers first check that there is room, so
    // a number is at most maxTracks; this bound therefore holds for the numbers themselves.
    if (s.maxTracks > kMaxTrackNumber)
        throw std::invalid_argument("tracker settings: at most " + std::to_string(kMaxTrackNumber) + " tracks");
}

// Dead reckoning on a straight line from the last update's state, backward as well as forward: at
// 10 m/s due east, a time 2 s before own_.seconds gives a place 20 m west of own_.positionM.
EastNorth Tracker::ownAt(double seconds) const
{
    const EastNorth v = VelocityOf(own_.courseDeg, own_.speedKn);
    const double dt = seconds - own_.seconds;
    return {own_.positionM.east + v.east * dt, own_.positionM.north + v.north * dt};
}

// Carries the state and its covariance to the given time at constant velocity. A time at or before
// the track's own changes nothing, so the filter does not run backwards.
void Tracker::predict(Track& track, double seconds) const
{
    const double dt = seconds - track.t;
    if (!(dt > 0))
        return;
    // The state is ordered east, north, east velocity, north velocity; F adds dt times the
    // velocity to each coordinate and leaves the velocity as it is.
    Eigen::Matrix4d F = Eigen::Matrix4d::Identity();
    F(0, 2) = dt;
    F(1, 3) = dt;
    const double q = settings_.accelerationNoise;
    // White acceleration noise integrated over dt. With dt = 3 s the position variance grows by
    // 9q, the velocity variance by 3q and the term linking them by 4.5q, so a track left long
    // without plots becomes readier to follow the next one.
    const double a = q * dt * dt * dt / 3, b = q * dt * dt / 2, c = q * dt;
    Eigen::Matrix4d Q;
    Q << a, 0, b, 0,  //
        0, a, 0, b,   //
        b, 0, c, 0,   //
        0, b, 0, c;
    track.x = F * track.x;
    track.P = F * track.P * F.transpose() + Q;
    track.t = seconds;
}

namespace {

// The plot's covariance in east/north: range error along the line of sight,
// bearing error across it.
Eigen::Matrix2d plotCovariance(const Plot& plot, const TrackerSettings& s)
{
    // Bearings run clockwise from north, so the line of sight is (sin, cos) in east/north. At
    // bearing 90 it is (1, 0): the range error falls wholly on east and the bearing error on
    // north.
    const double b = plot.bearingDeg * kDeg;
    const Eigen::Vector2d along(std::sin(b), std::cos(b));
    const Eigen::Vector2d across(std::cos(b), -std::sin(b));
    const double sr = s.rangeSigmaMetres;
    // The bearing error grows with range: a sigma of 1 degree is about 105 m at 6000 m. The floor
    // of 1 m keeps it above zero for a plot right at own ship, so the matrix can still be
    // inverted.
    const double sb = std::max(plot.rangeMetres, 1.0) * s.bearingSigmaDeg * kDeg;
    return sr * sr * along * along.transpose() + sb * sb * across * across.transpose();
}

}  // namespace

// One Kalman step on a measured position. The track is first carried to the plot's own time, not
// the scan's. Velocity is not measured; it is corrected through the position-velocity terms of P
// that predict() builds up. The history gets the filtered position, not the raw plot, and loses
// its oldest points beyond historyLength.
void Tracker::correct(Track& track, const FreePlot& plot) const
{
    predict(track, plot.plot.seconds);
    const Eigen::Matrix2d R = plotCovariance(plot.plot, settings_);
    const Eigen::Vector2d z(plot.positionM.east, plot.positionM.north);
    const Eigen::Vector2d innovation = z - track.x.head<2>();
    const Eigen::Matrix2d S = track.P.topLeftCorner<2, 2>() + R;
    // The gain weighs the track's uncertainty against the plot's. With a position variance of 100
    // and a plot variance of 300 on one axis, taken alone, it is 100 / 400 = 0.25, so an
    // innovation of 40 m moves the estimate 10 m.
    const Eigen::Matrix<double, 4, 2> K = track.P.leftCols<2>() * S.inverse();
    track.x += K * innovation;
    // Joseph form keeps P symmetric and positive over thousands of scans.
    Eigen::Matrix4d IKH = Eigen::Matrix4d::Identity();
    IKH.leftCols<2>() -= K;
    track.P = IKH * track.P * IKH.transpose() + K * R * K.transpose();
    ++track.updates;
    track.history.push_back({track.t, {track.x(0), track.x(1)}});
    while (static_cast<int>(track.history.size()) > settings_.historyLength)
        track.history.pop_front();
}

// Starts a track from one plot; the caller has already checked maxTracks. The velocity starts at
// zero with a wide sigma, so the next plots decide it. The push and the sort move elements of
// tracks_, so references into it do not outlast this call and the new track has to be found again
// by its id.
int Tracker::newTrack(const FreePlot& plot, Acquisition acquisition)
{
    int id = 1;
    std::vector<int> ids;
    for (const Track& t : tracks_)
        ids.push_back(t.id);
    // The search for the lowest free number needs ascending ids: with 1, 2 and 4 in use, id steps
    // to 2, then 3, and stays there since 4 does not match. A lost track holds its number until it
    // is removed.
    std::sort(ids.begin(), ids.end());
    for (int used : ids)
        if (used == id)
            ++id;
    Track t;
    t.id = id;
    t.acquisition = acquisition;
    t.x << plot.positionM.east, plot.positionM.north, 0, 0;
    t.P.setZero();
    t.P.topLeftCorner<2, 2>() = plotCovariance(plot.plot, settings_);
    const double sv = settings_.initialSpeedSigmaKn * kMetresPerSecondPerKnot;
    t.P(2, 2) = t.P(3, 3) = sv * sv;
    t.t = plot.plot.seconds;
    t.seen = 1;
    t.scans = 1;
    t.updates = 1;
    t.history.push_back({t.t, plot.positionM});
    // A track the operator picks inside a zone is no news to them.
    t.newTargetRaised = acquisition == Acquisition::Manual && inGuardZone(plot.positionM);
    tracks_.push_back(std::move(t));
    std::sort(tracks_.begin(), tracks_.end(), [](const Track& a, const Track& b) { return a.id < b.id; });
    return id;
}

// The zones are sectors in range and bearing from own ship's position at the last update, so they
// travel with own ship while the tracks stay in the fixed frame.
bool Tracker::inGuardZone(EastNorth p) const
{
    double range, bearing;
    RangeBearingOf({p.east - own_.positionM.east, p.north - own_.positionM.north}, range, bearing);
    const double nm = range / kMetresPerNm;
    for (const GuardZone& z : zones_)
        if (InSector(z, nm, bearing))
            return true;
    return false;
}

// Sectors travel with own ship as the guard zones do. Places barred in other ways are asked of
// barred_ in autoAcquire().
bool Tracker::inExclusion(EastNorth p) const
{
    if (exclusions_.empty())
        return false;
    double range, bearing;
    RangeBearingOf({p.east - own_.positionM.east, p.north - own_.positionM.north}, range, bearing);
    const double nm = range / kMetresPerNm;
    for (const GuardZone& z : exclusions_)
        if (InSector(z, nm, bearing))
            return true;
    return false;
}

namespace {

// Throws at the first bad sector, before the caller assigns the list, so a refused list leaves the
// former one in force. The angles need only be finite; a start greater than the end is accepted.
void checkSectors(std::span<const GuardZone> zones, const char* what)
{
    for (const GuardZone& z : zones)
        if (!std::isfinite(z.innerNm) || !std::isfinite(z.outerNm) || !std::isfinite(z.startDeg) ||
            !std::isfinite(z.endDeg) || z.innerNm < 0 || z.outerNm <= z.innerNm)
            throw std::invalid_argument(std::string(what) +
                                        ": ranges must be 0 <= inner < outer, all values finite");
}

}  // namespace

void Tracker::setExclusionSectors(std::span<const GuardZone> sectors)
{
    // Counted before the checks, so a refused call raises the revision as well.
    ++revision_;
    if (sectors.size() > kMaxExclusionAreas)
        throw std::invalid_argument("at most " + std::to_string(kMaxExclusionAreas) + " exclusion areas");
    checkSectors(sectors, "exclusion area");
    exclusions_.assign(sectors.begin(), sectors.end());
}

// Tentative histories are not touched here; if the list is empty, autoAcquire() clears them at the
// next update.
void Tracker::setGuardZones(std::span<const GuardZone> zones)
{
    ++revision_;
    if (zones.size() > 2)
        throw std::invalid_argument("at most two guard zones");
    checkSectors(zones, "guard zone");
    zones_.assign(zones.begin(), zones.end());
}

// A state that is not finite, or whose time goes back, throws before anything but revision_ has
// changed. An equal time is accepted. The order of the steps matters: own ship before the plots,
// tracks before automatic acquisition, and acknowledgements last, when each track has its new
// estimate.
void Tracker::update(const OwnShipState& own, std::span<const Plot> plots, std::span<const Plot> large)
{
    ++revision_;
    if (!finite(own))
        throw std::invalid_argument("own ship's time, position, course or speed is not finite");
    if (started_ && own.seconds < own_.seconds)
        throw std::invalid_argument("own ship's time goes back");
    // At a repeated time the former interval stays; an interval of zero would shrink the reach
    // that clutterInGate() works with to the bare minimum gate.
    if (started_ && own.seconds > own_.seconds)
        scanSeconds_ = own.seconds - own_.seconds;
    // ownAt() reckons from own_, so the new state must be in place before any plot is.
    own_ = own;
    started_ = true;
    ++scan_;

    freePlots_.clear();
    for (const Plot& p : plots) {
        if (!std::isfinite(p.rangeMetres) || !std::isfinite(p.bearingDeg) || !std::isfinite(p.seconds))
            continue;
        // A plot is laid off from where own ship was at the plot's own moment of the turn. At 10
        // m/s, using the scan's time for a plot seen 2 s earlier would shift it by 20 m.
        const EastNorth at = ownAt(p.seconds);
        const EastNorth d = OffsetOf(p.rangeMetres, p.bearingDeg);
        freePlots_.push_back({p, {at.east + d.east, at.north + d.north}, scan_});
    }
    // The large echoes of this scan and the one before.
    std::erase_if(largeEchoes_, [this](const FreePlot& e) { return e.scan < scan_ - 1; });
    for (const Plot& p : large) {
        if (!std::isfinite(p.rangeMetres) || !std::isfinite(p.bearingDeg) || !std::isfinite(p.seconds) ||
            !std::isfinite(p.depthMetres) || !std::isfinite(p.widthDeg))
            continue;
        const EastNorth at = ownAt(p.seconds);
        const EastNorth d = OffsetOf(p.rangeMetres, p.bearingDeg);
        largeEchoes_.push_back({p, {at.east + d.east, at.north + d.north}, scan_});
    }

    // Candidate pairs inside the gates, nearest first.
    struct Pair {
        double d2;
        int track;
        int plot;
    };
    std::vector<Pair> pairs;
    const double plotVar = settings_.rangeSigmaMetres * settings_.rangeSigmaMetres;
    for (int i = 0; i < static_cast<int>(tracks_.size()); ++i) {
        const Track& t = tracks_[i];
        if (t.status == TrackStatus::Lost)
            continue;
        // The predicted position's spread at the scan's time, and the gate.
        const double dt = std::max(0.0, own.seconds - t.t);
        // The position variance carried over dt and summed over both axes: position, velocity
        // times dt squared, and twice dt times the terms linking them, plus the plot's range
        // variance once per axis. It is worked out here because P stays at the last correction
        // through missed scans.
        const double var = t.P(0, 0) + t.P(1, 1) + dt * dt * (t.P(2, 2) + t.P(3, 3)) +
                           2 * dt * (t.P(0, 2) + t.P(1, 3)) + 2 * plotVar;
        // For example, a minimum of 50 m, 3 sigmas, a variance of 400 and a growth of 20 m after
        // two misses give 50 + 3 * 20 + 20 * 2 = 150 m.
        const double gate = settings_.gateMinMetres + settings_.gateSigmas * std::sqrt(std::max(var, 0.0)) +
                            settings_.gateGrowthMetres * t.missedInRow;
        const double gate2 = gate * gate;
        for (int j = 0; j < static_cast<int>(freePlots_.size()); ++j) {
            const FreePlot& p = freePlots_[j];
            // The prediction is for the plot's own time, which may lie before the scan's.
            const double h = p.plot.seconds - t.t;
            const double de = p.positionM.east - (t.x(0) + t.x(2) * h);
            const double dn = p.positionM.north - (t.x(1) + t.x(3) * h);
            const double d2 = de * de + dn * dn;
            if (d2 <= gate2)
                pairs.push_back({d2, i, j});
        }
    }
    // Shortest distance first, each track and each plot used once. If plot 1 lies 10 m from track
    // A and 20 m from track B, and plot 2 lies 50 m from B, A takes plot 1, the pair of 20 m is
    // passed over and B takes plot 2.
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.d2 < b.d2; });
    std::vector<int> plotOf(tracks_.size(), -1);
    std::vector<char> taken(freePlots_.size(), 0);
    for (const Pair& p : pairs) {
        if (plotOf[p.track] >= 0 || taken[p.plot])
            continue;
        plotOf[p.track] = p.plot;
        taken[p.plot] = 1;
    }

    takenPlots_.clear();
    // Tracks to remove are collected and cancelled after the loop: plotOf goes by position in
    // tracks_, and an erase in between would shift the rest.
    std::vector<int> dropped;
    const double settled = settings_.settledSpeedSigmaKn * kMetresPerSecondPerKnot;
    const double fastest = settings_.maxSpeedKn * kMetresPerSecondPerKnot;
    for (int i = 0; i < static_cast<int>(tracks_.size()); ++i) {
        Track& t = tracks_[i];
        if (t.status == TrackStatus::Lost)
            continue;
        // One bit a scan with the newest lowest; the bit stays 0 unless a plot was paired.
        t.seen <<= 1;
        ++t.scans;
        if (plotOf[i] >= 0) {
            t.seen |= 1;
            t.missedInRow = 0;
            correct(t, freePlots_[plotOf[i]]);
            takenPlots_.emplace_back(t.id, freePlots_[plotOf[i]]);
        } else {
            ++t.missedInRow;
        }
        const int window = std::min(t.scans, kWindow);
        const uint32_t mask = (1u << window) - 1;
        const int seenOf = std::popcount(t.seen & mask);
        const bool confirmed = t.updates >= settings_.confirmScans;
        // More than five misses in the window end a track: one seen in 4 of its last 10 scans
        // goes, one seen in 5 stays. A new track that misses every scan after its first goes at
        // the sixth miss, with 1 seen of 7. An unconfirmed automatic track vanishes without an
        // alarm; any other stays listed as lost until it is acknowledged or cancelled.
        if (window - seenOf > kWindow - kNeedSeen) {
            if (t.acquisition == Acquisition::Automatic && !confirmed) {
                dropped.push_back(t.id);
            } else {
                t.status = TrackStatus::Lost;
                t.lostAlarm = true;
            }
            continue;
        }
        // The excess speed must last for fastDropSeconds, and one scan at or below the limit
        // starts the clock afresh, so a brief jump of the estimate does not cost the track. Manual
        // tracks are dropped by this rule too, with no lost alarm.
        if (std::hypot(t.x(2), t.x(3)) > fastest) {
            if (!t.fastSince)
                t.fastSince = own.seconds;
            if (own.seconds - *t.fastSince >= settings_.fastDropSeconds) {
                dropped.push_back(t.id);
                continue;
            }
        } else {
            t.fastSince.reset();
        }
        // The less certain of the two velocity axes decides. A settled track does not return to
        // Acquiring, even if its uncertainty grows again over missed scans.
        if (t.status == TrackStatus::Acquiring && t.updates >= settings_.minUpdatesToSettle &&
            std::sqrt(std::max(t.P(2, 2), t.P(3, 3))) < settled)
            t.status = TrackStatus::Tracking;
        // newTargetRaised stays set once the alarm is acknowledged, so a track that leaves a zone
        // and comes back raises no second alarm.
        if (confirmed && !t.newTargetRaised && inGuardZone({t.x(0), t.x(1)})) {
            t.newTargetRaised = true;
            t.newTargetAlarm = true;
        }
    }
    // cancel() also takes the track's plot out of takenPlots_. That plot stays marked as taken, so
    // it is not offered as unused in this scan.
    for (int id : dropped)
        cancel(id);

    // The plots no track took wait for the operator's acquire(); inside a
    // guard zone they may start tracks of their own.
    std::vector<FreePlot> unused;
    for (int j = 0; j < static_cast<int>(freePlots_.size()); ++j)
        if (!taken[j])
            unused.push_back(freePlots_[j]);
    // Must run before the leftovers become freePlots_, since it removes plots that have just
    // become tracks. A track started here is first tested for the new-target alarm at the next
    // update, the loop over the tracks being over.
    autoAcquire(unused);
    freePlots_ = std::move(unused);

    // CPA acknowledgements hold only while the condition does.
    const EastNorth ownVelocity = VelocityOf(own_.courseDeg, own_.speedKn);
    // Once the danger has passed the acknowledgement lapses, so the same track alarms again if it
    // becomes dangerous later.
    for (Track& t : tracks_)
        if (t.cpaAcknowledged && !(t.status == TrackStatus::Tracking && dangerous(cpaOf(t, ownVelocity))))
            t.cpaAcknowledged = false;
}

bool Tracker::contains(const FreePlot& plot, EastNorth at, double tolerance) const
{
    // The echo's extent: its depth along the line of sight from own ship,
    // its width across it, round the plot's centre.
    const double b = plot.plot.bearingDeg * kDeg;
    const double de = at.east - plot.positionM.east, dn = at.north - plot.positionM.north;
    const double along = de * std::sin(b) + dn * std::cos(b);
    const double across = de * std::cos(b) - dn * std::sin(b);
    const double halfDepth = plot.plot.depthMetres / 2 + tolerance;
    // The angular width becomes metres at the echo's range: 2 degrees at 6000 m is about 209 m, so
    // half of it is 105 m, plus the tolerance.
    const double halfWidth = plot.plot.rangeMetres * plot.plot.widthDeg * kDeg / 2 + tolerance;
    return std::abs(along) <= halfDepth && std::abs(across) <= halfWidth;
}

bool Tracker::containsWide(const FreePlot& echo, EastNorth at, double margin) const
{
    // In range and bearing from where own ship saw the echo: one tens of
    // degrees wide is no box.
    const EastNorth centre = OffsetOf(echo.plot.rangeMetres, echo.plot.bearingDeg);
    double range, bearing;
    // The echo's position less its offset is where own ship stood when it was seen. Measuring from
    // there keeps the test right for echoes of the scan before, when own ship was elsewhere.
    RangeBearingOf({at.east - echo.positionM.east + centre.east, at.north - echo.positionM.north + centre.north},
                   range, bearing);
    if (std::abs(range - echo.plot.rangeMetres) > echo.plot.depthMetres / 2 + margin)
        return false;
    // remainder() takes the short way round north: 350 against 10 differs by 340, which becomes
    // -20 and so 20 degrees off. The angle beyond the echo's edge is then turned into an arc in
    // metres to compare with the margin; within the edges it is negative and passes.
    const double off = std::abs(std::remainder(bearing - echo.plot.bearingDeg, 360.0));
    return (off - echo.plot.widthDeg / 2) * kDeg * range <= margin;
}

// Picks the nearest echo of the last scan whose extent holds the place. If a track already has it,
// that track's number comes back and nothing new starts; if it is free, a manual track starts on
// it. A negative tolerance counts as zero.
Tracker::Acquired Tracker::acquireEcho(double rangeMetres, double bearingDeg, std::optional<double> toleranceMetres)
{
    ++revision_;
    if (!started_ || !std::isfinite(rangeMetres) || !std::isfinite(bearingDeg))
        return {};
    const double tolerance = std::max(0.0, toleranceMetres.value_or(settings_.echoToleranceMetres));
    const EastNorth d = OffsetOf(rangeMetres, bearingDeg);
    const EastNorth at{own_.positionM.east + d.east, own_.positionM.north + d.north};
    const auto distance2 = [&at](const FreePlot& p) {
        const double de = p.positionM.east - at.east, dn = p.positionM.north - at.north;
        return de * de + dn * dn;
    };
    // The nearest echo whose extent holds the place, tracked or free.
    std::optional<double> bestD2;
    int bestTrack = 0, bestFree = -1;
    for (const auto& [id, plot] : takenPlots_)
        if (contains(plot, at, tolerance) && (!bestD2 || distance2(plot) < *bestD2)) {
            bestD2 = distance2(plot);
            bestTrack = id;
        }
    // Runs after the tracked echoes and needs a strictly shorter distance, so at equal distance
    // the tracked one wins. A nearer free echo clears bestTrack.
    for (int j = 0; j < static_cast<int>(freePlots_.size()); ++j)
        if (contains(freePlots_[j], at, tolerance) && (!bestD2 || distance2(freePlots_[j]) < *bestD2)) {
            bestD2 = distance2(freePlots_[j]);
            bestFree = j;
            bestTrack = 0;
        }
    if (bestTrack != 0 && track(bestTrack))
        return {Outcome::Tracked, bestTrack};
    if (bestFree < 0)
        return {};
    // Reached only once a free echo has been found, so a request that hits nothing is not counted
    // as refused for want of room.
    if (static_cast<int>(tracks_.size()) >= settings_.maxTracks) {
        ++refused_;
        fullRefused_ = true;
        return {Outcome::Full, 0};
    }
    // Copied before the erase, which would leave a reference to the element invalid. Taking the
    // plot out keeps a second request from starting another track on the same echo.
    const FreePlot chosen = freePlots_[bestFree];
    freePlots_.erase(freePlots_.begin() + bestFree);
    return {Outcome::Acquired, newTrack(chosen, Acquisition::Manual)};
}

// Unlike acquireEcho(), this looks at distance alone, not at the echo's extent, and at free plots
// only: the nearest within manualGateMetres becomes a track.
Tracker::Acquired Tracker::acquireNearest(double rangeMetres, double bearingDeg)
{
    ++revision_;
    if (!started_ || !std::isfinite(rangeMetres) || !std::isfinite(bearingDeg))
        return {};
    const EastNorth d = OffsetOf(rangeMetres, bearingDeg);
    const EastNorth at{own_.positionM.east + d.east, own_.positionM.north + d.north};
    int best = -1;
    // Starting from the squared gate makes one comparison serve as both limit and search; a plot
    // exactly on the gate still counts.
    double bestD2 = settings_.manualGateMetres * settings_.manualGateMetres;
    for (int j = 0; j < static_cast<int>(freePlots_.size()); ++j) {
        const double de = freePlots_[j].positionM.east - at.east;
        const double dn = freePlots_[j].positionM.north - at.north;
        const double d2 = de * de + dn * dn;
        if (d2 <= bestD2) {
            bestD2 = d2;
            best = j;
        }
    }
    if (best < 0)
        return {};
    if (static_cast<int>(tracks_.size()) >= settings_.maxTracks) {
        ++refused_;
        fullRefused_ = true;
        return {Outcome::Full, 0};
    }
    const FreePlot chosen = freePlots_[best];
    freePlots_.erase(freePlots_.begin() + best);
    return {Outcome::Acquired, newTrack(chosen, Acquisition::Manual)};
}

// No plot in reach and no room both come back as nullopt; acquireNearest() tells them apart.
std::optional<int> Tracker::acquire(double rangeMetres, double bearingDeg)
{
    const Acquired a = acquireNearest(rangeMetres, bearingDeg);
    if (a.outcome == Outcome::Acquired)
        return a.id;
    return std::nullopt;
}

// largeEchoes_ holds this scan's and the last one's, so a large echo that goes unseen for a single
// scan still bars the places beside it.
bool Tracker::besideLarge(EastNorth p) const
{
    for (const FreePlot& e : largeEchoes_)
        if (containsWide(e, p, settings_.largeEchoMarginMetres))
            return true;
    return false;
}

bool Tracker::shipSized(const Plot& p) const
{
    // The beam paints a ship over about its width; a speck narrower than
    // half of it is the sea's or the rain's.
    if (p.widthDeg < settings_.minEchoWidthDeg)
        return false;
    // The beam and the pulse smear an echo, so their spread comes off first: with a spread of 2
    // degrees, an echo 3 degrees wide at 6000 m counts as 1 degree, about 105 m. The width stops
    // at zero; a negative depth simply passes.
    const double across = std::max(0.0, p.widthDeg - settings_.beamSpreadDeg) * kDeg * p.rangeMetres;
    const double along = p.depthMetres - settings_.pulseSpreadMetres;
    return across <= settings_.maxShipMetres && along <= settings_.maxShipMetres;
}

// Whether one straight course at one speed up to maxSpeedKn puts each plot
// where it was seen, within autoFitSigmas of its own error: a least-squares
// line through the plots against time.
bool Tracker::consistent(const std::vector<FreePlot>& plots) const
{
    const size_t n = plots.size();
    // One plot fixes no speed, so there is nothing for it to contradict.
    if (n < 2)
        return true;
    double tMean = 0, eMean = 0, nMean = 0;
    for (const FreePlot& p : plots) {
        tMean += p.plot.seconds;
        eMean += p.positionM.east;
        nMean += p.positionM.north;
    }
    // Times and places are taken from their means, which reduces each slope to a ratio of sums.
    // For times 0, 3, 6 s and easts 0, 30, 60 m, ste = 90 + 0 + 90 = 180 and stt = 9 + 0 + 9 = 18,
    // so the east speed is 10 m/s.
    tMean /= n;
    eMean /= n;
    nMean /= n;
    double stt = 0, ste = 0, stn = 0;
    for (const FreePlot& p : plots) {
        const double dt = p.plot.seconds - tMean;
        stt += dt * dt;
        ste += dt * (p.positionM.east - eMean);
        stn += dt * (p.positionM.north - nMean);
    }
    // Plots all of one time give no slope, and the division below would be by zero.
    if (!(stt > 0))
        return false;
    const double ve = ste / stt, vn = stn / stt;
    if (std::hypot(ve, vn) > settings_.maxSpeedKn * kMetresPerSecondPerKnot)
        return false;
    const double k2 = settings_.autoFitSigmas * settings_.autoFitSigmas;
    for (const FreePlot& p : plots) {
        const double dt = p.plot.seconds - tMean;
        const Eigen::Vector2d r(p.positionM.east - (eMean + ve * dt), p.positionM.north - (nMean + vn * dt));
        // The plot's own error, with the spread its echo's extent allows.
        Eigen::Matrix2d R = plotCovariance(p.plot, settings_);
        const double spread = p.plot.depthMetres / 4;
        R += spread * spread * Eigen::Matrix2d::Identity();
        // The squared miss in units of the plot's own error: 50 m off with a sigma of 20 m in that
        // direction is 6.25, which passes at 3 sigmas (9) but not at 2 (4). One plot out of line
        // fails the whole set.
        if (r.dot(R.inverse() * r) > k2)
            return false;
    }
    return true;
}

// The clutter map: plots no track took, counted per cell of range and
// bearing round own ship and per class of strength (a factor of two each),
// averaged over the last scans. What may pass for an echo is a plot of
// about its strength or more: the weaker ones no tentative history takes.
namespace {
constexpr double kClutterRangeNm = 0.25;
constexpr int kClutterBearings = 36;
constexpr int kClutterRanges = 200;  // to 50 nm
constexpr int kStrengthClasses = 16;
constexpr double kClutterAlpha = 0.25;
constexpr int kWeakerClasses = 2;  // a tentative history takes plots down to a quarter of its first

// The floor of 1 keeps the logarithm from going below zero. A strength of 200 has log2 of 7.64 and
// falls in class 7; from 32768 up everything shares class 15.
int strengthClass(double strength)
{
    return std::clamp(static_cast<int>(std::floor(std::log2(std::max(strength, 1.0)))), 0, kStrengthClasses - 1);
}

// Returns the range cell and sets b to the bearing's band: 0.6 nm at 95 degrees is cell 2, band 9.
// Ranges past the map's end are counted in its last cell.
int clutterCell(double rangeM, double bearingDeg, int& b)
{
    b = std::clamp(static_cast<int>(bearingDeg / (360.0 / kClutterBearings)), 0, kClutterBearings - 1);
    return std::min(static_cast<int>(rangeM / kMetresPerNm / kClutterRangeNm), kClutterRanges - 1);
}

// Strength varies fastest, then bearing, then range: cell 2, band 9, class 7 is (2 * 36 + 9) * 16
// + 7 = 1303.
size_t clutterIndex(int range, int bearing, int strength)
{
    return (static_cast<size_t>(range) * kClutterBearings + static_cast<size_t>(bearing)) * kStrengthClasses +
           static_cast<size_t>(strength);
}
}  // namespace

// Gets the plots that tracks left over, so echoes already tracked do not count as clutter. Cells
// are in range and bearing from own ship's present position, so the map moves with own ship.
void Tracker::updateClutterMap(const std::vector<FreePlot>& unused)
{
    if (clutter_.empty())
        clutter_.assign(static_cast<size_t>(kClutterRanges) * kClutterBearings * kStrengthClasses, 0.0f);
    ++clutterScans_;
    // A plain mean over the first scans, then a running one.
    const float alpha = static_cast<float>(std::max(kClutterAlpha, 1.0 / static_cast<double>(clutterScans_)));
    for (float& c : clutter_)
        c *= 1 - alpha;
    for (const FreePlot& p : unused) {
        double range, bearing;
        RangeBearingOf({p.positionM.east - own_.positionM.east, p.positionM.north - own_.positionM.north}, range,
                       bearing);
        int b = 0;
        const int r = clutterCell(range, bearing, b);
        clutter_[clutterIndex(r, b, strengthClass(p.plot.strength))] += alpha;
    }
}

// How many other plots to expect by chance within a ship's reach of this place over one scan: the
// mean count in the cells around it, divided by their area, times the area of the reach. An empty
// map gives 0.
double Tracker::clutterInGate(EastNorth p, double strength) const
{
    if (clutter_.empty())
        return 0;
    double range, bearing;
    RangeBearingOf({p.east - own_.positionM.east, p.north - own_.positionM.north}, range, bearing);
    int b = 0;
    const int r = clutterCell(range, bearing, b);
    const int r0 = std::max(r - 1, 0), r1 = std::min(r + 1, kClutterRanges - 1);
    // Starts two classes below the plot's own, matching what a tentative history accepts: a plot
    // of class 7 is weighed against classes 5 to 15.
    const int weakest = std::max(strengthClass(strength) - kWeakerClasses, 0);
    double plots = 0;
    for (int i = r0; i <= r1; ++i)
        for (int k = -1; k <= 1; ++k)
            for (int c = weakest; c < kStrengthClasses; ++c)
                plots += clutter_[clutterIndex(i, (b + k + kClutterBearings) % kClutterBearings, c)];
    // Less the echo itself, spread over the cells' area.
    const double inner = r0 * kClutterRangeNm * kMetresPerNm, outer = (r1 + 1) * kClutterRangeNm * kMetresPerNm;
    const double area = 3.0 / kClutterBearings * std::numbers::pi * (outer * outer - inner * inner);
    const double reach = settings_.maxSpeedKn * kMetresPerSecondPerKnot * scanSeconds_ + settings_.gateMinMetres;
    return std::max(plots - 1, 0.0) / area * std::numbers::pi * reach * reach;
}

// Builds tracks from plots that fit together over several scans. Candidates extend tentative
// histories or start new ones; a history seen often enough becomes a track, and its newest plot
// then leaves unused. Other plots stay there, so the operator can still acquire an echo that a
// history is using.
void Tracker::autoAcquire(std::vector<FreePlot>& unused)
{
    // Without guard zones no automatic track can start, and the clutter map is not updated either.
    if (zones_.empty()) {
        tentatives_.clear();
        return;
    }
    const int window = settings_.autoWindowScans;
    const uint32_t mask = (1u << window) - 1;
    // Has to come before the candidates are chosen, since clutterInGate() takes one plot off its
    // sum for the echo itself, which this call has just counted.
    updateClutterMap(unused);
    // The plots that may start a track: inside a zone, clear of land and
    // exclusion areas, no larger than a ship, where clutter is sparse.
    std::vector<int> candidates;
    for (int j = 0; j < static_cast<int>(unused.size()); ++j) {
        const FreePlot& p = unused[j];
        // The cheap tests first: in clutter most plots go at the map.
        if (inGuardZone(p.positionM) && shipSized(p.plot) && !inExclusion(p.positionM) &&
            clutterInGate(p.positionM, p.plot.strength) <= settings_.maxClutterInGate &&
            !besideLarge(p.positionM) && !(barred_ && barred_(p.positionM)))
            candidates.push_back(j);
    }
    // Each tentative takes the nearest candidate a ship of up to maxSpeedKn
    // could have reached from its last plot, nearest first over all pairs.
    struct Pair {
        double d2;
        int tentative;
        int plot;
    };
    std::vector<Pair> pairs;
    const double fastest = settings_.maxSpeedKn * kMetresPerSecondPerKnot;
    for (int i = 0; i < static_cast<int>(tentatives_.size()); ++i) {
        const FreePlot& last = tentatives_[i].plots.back();
        // Measured against the first plot of the history, not the last, so a history cannot slide
        // step by step to ever weaker echoes.
        const int weakest = strengthClass(tentatives_[i].plots.front().plot.strength) - kWeakerClasses;
        for (int j : candidates) {
            const FreePlot& p = unused[j];
            if (strengthClass(p.plot.strength) < weakest)
                continue;
            const double dt = std::max(0.0, p.plot.seconds - last.plot.seconds);
            // Half of both depths is added because the centre of a long echo may shift along it
            // from scan to scan without the ship having moved that far.
            const double slack = settings_.gateMinMetres + (last.plot.depthMetres + p.plot.depthMetres) / 2;
            const double reach = fastest * dt + slack;
            const double de = p.positionM.east - last.positionM.east, dn = p.positionM.north - last.positionM.north;
            const double d2 = de * de + dn * dn;
            if (d2 <= reach * reach)
                pairs.push_back({d2, i, j});
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.d2 < b.d2; });
    std::vector<int> plotOf(tentatives_.size(), -1);
    std::vector<char> used(unused.size(), 0);
    for (const Pair& p : pairs) {
        if (plotOf[p.tentative] >= 0 || used[p.plot])
            continue;
        plotOf[p.tentative] = p.plot;
        used[p.plot] = 1;
    }
    std::vector<Tentative> kept;
    std::vector<char> promoted(unused.size(), 0);
    for (int i = 0; i < static_cast<int>(tentatives_.size()); ++i) {
        Tentative& t = tentatives_[i];
        t.seen <<= 1;
        ++t.scans;
        if (plotOf[i] >= 0) {
            t.seen |= 1;
            // The plot just added belongs to this scan and the window is at least one scan, so the
            // trimming below cannot empty the history.
            t.plots.push_back(unused[plotOf[i]]);
            // Only the plots of the window count; one that no single
            // motion explains with the rest starts the history again.
            while (t.plots.front().scan <= scan_ - window)
                t.plots.erase(t.plots.begin());
            if (!consistent(t.plots)) {
                t.plots.erase(t.plots.begin(), t.plots.end() - 1);
                t.seen = 1;
                t.scans = 1;
            }
        }
        const int scans = std::min(t.scans, window);
        const int seen = std::popcount(t.seen & mask);
        // With a window of 5 and 3 sightings needed, the third miss ends a history: 3 is more than
        // 5 - 3.
        if (scans - seen > window - settings_.autoSeenScans)
            continue;  // can no longer make it
        // A plot in this scan is required as well, so that the history has just been trimmed and
        // tested for a single motion, and the track starts from a fresh sighting.
        if (seen >= settings_.autoSeenScans && plotOf[i] >= 0) {
            if (static_cast<int>(tracks_.size()) >= settings_.maxTracks) {
                // Counted once per history, though it may be refused scan after scan. It is kept
                // and can still become a track if room appears in time.
                if (!t.refused) {
                    ++refused_;
                    fullRefused_ = true;
                    t.refused = true;
                }
            } else {
                // The track begins at the oldest plot and is corrected with the others in order of
                // time, so it already has a velocity when it first appears.
                const int id = newTrack(t.plots.front(), Acquisition::Automatic);
                Track& track =
                    *std::find_if(tracks_.begin(), tracks_.end(), [id](const Track& x) { return x.id == id; });
                for (size_t k = 1; k < t.plots.size(); ++k)
                    correct(track, t.plots[k]);
                // The sightings of the tentative stage carry over, so the rule on missed scans in
                // update() judges the track on its whole recent record.
                track.seen = t.seen & mask;
                track.scans = scans;
                track.updates = static_cast<int>(t.plots.size());
                promoted[plotOf[i]] = 1;
                takenPlots_.emplace_back(id, t.plots.back());
                continue;
            }
        }
        kept.push_back(std::move(t));
    }
    tentatives_ = std::move(kept);
    // Candidates that no history took start their own, up to the cap; past it they are left out
    // and may try again with a later scan's plots.
    for (int j : candidates)
        if (!used[j] && tentatives_.size() < kMaxTentatives)
            tentatives_.push_back({{unused[j]}, 1, 1, false});
    std::vector<FreePlot> left;
    for (int j = 0; j < static_cast<int>(unused.size()); ++j)
        if (!promoted[j])
            left.push_back(unused[j]);
    unused = std::move(left);
}

// For a lost track the acknowledgement removes it. For a live one it silences the alarms, but a
// CPA warning is marked as acknowledged only if the danger exists at this moment, so a future one
// cannot be silenced in advance.
bool Tracker::acknowledge(int id)
{
    ++revision_;
    for (auto it = tracks_.begin(); it != tracks_.end(); ++it) {
        if (it->id != id)
            continue;
        if (it->status == TrackStatus::Lost)
            return removeTrack(it);
        it->newTargetAlarm = false;
        it->lostAlarm = false;
        if (it->status == TrackStatus::Tracking && dangerous(cpaOf(*it, VelocityOf(own_.courseDeg, own_.speedKn))))
            it->cpaAcknowledged = true;
        return true;
    }
    return false;
}

bool Tracker::cancel(int id)
{
    ++revision_;
    return removeTrack(std::find_if(tracks_.begin(), tracks_.end(), [id](const Track& t) { return t.id == id; }));
}

// The one place where tracks are erased; the end iterator stands for an unknown number and gives
// false. It drops the track's plot from takenPlots_, so acquireEcho() does not answer with a
// number that is gone, and clears fullRefused_ because there is room again.
bool Tracker::removeTrack(std::vector<Track>::iterator it)
{
    if (it == tracks_.end())
        return false;
    // Copied first, as the iterator is no longer valid after the erase.
    const int id = it->id;
    tracks_.erase(it);
    std::erase_if(takenPlots_, [id](const auto& taken) { return taken.first == id; });
    fullRefused_ = false;
    return true;
}

// Own velocity is a parameter so that trialManoeuvre() can ask about another course and speed from
// the same positions.
CpaTcpa Tracker::cpaOf(const Track& t, EastNorth ownVelocity) const
{
    // The target carried to own ship's time, or a lost one where it was last seen.
    const double dt = t.status == TrackStatus::Lost ? 0.0 : own_.seconds - t.t;
    // For a lost track own ship is carried back to the time of the last correction, so both
    // positions belong to the same moment.
    const EastNorth ownPos = t.status == TrackStatus::Lost ? ownAt(t.t) : own_.positionM;
    const EastNorth rel{t.x(0) + t.x(2) * dt - ownPos.east, t.x(1) + t.x(3) * dt - ownPos.north};
    return ComputeCpa(rel, {t.x(2) - ownVelocity.east, t.x(3) - ownVelocity.north});
}

// A TCPA of zero or less means the closest point is now or already past, which is no danger
// however small the distance.
bool Tracker::dangerous(const CpaTcpa& c) const
{
    return c.cpaNm < settings_.cpaLimitNm && c.tcpaMin > 0 && c.tcpaMin < settings_.tcpaLimitMin;
}

// Works everything out afresh from the stored estimate. A live track is carried to own ship's
// time; a lost one stays at its last correction, with range and bearing taken from where own ship
// was then.
TrackReport Tracker::report(const Track& t) const
{
    TrackReport r;
    r.id = t.id;
    r.status = t.status;
    r.acquisition = t.acquisition;
    const bool lost = t.status == TrackStatus::Lost;
    r.seconds = lost ? t.t : own_.seconds;
    const double dt = r.seconds - t.t;
    r.positionM = {t.x(0) + t.x(2) * dt, t.x(1) + t.x(3) * dt};
    const CourseSpeed trueMotion = CourseSpeedOf({t.x(2), t.x(3)});
    r.trueCourseDeg = trueMotion.courseDeg;
    r.trueSpeedKn = trueMotion.speedKn;
    const EastNorth ownVelocity = VelocityOf(own_.courseDeg, own_.speedKn);
    const CourseSpeed relative = CourseSpeedOf({t.x(2) - ownVelocity.east, t.x(3) - ownVelocity.north});
    r.relativeCourseDeg = relative.courseDeg;
    r.relativeSpeedKn = relative.speedKn;
    const EastNorth ownPos = lost ? ownAt(t.t) : own_.positionM;
    double range;
    RangeBearingOf({r.positionM.east - ownPos.east, r.positionM.north - ownPos.north}, range, r.bearingDeg);
    r.rangeNm = range / kMetresPerNm;
    const CpaTcpa c = cpaOf(t, ownVelocity);
    r.cpaNm = c.cpaNm;
    r.tcpaMin = c.tcpaMin;
    // Only a settled track can be dangerous: while it is acquiring, its velocity is too uncertain
    // for a CPA alarm.
    r.dangerous = t.status == TrackStatus::Tracking && dangerous(c);
    r.alarms.cpa = r.dangerous && !t.cpaAcknowledged;
    r.alarms.lost = t.lostAlarm;
    r.alarms.newTarget = t.newTargetAlarm;
    return r;
}

// In ascending order of number, as newTrack() sorts and an erase keeps the order.
std::vector<TrackReport> Tracker::tracks() const
{
    std::vector<TrackReport> out;
    out.reserve(tracks_.size());
    for (const Track& t : tracks_)
        out.push_back(report(t));
    return out;
}

std::optional<TrackReport> Tracker::track(int id) const
{
    for (const Track& t : tracks_)
        if (t.id == id)
            return report(t);
    return std::nullopt;
}

// One point per correction, so missed scans leave gaps in time; an unknown number gives an empty
// list.
std::vector<TrackPoint> Tracker::history(int id) const
{
    for (const Track& t : tracks_)
        if (t.id == id)
            return {t.history.begin(), t.history.end()};
    return {};
}

// Supposes that own ship takes the new course and speed at once, from its present position, with
// the targets holding theirs. Nothing stored changes, and lost tracks are left out.
std::vector<TrialResult> Tracker::trialManoeuvre(double ownCourseDeg, double ownSpeedKn) const
{
    std::vector<TrialResult> out;
    const EastNorth v = VelocityOf(ownCourseDeg, ownSpeedKn);
    for (const Track& t : tracks_) {
        if (t.status == TrackStatus::Lost)
            continue;
        const CpaTcpa c = cpaOf(t, v);
        out.push_back({t.id, c, dangerous(c)});
    }
    return out;
}
