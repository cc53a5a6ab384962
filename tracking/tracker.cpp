#include "tracker.h"

#include "helm.h"  // NormalisedBearing

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
constexpr int kWindow = 10;   // scans in the seen-on window
constexpr int kNeedSeen = 5;  // of them

bool finite(const OwnShipState& own)
{
    return std::isfinite(own.seconds) && std::isfinite(own.positionM.east) && std::isfinite(own.positionM.north) &&
           std::isfinite(own.courseDeg) && std::isfinite(own.speedKn);
}

}  // namespace

Tracker::Tracker(TrackerSettings s) : settings_(s)
{
    const bool ok = s.rangeSigmaMetres > 0 && s.bearingSigmaDeg > 0 && s.accelerationNoise > 0 &&
                    s.initialSpeedSigmaKn > 0 && s.gateMinMetres > 0 && s.gateSigmas > 0 &&
                    s.gateGrowthMetres >= 0 && s.manualGateMetres > 0 && s.settledSpeedSigmaKn > 0 &&
                    s.minUpdatesToSettle > 0 && s.confirmScans > 0 && s.cpaLimitNm > 0 && s.tcpaLimitMin > 0 &&
                    s.maxTracks > 0 && s.historyLength > 0;
    if (!ok)
        throw std::invalid_argument("tracker settings: every sigma, gate, limit and capacity must be positive");
}

EastNorth Tracker::ownAt(double seconds) const
{
    const EastNorth v = VelocityOf(own_.courseDeg, own_.speedKn);
    const double dt = seconds - own_.seconds;
    return {own_.positionM.east + v.east * dt, own_.positionM.north + v.north * dt};
}

void Tracker::predict(Track& track, double seconds) const
{
    const double dt = seconds - track.t;
    if (!(dt > 0))
        return;
    Eigen::Matrix4d F = Eigen::Matrix4d::Identity();
    F(0, 2) = dt;
    F(1, 3) = dt;
    const double q = settings_.accelerationNoise;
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
    const double b = plot.bearingDeg * kDeg;
    const Eigen::Vector2d along(std::sin(b), std::cos(b));
    const Eigen::Vector2d across(std::cos(b), -std::sin(b));
    const double sr = s.rangeSigmaMetres;
    const double sb = std::max(plot.rangeMetres, 1.0) * s.bearingSigmaDeg * kDeg;
    return sr * sr * along * along.transpose() + sb * sb * across * across.transpose();
}

}  // namespace

void Tracker::correct(Track& track, const FreePlot& plot) const
{
    predict(track, plot.plot.seconds);
    const Eigen::Matrix2d R = plotCovariance(plot.plot, settings_);
    const Eigen::Vector2d z(plot.positionM.east, plot.positionM.north);
    const Eigen::Vector2d innovation = z - track.x.head<2>();
    const Eigen::Matrix2d S = track.P.topLeftCorner<2, 2>() + R;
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

int Tracker::newTrack(const FreePlot& plot, Acquisition acquisition)
{
    int id = 1;
    std::vector<int> ids;
    for (const Track& t : tracks_)
        ids.push_back(t.id);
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

bool Tracker::inGuardZone(EastNorth p) const
{
    double range, bearing;
    RangeBearingOf({p.east - own_.positionM.east, p.north - own_.positionM.north}, range, bearing);
    const double nm = range / kMetresPerNm;
    for (const GuardZone& z : zones_) {
        if (nm < z.innerNm || nm > z.outerNm)
            continue;
        const double span = NormalisedBearing(z.endDeg - z.startDeg);
        if (span == 0 || NormalisedBearing(bearing - z.startDeg) <= span)
            return true;
    }
    return false;
}

void Tracker::setGuardZones(std::span<const GuardZone> zones)
{
    ++revision_;
    if (zones.size() > 2)
        throw std::invalid_argument("at most two guard zones");
    for (const GuardZone& z : zones)
        if (!std::isfinite(z.innerNm) || !std::isfinite(z.outerNm) || !std::isfinite(z.startDeg) ||
            !std::isfinite(z.endDeg) || z.innerNm < 0 || z.outerNm <= z.innerNm)
            throw std::invalid_argument("guard zone: ranges must be 0 <= inner < outer, all values finite");
    zones_.assign(zones.begin(), zones.end());
}

void Tracker::update(const OwnShipState& own, std::span<const Plot> plots)
{
    ++revision_;
    if (!finite(own))
        throw std::invalid_argument("own ship's time, position, course or speed is not finite");
    if (started_ && own.seconds < own_.seconds)
        throw std::invalid_argument("own ship's time goes back");
    own_ = own;
    started_ = true;

    freePlots_.clear();
    for (const Plot& p : plots) {
        if (!std::isfinite(p.rangeMetres) || !std::isfinite(p.bearingDeg) || !std::isfinite(p.seconds))
            continue;
        const EastNorth at = ownAt(p.seconds);
        const EastNorth d = OffsetOf(p.rangeMetres, p.bearingDeg);
        freePlots_.push_back({p, {at.east + d.east, at.north + d.north}});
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
        const double var = t.P(0, 0) + t.P(1, 1) + dt * dt * (t.P(2, 2) + t.P(3, 3)) +
                           2 * dt * (t.P(0, 2) + t.P(1, 3)) + 2 * plotVar;
        const double gate = settings_.gateMinMetres + settings_.gateSigmas * std::sqrt(std::max(var, 0.0)) +
                            settings_.gateGrowthMetres * t.missedInRow;
        const double gate2 = gate * gate;
        for (int j = 0; j < static_cast<int>(freePlots_.size()); ++j) {
            const FreePlot& p = freePlots_[j];
            const double h = p.plot.seconds - t.t;
            const double de = p.positionM.east - (t.x(0) + t.x(2) * h);
            const double dn = p.positionM.north - (t.x(1) + t.x(3) * h);
            const double d2 = de * de + dn * dn;
            if (d2 <= gate2)
                pairs.push_back({d2, i, j});
        }
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.d2 < b.d2; });
    std::vector<int> plotOf(tracks_.size(), -1);
    std::vector<char> taken(freePlots_.size(), 0);
    for (const Pair& p : pairs) {
        if (plotOf[p.track] >= 0 || taken[p.plot])
            continue;
        plotOf[p.track] = p.plot;
        taken[p.plot] = 1;
    }

    std::vector<int> dropped;
    const double settled = settings_.settledSpeedSigmaKn * kMetresPerSecondPerKnot;
    for (int i = 0; i < static_cast<int>(tracks_.size()); ++i) {
        Track& t = tracks_[i];
        if (t.status == TrackStatus::Lost)
            continue;
        t.seen <<= 1;
        ++t.scans;
        if (plotOf[i] >= 0) {
            t.seen |= 1;
            t.missedInRow = 0;
            correct(t, freePlots_[plotOf[i]]);
        } else {
            ++t.missedInRow;
        }
        const int window = std::min(t.scans, kWindow);
        const uint32_t mask = (1u << window) - 1;
        const int seenOf = std::popcount(t.seen & mask);
        const bool confirmed = t.updates >= settings_.confirmScans;
        if (window - seenOf > kWindow - kNeedSeen) {
            if (t.acquisition == Acquisition::Automatic && !confirmed) {
                dropped.push_back(t.id);
            } else {
                t.status = TrackStatus::Lost;
                t.lostAlarm = true;
            }
            continue;
        }
        if (t.status == TrackStatus::Acquiring && t.updates >= settings_.minUpdatesToSettle &&
            std::sqrt(std::max(t.P(2, 2), t.P(3, 3))) < settled)
            t.status = TrackStatus::Tracking;
        if (confirmed && !t.newTargetRaised && inGuardZone({t.x(0), t.x(1)})) {
            t.newTargetRaised = true;
            t.newTargetAlarm = true;
        }
    }
    for (int id : dropped)
        cancel(id);

    // Automatic acquisition of plots no track took, inside a guard zone; the
    // rest wait for the operator's acquire().
    std::vector<FreePlot> unused;
    for (int j = 0; j < static_cast<int>(freePlots_.size()); ++j)
        if (!taken[j])
            unused.push_back(freePlots_[j]);
    freePlots_.clear();
    for (const FreePlot& p : unused) {
        if (!zones_.empty() && inGuardZone(p.positionM) &&
            static_cast<int>(tracks_.size()) < settings_.maxTracks) {
            newTrack(p, Acquisition::Automatic);
            continue;
        }
        freePlots_.push_back(p);
    }

    // CPA acknowledgements hold only while the condition does.
    const EastNorth ownVelocity = VelocityOf(own_.courseDeg, own_.speedKn);
    for (Track& t : tracks_)
        if (t.cpaAcknowledged && !(t.status == TrackStatus::Tracking && dangerous(cpaOf(t, ownVelocity))))
            t.cpaAcknowledged = false;
}

std::optional<int> Tracker::acquire(double rangeMetres, double bearingDeg)
{
    ++revision_;
    if (!started_ || !std::isfinite(rangeMetres) || !std::isfinite(bearingDeg) ||
        static_cast<int>(tracks_.size()) >= settings_.maxTracks)
        return std::nullopt;
    const EastNorth d = OffsetOf(rangeMetres, bearingDeg);
    const EastNorth at{own_.positionM.east + d.east, own_.positionM.north + d.north};
    int best = -1;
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
        return std::nullopt;
    const FreePlot chosen = freePlots_[best];
    freePlots_.erase(freePlots_.begin() + best);
    return newTrack(chosen, Acquisition::Manual);
}

bool Tracker::acknowledge(int id)
{
    ++revision_;
    for (auto it = tracks_.begin(); it != tracks_.end(); ++it) {
        if (it->id != id)
            continue;
        if (it->status == TrackStatus::Lost) {
            tracks_.erase(it);
            return true;
        }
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
    const auto it = std::find_if(tracks_.begin(), tracks_.end(), [id](const Track& t) { return t.id == id; });
    if (it == tracks_.end())
        return false;
    tracks_.erase(it);
    return true;
}

CpaTcpa Tracker::cpaOf(const Track& t, EastNorth ownVelocity) const
{
    // The target carried to own ship's time, or a lost one where it was last seen.
    const double dt = t.status == TrackStatus::Lost ? 0.0 : own_.seconds - t.t;
    const EastNorth ownPos = t.status == TrackStatus::Lost ? ownAt(t.t) : own_.positionM;
    const EastNorth rel{t.x(0) + t.x(2) * dt - ownPos.east, t.x(1) + t.x(3) * dt - ownPos.north};
    return ComputeCpa(rel, {t.x(2) - ownVelocity.east, t.x(3) - ownVelocity.north});
}

bool Tracker::dangerous(const CpaTcpa& c) const
{
    return c.cpaNm < settings_.cpaLimitNm && c.tcpaMin > 0 && c.tcpaMin < settings_.tcpaLimitMin;
}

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
    r.dangerous = t.status == TrackStatus::Tracking && dangerous(c);
    r.alarms.cpa = r.dangerous && !t.cpaAcknowledged;
    r.alarms.lost = t.lostAlarm;
    r.alarms.newTarget = t.newTargetAlarm;
    return r;
}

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

std::vector<TrackPoint> Tracker::history(int id) const
{
    for (const Track& t : tracks_)
        if (t.id == id)
            return {t.history.begin(), t.history.end()};
    return {};
}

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
