#include "radar_tracking.h"

#include "sweep.h"
#include "video.h"
#include "world.h"

#include <GeographicLib/AzimuthalEquidistant.hpp>
#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>

namespace {

const GeographicLib::Geodesic& wgs84() { return GeographicLib::Geodesic::WGS84(); }

// How long a continuous trail reaches back.
constexpr double kContinuousTrailMin = 30;

// Even-odd rule: a ray east from p crosses the edges an odd number of times.
bool insidePolygon(const std::vector<EastNorth>& corners, EastNorth p)
{
    bool inside = false;
    for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
        const EastNorth a = corners[i], b = corners[j];
        if ((a.north > p.north) != (b.north > p.north) &&
            p.east < a.east + (p.north - a.north) * (b.east - a.east) / (b.north - a.north))
            inside = !inside;
    }
    return inside;
}

}  // namespace

TrackerSettings TrackerSettingsFor(const Scenario& scenario)
{
    TrackerSettings settings;
    settings.cpaLimitNm = scenario.tracking.cpaLimitNm;
    settings.tcpaLimitMin = scenario.tracking.tcpaLimitMin;
    const double trailMin = scenario.tracking.trailMin > 0 ? scenario.tracking.trailMin : kContinuousTrailMin;
    const int perTrail = static_cast<int>(std::ceil(trailMin * 60 / scenario.radar.rotationS)) + 8;
    settings.historyLength = std::max(settings.historyLength, perTrail);
    const double beamDeg = scenario.radar.beamwidthDeg > 0
                               ? scenario.radar.beamwidthDeg
                               : radar::defaultBeamwidthDeg(radar::bandOf(scenario.radar.band));
    settings.minEchoWidthDeg = beamDeg / 2;
    settings.beamSpreadDeg = std::max(settings.beamSpreadDeg, 2.5 * beamDeg);
    return settings;
}

ScenarioTracking::ScenarioTracking(const World& world) : ScenarioTracking(world, TrackerSettingsFor(world.scenario()))
{
}

ScenarioTracking::ScenarioTracking(const World& world, const TrackerSettings& settings)
    : world_(world),
      reference_{world.scenario().radar.latitude, world.scenario().radar.longitude},
      tracker_(settings),
      historyLength_(static_cast<size_t>(settings.historyLength))
{
    const Scenario& scenario = world.scenario();
    tracker_.setGuardZones(scenario.tracking.guardZones);
    std::vector<GuardZone> sectors;
    for (const ExclusionArea& area : scenario.tracking.exclusions) {
        if (!area.isPolygon()) {
            sectors.push_back(area.sector);
            continue;
        }
        std::vector<EastNorth> corners;
        for (const GeoPoint& corner : area.polygon)
            corners.push_back(toLocal(corner));
        exclusionPolygons_.push_back(std::move(corners));
    }
    tracker_.setExclusionSectors(sectors);
    tracker_.setBarred([this](EastNorth p) {
        for (const std::vector<EastNorth>& polygon : exclusionPolygons_)
            if (insidePolygon(polygon, p))
                return true;
        return land_ && land_(toGeo(p));
    });
    for (const TargetSettings& target : scenario.targets)
        if (target.acquire)
            toAcquire_.push_back({{target.latitude, target.longitude}, kAcquireScans});
}

EastNorth ScenarioTracking::toLocal(GeoPoint point) const
{
    const GeographicLib::AzimuthalEquidistant projection(wgs84());
    EastNorth en;
    projection.Forward(reference_.latitude, reference_.longitude, point.latitude, point.longitude, en.east,
                       en.north);
    return en;
}

GeoPoint ScenarioTracking::toGeo(EastNorth point) const
{
    const GeographicLib::AzimuthalEquidistant projection(wgs84());
    GeoPoint geo{};
    projection.Reverse(reference_.latitude, reference_.longitude, point.east, point.north, geo.latitude,
                       geo.longitude);
    return geo;
}

EastNorth ScenarioTracking::ownAt(double seconds) const
{
    const EastNorth v = VelocityOf(own_.courseDeg, own_.speedKn);
    const double dt = seconds - own_.seconds;
    return {own_.positionM.east + v.east * dt, own_.positionM.north + v.north * dt};
}

void ScenarioTracking::addSpoke(int index, int spokesPerTurn, std::span<const uint8_t> cells, double cellMetres,
                                double seconds, GeoPoint radar)
{
    if (lastIndex_ >= 0 && index < lastIndex_)
        endScan();
    extractor_.addSpoke(index, spokesPerTurn, cells, cellMetres, seconds);
    lastIndex_ = index;
    lastSeconds_ = seconds;
    radar_ = radar;
    // Each plot placed from where the radar stood as its echo closed (a
    // spoke after its last one).
    for (const Plot& plot : extractor_.takePlots()) {
        if (plot.cells < kMinPlotCells)
            continue;
        GeoPoint at{};
        wgs84().Direct(radar.latitude, radar.longitude, plot.bearingDeg, plot.rangeMetres, at.latitude,
                       at.longitude);
        plots_.push_back(plot);
        placed_.push_back(toLocal(at));
    }
    for (const Plot& echo : extractor_.takeLargeEchoes()) {
        GeoPoint at{};
        wgs84().Direct(radar.latitude, radar.longitude, echo.bearingDeg, echo.rangeMetres, at.latitude,
                       at.longitude);
        large_.push_back(echo);
        largePlaced_.push_back(toLocal(at));
    }
}

void ScenarioTracking::endScan()
{
    const World::Helm helm = world_.ownShipHelm();
    own_.seconds = std::max(lastSeconds_, haveOwn_ ? own_.seconds : lastSeconds_);
    own_.positionM = toLocal(world_.ownShipPosition(own_.seconds));
    own_.courseDeg = helm.heading;
    own_.speedKn = helm.speedKn;
    haveOwn_ = true;
    // Range and bearing from own ship as the tracker carries it to each
    // plot's time, so that the tracker puts the plot back where it was.
    for (size_t i = 0; i < plots_.size(); ++i) {
        const EastNorth from = ownAt(plots_[i].seconds);
        RangeBearingOf({placed_[i].east - from.east, placed_[i].north - from.north}, plots_[i].rangeMetres,
                       plots_[i].bearingDeg);
    }
    for (size_t i = 0; i < large_.size(); ++i) {
        const EastNorth from = ownAt(large_[i].seconds);
        RangeBearingOf({largePlaced_[i].east - from.east, largePlaced_[i].north - from.north},
                       large_[i].rangeMetres, large_[i].bearingDeg);
    }
    tracker_.update(own_, plots_, large_);
    plots_.clear();
    placed_.clear();
    large_.clear();
    largePlaced_.clear();
    ++scans_;
    ownHistory_.emplace_back(own_.seconds, own_.positionM);
    while (ownHistory_.size() > historyLength_ + 1)
        ownHistory_.pop_front();

    for (size_t i = 0; i < toAcquire_.size();) {
        const EastNorth start = toLocal(toAcquire_[i].start);
        double range = 0, bearing = 0;
        RangeBearingOf({start.east - own_.positionM.east, start.north - own_.positionM.north}, range, bearing);
        // Refused for want of room, it is not asked again.
        const Tracker::Outcome outcome = tracker_.acquireNearest(range, bearing).outcome;
        if (outcome == Tracker::Outcome::Acquired || outcome == Tracker::Outcome::Full ||
            --toAcquire_[i].scansLeft <= 0)
            toAcquire_.erase(toAcquire_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    if (listener_) {
        Scan scan{own_.seconds, own_.courseDeg, own_.speedKn, tracker_.tracks(), {}};
        scan.places.reserve(scan.tracks.size());
        for (const TrackReport& track : scan.tracks)
            scan.places.push_back(toGeo(track.positionM));
        listener_(scan);
    }
}

Tracker::Acquired ScenarioTracking::acquireAt(GeoPoint point, double toleranceMetres)
{
    if (!haveOwn_)
        return {};
    const EastNorth at = toLocal(point);
    double range = 0, bearing = 0;
    RangeBearingOf({at.east - own_.positionM.east, at.north - own_.positionM.north}, range, bearing);
    return tracker_.acquireEcho(range, bearing, toleranceMetres);
}

std::optional<int> ScenarioTracking::acquireAt(GeoPoint point)
{
    const Tracker::Acquired a = acquireAt(point, tracker_.settings().echoToleranceMetres);
    return a.outcome == Tracker::Outcome::Acquired ? std::optional<int>(a.id) : std::nullopt;
}

std::vector<std::vector<GeoPoint>> ScenarioTracking::areaOutlines() const
{
    std::vector<std::vector<GeoPoint>> out;
    const Scenario& scenario = world_.scenario();
    const EastNorth own = haveOwn_ ? own_.positionM : EastNorth{0, 0};
    const auto sector = [&](const GuardZone& z) {
        const double span = std::fmod(std::fmod(z.endDeg - z.startDeg, 360.0) + 360, 360.0);
        const double sweep = span == 0 ? 360 : span;
        const int steps = std::max(2, static_cast<int>(std::ceil(sweep)));
        const auto place = [&](double rangeNm, double bearing) {
            const EastNorth d = OffsetOf(rangeNm * kMetresPerNm, bearing);
            return toGeo({own.east + d.east, own.north + d.north});
        };
        std::vector<GeoPoint> ring;
        if (span == 0) {
            // Two circles: each its own ring.
            for (double r : {z.outerNm, z.innerNm}) {
                if (r <= 0)
                    continue;
                std::vector<GeoPoint> circle;
                for (int k = 0; k < steps; ++k)
                    circle.push_back(place(r, z.startDeg + sweep * k / steps));
                out.push_back(std::move(circle));
            }
            return;
        }
        for (int k = 0; k <= steps; ++k)
            ring.push_back(place(z.outerNm, z.startDeg + sweep * k / steps));
        if (z.innerNm > 0)
            for (int k = steps; k >= 0; --k)
                ring.push_back(place(z.innerNm, z.startDeg + sweep * k / steps));
        else
            ring.push_back(toGeo(own));
        out.push_back(std::move(ring));
    };
    for (const GuardZone& z : scenario.tracking.guardZones)
        sector(z);
    for (const ExclusionArea& area : scenario.tracking.exclusions)
        if (area.isPolygon())
            out.push_back(area.polygon);
        else
            sector(area.sector);
    return out;
}

std::vector<ScenarioTracking::TrackPicture> ScenarioTracking::pictures(MotionReference vectors, double vectorMin,
                                                                       MotionReference trails, double trailMin,
                                                                       std::optional<EastNorth> ownVelocity) const
{
    std::vector<TrackPicture> out;
    const EastNorth ownV = ownVelocity ? *ownVelocity : VelocityOf(own_.courseDeg, own_.speedKn);
    // Own ship at a past time, between the scans it was logged at.
    const auto ownThen = [this](double t) {
        if (ownHistory_.empty())
            return own_.positionM;
        auto after = std::lower_bound(ownHistory_.begin(), ownHistory_.end(), t,
                                      [](const auto& entry, double s) { return entry.first < s; });
        if (after == ownHistory_.begin())
            return after->second;
        if (after == ownHistory_.end())
            return ownHistory_.back().second;
        const auto before = std::prev(after);
        const double f = (t - before->first) / std::max(after->first - before->first, 1e-9);
        return EastNorth{before->second.east + f * (after->second.east - before->second.east),
                         before->second.north + f * (after->second.north - before->second.north)};
    };
    const double trailS = (trailMin > 0 ? trailMin : kContinuousTrailMin) * 60;
    const int dots = trailMin > 0 ? std::max(4, static_cast<int>(std::lround(trailMin * 2))) : 0;
    for (const TrackReport& report : tracker_.tracks()) {
        TrackPicture picture;
        picture.report = report;
        picture.at = toGeo(report.positionM);
        EastNorth v = VelocityOf(report.trueCourseDeg, report.trueSpeedKn);
        if (vectors == MotionReference::Relative)
            v = {v.east - ownV.east, v.north - ownV.north};
        picture.vectorEnd = toGeo({report.positionM.east + v.east * vectorMin * 60,
                                   report.positionM.north + v.north * vectorMin * 60});
        const std::vector<TrackPoint> history = tracker_.history(report.id);
        std::vector<TrackPoint> chosen;
        if (dots > 0) {
            // The point nearest each of the trail's steps back from now.
            size_t last = history.size();
            for (int k = 1; k <= dots; ++k) {
                const double t = report.seconds - k * trailS / dots;
                size_t best = history.size();
                for (size_t i = 0; i < history.size(); ++i)
                    if (history[i].seconds >= t - 1e-6 &&
                        (best == history.size() ||
                         std::abs(history[i].seconds - t) < std::abs(history[best].seconds - t)))
                        best = i;
                if (best < history.size() && best != last && history[best].seconds < report.seconds) {
                    chosen.push_back(history[best]);
                    last = best;
                }
            }
        } else {
            double next = -1e300;
            for (auto it = history.rbegin(); it != history.rend(); ++it)
                if (it->seconds < report.seconds && report.seconds - it->seconds <= trailS && it->seconds <= next) {
                    chosen.push_back(*it);
                    next = it->seconds - 10;
                } else if (next == -1e300 && it->seconds < report.seconds) {
                    chosen.push_back(*it);
                    next = it->seconds - 10;
                }
        }
        for (const TrackPoint& p : chosen) {
            EastNorth at = p.positionM;
            if (trails == MotionReference::Relative) {
                const EastNorth then = ownThen(p.seconds);
                at = {at.east - then.east + own_.positionM.east, at.north - then.north + own_.positionM.north};
            }
            picture.past.push_back(toGeo(at));
        }
        out.push_back(std::move(picture));
    }
    return out;
}

ScenarioTracking::LandLookup LandOf(const ScenarioSweep& sweep)
{
    return [&sweep](GeoPoint place) {
        const PagePoint p = sweep.scene().projection().toPage(place);
        return sweep.land().heightAtPage(p.x, p.y) > 0;
    };
}
