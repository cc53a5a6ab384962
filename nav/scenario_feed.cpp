#include "scenario_feed.h"

#include "ais.h"
#include "ais_intervals.h"
#include "own_ship_sentences.h"
#include "world.h"

#include <cmath>

namespace {

constexpr int64_t kFirstReportSpread = 10;  // seconds over which first reports are staggered

AisDimensions dimensionsOf(const TargetSettings& target)
{
    // The position's reference point amidships; the beam is not known.
    const int length = static_cast<int>(std::lround(target.lengthM));
    AisDimensions d;
    d.toBow = length / 2 + length % 2;
    d.toStern = length / 2;
    return d;
}

}  // namespace

ScenarioFeed::ScenarioFeed(const World& world)
    : world_(world),
      ownTrack_({world.scenario().radar.latitude, world.scenario().radar.longitude}, world.scenario().radar.course,
                world.scenario().radar.speedKn)
{
    const std::vector<TargetSettings>& targets = world.scenario().targets;
    for (size_t i = 0; i < targets.size(); ++i) {
        const TargetSettings& t = targets[i];
        if (!t.ais)
            continue;
        Ship ship;
        ship.target = i;
        if (!t.route.empty())
            ship.track = Track(t.route, t.speedKn, t.loop);
        ship.nextPosition = t.mmsi % kFirstReportSpread;
        ship.nextStatic = ship.nextPosition;
        ships_.push_back(std::move(ship));
    }
}

std::vector<std::string> ScenarioFeed::advance(double seconds)
{
    std::vector<std::string> out;
    if (!(seconds >= 0))
        return out;
    const auto last = static_cast<int64_t>(std::floor(seconds + 1e-6));
    for (; next_ <= last; ++next_) {
        ownShip(next_, out);
        for (Ship& ship : ships_) {
            if (ship.nextPosition == next_) {
                const double speed = speedKn(ship, next_);
                positionReport(ship, next_, speed, out);
                const TargetSettings& t = world_.scenario().targets[ship.target];
                const int status = speed == 0 ? ais_status::AtAnchor : ais_status::UnderWayUsingEngine;
                const double interval =
                    t.aisClass == AisClass::A ? ClassAReportInterval(speed, status) : ClassBReportInterval(speed);
                ship.nextPosition += static_cast<int64_t>(interval);
            }
            if (ship.nextStatic == next_) {
                staticData(ship, out);
                const bool classA = world_.scenario().targets[ship.target].aisClass == AisClass::A;
                ship.nextStatic += static_cast<int64_t>(classA ? kAisStaticVoyageInterval : kAisClassBStaticInterval);
            }
        }
    }
    return out;
}

void ScenarioFeed::ownShip(int64_t second, std::vector<std::string>& out) const
{
    const GeoPoint at = world_.ownShipPosition(static_cast<double>(second));
    OwnShipFix fix;
    fix.unixTime = static_cast<double>(world_.scenario().startTime + second);
    fix.latitude = at.latitude;
    fix.longitude = at.longitude;
    if (world_.ownShipSteered()) {
        // At the helm: the heading and speed it has now (no current, so
        // they are also its course and speed over ground).
        const World::Helm helm = world_.ownShipHelm();
        fix.course = helm.heading;
        fix.speedKn = helm.speedKn;
    } else {
        fix.course = ownTrack_.courseAt(static_cast<double>(second));
        fix.speedKn = world_.scenario().radar.speedKn;
    }
    out.push_back(RmcSentence(fix));
    out.push_back(VtgSentence(fix));
    out.push_back(HdtSentence(fix.course));
    out.push_back(GgaSentence(fix));
}

double ScenarioFeed::speedKn(const Ship& ship, int64_t second) const
{
    const TargetSettings& t = world_.scenario().targets[ship.target];
    if (t.route.empty())
        return t.speedKn;
    // A route of no length, or one without loop whose end is reached.
    const double length = ship.track.routeLength();
    const bool stopped = length == 0 || (!t.loop && ship.track.speedMs() * static_cast<double>(second) >= length);
    return stopped ? 0 : t.speedKn;
}

void ScenarioFeed::positionReport(const Ship& ship, int64_t second, double speedKn, std::vector<std::string>& out)
{
    const TargetSettings& t = world_.scenario().targets[ship.target];
    const double when = static_cast<double>(second);
    const GeoPoint at = world_.targetPosition(ship.target, when);
    const double course = world_.targetCourse(ship.target, when);
    AisMotion motion;
    motion.speedKn = speedKn;
    motion.latitude = at.latitude;
    motion.longitude = at.longitude;
    motion.course = course;
    motion.heading = course;
    motion.second = static_cast<int>(((world_.scenario().startTime + second) % 60 + 60) % 60);
    AisMessage message;
    if (t.aisClass == AisClass::A) {
        AisPositionA report;
        report.mmsi = t.mmsi;
        report.status = speedKn == 0 ? ais_status::AtAnchor : ais_status::UnderWayUsingEngine;
        report.motion = motion;
        message = report;
    } else {
        AisPositionB report;
        report.mmsi = t.mmsi;
        report.motion = motion;
        message = report;
    }
    // A position report fits one sentence: no sequential id.
    for (std::string& line : AivdmSentences(EncodeAis(message), nextChannel(), 0))
        out.push_back(std::move(line));
}

void ScenarioFeed::staticData(const Ship& ship, std::vector<std::string>& out)
{
    const TargetSettings& t = world_.scenario().targets[ship.target];
    std::vector<AisMessage> messages;
    if (t.aisClass == AisClass::A) {
        AisStaticVoyage data;
        data.mmsi = t.mmsi;
        data.callSign = t.callSign;
        data.name = t.name;
        data.shipType = t.shipType;
        data.dimensions = dimensionsOf(t);
        data.epfd = 1;  // GPS
        messages.push_back(data);
    } else {
        AisStatic24A name;
        name.mmsi = t.mmsi;
        name.name = t.name;
        messages.push_back(name);
        AisStatic24B rest;
        rest.mmsi = t.mmsi;
        rest.shipType = t.shipType;
        rest.callSign = t.callSign;
        rest.dimensions = dimensionsOf(t);
        messages.push_back(rest);
    }
    // Both parts of message 24 go out on one channel: a receiver pairs part B
    // with the part A it heard on the same channel, and shows no name for a
    // pair split across the two.
    const char channel = nextChannel();
    for (const AisMessage& message : messages) {
        const AisArmoured payload = EncodeAis(message);
        std::vector<std::string> lines = AivdmSentences(payload, channel, sequenceId_);
        if (lines.size() > 1)
            sequenceId_ = (sequenceId_ + 1) % 10;
        for (std::string& line : lines)
            out.push_back(std::move(line));
    }
}

char ScenarioFeed::nextChannel()
{
    const char channel = channel_ == 0 ? 'A' : 'B';
    channel_ ^= 1;
    return channel;
}
