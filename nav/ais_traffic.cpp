#include "ais_traffic.h"

#include "ais_intervals.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <type_traits>

namespace {

// A table full of targets is searched for expired ones at most once a second
// of feed time: a flood of new MMSIs must not cost a search each.
constexpr double kExpireSearchSeconds = 1;

GeoPoint moved(GeoPoint from, double course, double speedKn, double seconds)
{
    const double metres = speedKn * kMetresPerSecondPerKnot * seconds;
    if (!(metres != 0) || !std::isfinite(metres))
        return from;
    double latitude = 0, longitude = 0;
    GeographicLib::Geodesic::WGS84().Direct(from.latitude, from.longitude, course, metres, latitude, longitude);
    return {latitude, longitude};
}

// The common part of the position reports.
void applyMotion(AisTarget& t, const AisMotion& m, double time)
{
    // The decoder gives position reports only with a position in range.
    t.position = GeoPoint{*m.latitude, *m.longitude};
    t.course = m.course;
    t.speedKn = m.speedKn;
    t.heading = m.heading;
    t.lastReport = time;
}

}  // namespace

double AisTarget::reportInterval() const
{
    if (classB)
        return ClassBReportInterval(speedKn.value_or(kAisStoppedKn + 100));
    // A speed not available counts as under way: the target is lost sooner
    // rather than shown as if still there.
    return ClassAReportInterval(speedKn.value_or(kAisStoppedKn + 1), status);
}

void AisTraffic::apply(const NavEvent& event)
{
    const double time = event.unixTime;
    if (const auto* own = std::get_if<OwnShipReport>(&event.what)) {
        if (own->course)
            feedCourse_ = own->course;
        if (own->speedKn)
            feedSpeedKn_ = own->speedKn;
        if (own->heading)
            feedHeading_ = own->heading;
        if (own->position) {
            if (!ownShip_)
                ownShip_.emplace();
            ownShip_->position = *own->position;
            ownShip_->time = time;
        }
        if (ownShip_) {
            ownShip_->course = feedCourse_.value_or(0);
            ownShip_->speedKn = feedSpeedKn_.value_or(0);
            ownShip_->heading = feedHeading_;
        }
        return;
    }
    const AisReceived& received = std::get<AisReceived>(event.what);
    const uint32_t mmsi = std::visit([](const auto& m) { return m.mmsi; }, received.message);
    auto it = targets_.find(mmsi);
    if (it == targets_.end()) {
        if (targets_.size() >= kMaxAisTargets && time - lastExpire_ >= kExpireSearchSeconds)
            expire(time);
        if (targets_.size() >= kMaxAisTargets) {
            ++refused_;
            return;
        }
        AisTarget fresh;
        fresh.mmsi = mmsi;
        fresh.lastReport = time;
        it = targets_.emplace(mmsi, std::move(fresh)).first;
    }
    AisTarget& t = it->second;
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, AisPositionA>) {
                t.classB = false;
                t.status = m.status;
                applyMotion(t, m.motion, time);
            } else if constexpr (std::is_same_v<M, AisPositionB>) {
                t.classB = true;
                applyMotion(t, m.motion, time);
            } else if constexpr (std::is_same_v<M, AisExtendedB>) {
                t.classB = true;
                applyMotion(t, m.motion, time);
                t.name = m.name;
                t.shipType = m.shipType;
            } else if constexpr (std::is_same_v<M, AisStaticVoyage>) {
                t.classB = false;
                t.name = m.name;
                t.callSign = m.callSign;
                t.shipType = m.shipType;
            } else if constexpr (std::is_same_v<M, AisStatic24A>) {
                t.classB = true;
                t.name = m.name;
            } else if constexpr (std::is_same_v<M, AisStatic24B>) {
                t.classB = true;
                t.callSign = m.callSign;
                t.shipType = m.shipType;
            }
        },
        received.message);
}

void AisTraffic::expire(double now)
{
    lastExpire_ = now;
    std::erase_if(targets_, [now](const auto& entry) { return entry.second.expired(now); });
}

std::optional<GeoPoint> DeadReckoned(const AisTarget& target, double now)
{
    if (!target.position)
        return std::nullopt;
    if (!target.course || !target.speedKn)
        return target.position;
    return moved(*target.position, *target.course, *target.speedKn, now - target.lastReport);
}

GeoPoint DeadReckoned(const FeedOwnShip& own, double now)
{
    return moved(own.position, own.course, own.speedKn, now - own.time);
}

std::optional<CpaTcpa> TargetCpa(const AisTarget& target, const FeedOwnShip& own, double now)
{
    const std::optional<GeoPoint> there = DeadReckoned(target, now);
    if (!there || !target.course || !target.speedKn)
        return std::nullopt;
    const GeoPoint here = DeadReckoned(own, now);
    double metres = 0, azimuth = 0, azimuth2 = 0;
    GeographicLib::Geodesic::WGS84().Inverse(here.latitude, here.longitude, there->latitude, there->longitude,
                                             metres, azimuth, azimuth2);
    const EastNorth position = OffsetOf(metres, azimuth);
    const EastNorth theirs = VelocityOf(*target.course, *target.speedKn);
    const EastNorth ours = VelocityOf(own.course, own.speedKn);
    return ComputeCpa(position, {theirs.east - ours.east, theirs.north - ours.north});
}
