#include "world.h"

#include <algorithm>

namespace {

// While own ship turns or changes speed, its state is kept at most this
// often (simulated seconds): replaying up to a second of it differs from the
// helm's own steps by far less than a millimetre, and a slow turn of hours
// keeps thousands of states, not one a tick.
constexpr double kHelmLogInterval = 1.0;

}  // namespace

World::World(const Scenario& scenario)
    : scenario_(scenario),
      ownShip_({scenario.radar.latitude, scenario.radar.longitude}, scenario.radar.course, scenario.radar.speedKn)
{
    targets_.reserve(scenario_.targets.size());
    for (const TargetSettings& given : scenario_.targets)
        targets_.push_back(given.route.empty()
                               ? Track({given.latitude, given.longitude}, given.course, given.speedKn)
                               : Track(given.route, given.speedKn, given.loop));
    // Orders for the start are carried out at once.
    steerOwnShip(0);
}

void World::takeHelm()
{
    // Where the scenario's own motion has brought the ship, ordered what
    // the scenario ordered.
    const RadarSettings& radar = scenario_.radar;
    helm_.emplace(ownShip_.at(helmSeconds_), ownShip_.courseAt(helmSeconds_), radar.speedKn, radar.course,
                  radar.rateOfTurnDegMin, radar.accelerationKnMin, radar.steerageKn);
}

void World::sailTo(double seconds)
{
    if (helm_) {
        const bool wasSteady = helm_->steady();
        helm_->step(seconds - helmSeconds_);
        const bool due = helmLog_.empty() || seconds - helmLog_.back().seconds >= kHelmLogInterval;
        // The step that ends a turn or a change of speed is kept, so the
        // straight run after it replays from where it began.
        if ((!wasSteady && helm_->steady()) || (!helm_->steady() && due))
            helmLog_.push_back({seconds, *helm_});
    }
    helmSeconds_ = seconds;
}

void World::orderOwnShip(std::optional<double> course, std::optional<double> speedKn)
{
    if (!helm_)
        takeHelm();
    if (course)
        helm_->orderCourse(*course);
    if (speedKn)
        helm_->orderSpeed(*speedKn);
    helmLog_.push_back({helmSeconds_, *helm_});
}

void World::fixOwnShip(GeoPoint position, double course, double speedKn)
{
    const RadarSettings& radar = scenario_.radar;
    helm_.emplace(position, course, speedKn, course, radar.rateOfTurnDegMin, radar.accelerationKnMin,
                  radar.steerageKn);
    helmLog_.push_back({helmSeconds_, *helm_});
}

void World::steerOwnShip(double seconds)
{
    if (!(seconds >= helmSeconds_))
        return;
    const std::vector<HelmOrder>& orders = scenario_.orders;
    for (; nextOrder_ < orders.size() && orders[nextOrder_].timeS <= seconds; ++nextOrder_) {
        const HelmOrder& order = orders[nextOrder_];
        if (order.timeS > helmSeconds_)
            sailTo(order.timeS);
        orderOwnShip(order.courseGiven ? std::optional<double>(order.course) : std::nullopt,
                     order.speedGiven ? std::optional<double>(order.speedKn) : std::nullopt);
    }
    if (seconds > helmSeconds_)
        sailTo(seconds);
}

GeoPoint World::ownShipPosition(double seconds) const
{
    if (helmLog_.empty() || seconds < helmLog_.front().seconds)
        return ownShip_.at(seconds);
    if (seconds == helmSeconds_)
        return helm_->position();
    // The last state logged at or before then, sailed on.
    const auto after = std::upper_bound(helmLog_.begin(), helmLog_.end(), seconds,
                                        [](double s, const Logged& logged) { return s < logged.seconds; });
    const Logged& from = *std::prev(after);
    OwnShip ship = from.ship;
    ship.step(seconds - from.seconds);
    return ship.position();
}

bool World::ownShipUnderWay() const
{
    return ownShip_.speedMs() > 0 || helm_ || !scenario_.orders.empty();
}

double World::ownShipTopSpeedMs() const
{
    if (!helm_ && scenario_.orders.empty())
        return ownShip_.speedMs();
    // A fix may have brought it faster than the helm goes.
    return std::max({scenario_.radar.speedKn, kMaxOrderSpeedKn, helm_ ? helm_->speedKn() : 0.0}) *
           kMetresPerSecondPerKnot;
}

World::Helm World::ownShipHelm() const
{
    if (helm_)
        return {helm_->heading(), helm_->speedKn(), helm_->orderedCourse(), helm_->orderedSpeedKn()};
    const RadarSettings& radar = scenario_.radar;
    return {NormalisedBearing(ownShip_.courseAt(helmSeconds_)), radar.speedKn, NormalisedBearing(radar.course),
            radar.speedKn};
}

bool World::ownShipHeaded() const
{
    return helm_ || scenario_.radar.speedKn > 0 || scenario_.radar.courseGiven;
}
