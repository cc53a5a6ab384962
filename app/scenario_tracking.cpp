#include "scenario_tracking.h"

#include "mainform.h"
#include "presentation.h"
#include "scenario_controls.h"
#include "scenario_view.h"
#include "scene.h"
#include "simulation.h"
#include "sweep.h"
#include "track_overlay.h"
#include "trial.h"
#include "video.h"

#include <GeographicLib/Geodesic.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

struct State {
    std::unique_ptr<ScenarioTracking> tracking;
    TrackOverlay overlay;
    int selected = 0;
    MotionReference vectors = MotionReference::Relative;
    // The trial manoeuvre while it is on: a course, a speed and the delay
    // before the turn, asked about and never ordered.
    struct Trial {
        double courseDeg = 0;
        double speedKn = 0;
        double delayMin = 0;
    };
    std::optional<Trial> trial;
    std::string note;  // what the last 'a' could not do
    std::string baseCaption;
    std::string shownAlarm;
    // The tracker's revision the shown alarms were counted at: they change
    // with it only.
    std::optional<uint64_t> alarmRevision;
    // What the symbols last drawn were drawn from: while it holds, the
    // overlay lays the same pixels again.
    struct Drawn {
        uint64_t revision = 0;
        int selected = 0;
        MotionReference vectors = MotionReference::Relative;
        std::optional<EastNorth> trial;
        ScreenFrame frame;
        GeoPoint centre{};
        double rangeNm = 0;
        bool operator==(const Drawn& o) const
        {
            const auto same = [](const std::optional<EastNorth>& a, const std::optional<EastNorth>& b) {
                return a.has_value() == b.has_value() && (!a || (a->east == b->east && a->north == b->north));
            };
            return revision == o.revision && selected == o.selected && vectors == o.vectors && same(trial, o.trial) &&
                   frame == o.frame && centre.latitude == o.centre.latitude &&
                   centre.longitude == o.centre.longitude && rangeNm == o.rangeNm;
        }
    };
    std::optional<Drawn> drawn;
};
State state;
int overlayHandle = -1;

// The title bar: the scenario's caption and the alarms standing.
void updateCaption()
{
    if (!Form1)
        return;
    const std::optional<uint64_t> revision =
        state.tracking ? std::optional<uint64_t>(state.tracking->tracker().revision()) : std::nullopt;
    if (revision && revision == state.alarmRevision)
        return;
    state.alarmRevision = revision;
    const std::string alarm = TrackAlarmTitle();
    if (alarm == state.shownAlarm)
        return;
    state.shownAlarm = alarm;
    std::string caption = state.baseCaption;
    if (!alarm.empty()) {
        caption += "   ";
        caption += alarm;
    }
    Form1->SetCaption(caption);
}

// Where the display shows a place: through the presentation's frame.
PagePoint toScreen(const ScenarioSweep& sweep, GeoPoint point)
{
    return ScreenPoint(sweep.frame(), sweep.scene().projection(), point);
}

std::optional<EastNorth> trialVelocity()
{
    ScenarioSweep* sweep = ActiveScenario();
    if (!state.trial || !sweep)
        return std::nullopt;
    return VelocityOf(state.trial->courseDeg, state.trial->speedKn);
}

void draw(const RowTable& display)
{
    ScenarioSweep* sweep = ActiveScenario();
    if (!sweep || !state.tracking)
        return;
    const TrackingSettings& settings = sweep->scene().scenario().tracking;
    if (state.selected != 0 && !state.tracking->tracker().track(state.selected))
        state.selected = 0;
    const State::Drawn now{state.tracking->tracker().revision(), state.selected, state.vectors, trialVelocity(),
                           sweep->frame(), sweep->scene().projection().centre(),
                           sweep->scene().projection().rangeNm()};
    if (!(state.drawn && *state.drawn == now && state.overlay.redraw(display))) {
        state.overlay.draw(display, [sweep](GeoPoint p) { return toScreen(*sweep, p); },
                           state.tracking->pictures(state.vectors, settings.vectorMin, settings.trails,
                                                    settings.trailMin, now.trial),
                           state.selected, state.tracking->areaOutlines());
        state.drawn = now;
    }
    updateCaption();
}

// A bearing or course to the tenth of a degree, 000.0 .. 359.9.
std::string degrees(double value)
{
    double tenth = std::round(value * 10) / 10;
    tenth = std::fmod(tenth, 360.0);
    if (tenth < 0)
        tenth += 360;
    char text[32];
    std::snprintf(text, sizeof text, "%05.1f\u00b0", tenth >= 359.95 ? 0.0 : tenth);
    return text;
}

std::string format(const char* form, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, form, value);
    return text;
}

}  // namespace

void AttachScenarioTracking()
{
    // A new scenario's pages start clear: nothing of the last one's to restore.
    state = State{};
    ScenarioSweep* sweep = ActiveScenario();
    if (!sweep)
        return;
    state.tracking = std::make_unique<ScenarioTracking>(sweep->scene().world());
    state.vectors = sweep->scene().scenario().tracking.vectors;
    state.baseCaption = Form1->Caption();
    ScenarioTracking* tracking = state.tracking.get();
    tracking->setLand(LandOf(*sweep));
    sweep->setSpokeSink([tracking](const SpokeVideo& spoke) {
        tracking->addSpoke(spoke.index, spoke.spokesPerTurn, spoke.cells, spoke.cellMetres, spoke.seconds,
                           spoke.radar);
    });
    RemoveScenarioFrameOverlay(overlayHandle);
    overlayHandle = AddScenarioFrameOverlay({draw, [](const RowTable& display) { state.overlay.restore(display); }});
}

ScenarioTracking* ActiveTracking() { return state.tracking.get(); }

namespace {

// Whether the display paints an echo (the video's class) within
// kAcquirePixels of the pixel.
bool echoNear(PointerPixel pixel)
{
    const RowTable& display = Form1->xmg->FRowTables[kDisplayPage];
    for (int dy = -kAcquirePixels; dy <= kAcquirePixels; ++dy)
        for (int dx = -kAcquirePixels; dx <= kAcquirePixels; ++dx)
            if (dx * dx + dy * dy <= kAcquirePixels * kAcquirePixels &&
                GetPixel(display, pixel.x + dx, pixel.y + dy) > static_cast<uint32_t>(radar::kVideoClassCode))
                return true;
    return false;
}

GeoPoint placeOf(const ScenarioSweep& sweep, double x, double y)
{
    const Projection& view = sweep.scene().projection();
    const RangeBearing rb = ScreenRangeBearing(sweep.frame(), view.rangeNm(), {x, y});
    GeoPoint at{};
    GeographicLib::Geodesic::WGS84().Direct(view.centre().latitude, view.centre().longitude, rb.bearing,
                                            rb.rangeNm * kMetresPerNm, at.latitude, at.longitude);
    return at;
}

}  // namespace

bool AcquireTrackAt(PointerPixel pixel)
{
    ScenarioSweep* sweep = ActiveScenario();
    if (!sweep || !state.tracking)
        return false;
    state.note.clear();
    if (!echoNear(pixel)) {
        state.note = "No echo";
        return false;
    }
    const GeoPoint at = placeOf(*sweep, pixel.x, pixel.y);
    // The pointer's reach on the ground: kAcquirePixels and the pixel's own half.
    const GeoPoint aside = placeOf(*sweep, pixel.x + kAcquirePixels + 0.5, pixel.y);
    double reach = 0;
    GeographicLib::Geodesic::WGS84().Inverse(at.latitude, at.longitude, aside.latitude, aside.longitude, reach);
    const Tracker::Acquired acquired = state.tracking->acquireAt(at, reach);
    switch (acquired.outcome) {
    case Tracker::Outcome::Acquired:
    case Tracker::Outcome::Tracked: state.selected = acquired.id; return true;
    case Tracker::Outcome::NoEcho: state.note = "No echo"; break;
    case Tracker::Outcome::Full: state.note = "TRACK FULL"; break;
    }
    updateCaption();
    return false;
}

std::string TrackingNote() { return state.note; }
void ClearTrackingNote() { state.note.clear(); }

std::string WithTrackingNote(const std::string& note)
{
    std::string text;
    for (const std::string& part : {TrialText(), state.note, note})
        if (!part.empty())
            text += (text.empty() ? "" : "   ") + part;
    return text;
}

std::string TrackingRefusedSummary()
{
    const int refused = state.tracking ? state.tracking->tracker().refusedAcquisitions() : 0;
    if (refused == 0)
        return {};
    return std::to_string(refused) + (refused == 1 ? " acquisition" : " acquisitions") +
           " refused: the track table was full (" + std::to_string(state.tracking->tracker().settings().maxTracks) +
           " tracks)";
}

namespace {

// The track whose symbol lies nearest pixel, within kSelectPixels.
std::optional<TrackReport> trackNear(PointerPixel pixel)
{
    ScenarioSweep* sweep = ActiveScenario();
    if (!sweep || !state.tracking)
        return std::nullopt;
    std::optional<TrackReport> best;
    double bestDistance = kSelectPixels;
    for (const TrackReport& report : state.tracking->tracker().tracks()) {
        const PagePoint p = toScreen(*sweep, state.tracking->toGeo(report.positionM));
        const double d = std::hypot(p.x - pixel.x, p.y - pixel.y);
        if (d <= bestDistance) {
            bestDistance = d;
            best = report;
        }
    }
    return best;
}

}  // namespace

bool SelectTrackNear(PointerPixel pixel)
{
    const std::optional<TrackReport> near = trackNear(pixel);
    if (!near)
        return false;
    state.selected = near->id;
    return true;
}

bool SelectNextTrack()
{
    if (!state.tracking)
        return false;
    const std::vector<TrackReport> tracks = state.tracking->tracker().tracks();
    if (tracks.empty())
        return false;
    for (const TrackReport& report : tracks)
        if (report.id > state.selected) {
            state.selected = report.id;
            return true;
        }
    state.selected = tracks.front().id;
    return true;
}

bool AcknowledgeTrackAlarms()
{
    if (!state.tracking)
        return false;
    bool any = false;
    for (const TrackReport& report : state.tracking->tracker().tracks())
        if (report.alarms.cpa || report.alarms.lost || report.alarms.newTarget)
            any = state.tracking->tracker().acknowledge(report.id) || any;
    updateCaption();
    return any;
}

bool CancelSelectedTrack()
{
    if (!state.tracking || state.selected == 0)
        return false;
    const bool cancelled = state.tracking->tracker().cancel(state.selected);
    state.selected = 0;
    updateCaption();
    return cancelled;
}

void ToggleTrackVectors()
{
    state.vectors =
        state.vectors == MotionReference::Relative ? MotionReference::True : MotionReference::Relative;
}

void ToggleTrialManoeuvre()
{
    if (state.trial) {
        state.trial.reset();
        return;
    }
    ScenarioSweep* sweep = ActiveScenario();
    if (!sweep)
        return;
    // It starts from what the helm is ordered now.
    const World::Helm helm = sweep->scene().world().ownShipHelm();
    state.trial = State::Trial{helm.orderedCourse, helm.orderedSpeedKn, 0};
}

bool SteerTrial(double courseChange, double speedChange)
{
    if (!state.trial)
        return false;
    State::Trial& trial = *state.trial;
    trial.courseDeg = NormalisedBearing(trial.courseDeg + courseChange);
    trial.speedKn = std::clamp(trial.speedKn + speedChange, 0.0, kMaxOrderSpeedKn);
    return true;
}

bool ChangeTrialDelay(double minutes)
{
    if (!state.trial)
        return false;
    // Whole half minutes: the steps land on them whatever came before.
    const double next = std::round((state.trial->delayMin + minutes) * 2) / 2;
    state.trial->delayMin = std::clamp(next, 0.0, kMaxTrialDelayMin);
    return true;
}

int SelectedTrack() { return state.selected; }
bool TrialManoeuvreOn() { return state.trial.has_value(); }
MotionReference TrackVectors() { return state.vectors; }

std::string TrackDataBlock()
{
    if (!state.tracking)
        return {};
    // Two lines: the track, then its CPA, TCPA and alarms (the trial's).
    const std::string trial = state.trial ? "TRIAL   " : "";
    const std::optional<TrackReport> track =
        state.selected != 0 ? state.tracking->tracker().track(state.selected) : std::nullopt;
    if (!track) {
        if (trial.empty())
            return {};
        return "\n" + trial + (state.vectors == MotionReference::True ? "Vectors true" : "Vectors relative");
    }
    std::string text = "Track " + std::to_string(track->id) + "  ";
    text += format("%.2f nm  ", track->rangeNm);
    text += degrees(track->bearingDeg) + "  course " + degrees(track->trueCourseDeg) + "  ";
    text += format("%.1f kn", track->trueSpeedKn);
    text += "\n" + trial;
    CpaTcpa cpa{track->cpaNm, track->tcpaMin};
    if (state.trial) {
        const RadarSettings& radar = ActiveScenario()->scene().scenario().radar;
        TrialOrder order;
        order.courseDeg = state.trial->courseDeg;
        order.speedKn = state.trial->speedKn;
        order.delayS = state.trial->delayMin * 60;
        order.rateOfTurnDegMin = radar.rateOfTurnDegMin;
        order.steerageKn = radar.steerageKn;
        const TrackerSettings& limits = state.tracking->tracker().settings();
        const TrackReport only[] = {*track};
        for (const TrialResult& r :
             TrialResults(state.tracking->ownShip(), order, only, limits.cpaLimitNm, limits.tcpaLimitMin))
            cpa = r.cpa;
    }
    text += format("CPA %.2f nm  ", cpa.cpaNm);
    text += format("TCPA %.1f min", cpa.tcpaMin);
    if (track->alarms.cpa)
        text += "  CPA/TCPA";
    if (track->alarms.newTarget)
        text += "  NEW TARGET";
    if (track->alarms.lost)
        text += "  LOST";
    return text;
}

std::string TrialText()
{
    if (!state.trial)
        return {};
    return "TRIAL " + degrees(state.trial->courseDeg) + format(" %.1f kn", state.trial->speedKn) +
           format(" in %.1f min", state.trial->delayMin);
}

std::string TrackReportAt(PointerPixel pixel, const FitName& fitName)
{
    const std::optional<TrackReport> best = trackNear(pixel);
    if (!best)
        return {};
    const std::string name = "Track " + std::to_string(best->id);
    const std::string figures = ":  " + FormatRange(best->rangeNm) + "   " + FormatBearing(best->bearingDeg) +
                                "   course " + FormatBearing(best->trueCourseDeg) + "   " +
                                format("%.1f kn", best->trueSpeedKn);
    return (fitName ? fitName(name, figures) : name) + figures;
}

std::string TrackAlarmTitle()
{
    if (!state.tracking)
        return {};
    int cpa = 0, lost = 0, fresh = 0;
    for (const TrackReport& report : state.tracking->tracker().tracks()) {
        cpa += report.alarms.cpa;
        lost += report.alarms.lost;
        fresh += report.alarms.newTarget;
    }
    std::string text;
    const auto add = [&text](const char* name, int count) {
        if (count == 0)
            return;
        text += text.empty() ? "ALARM " : ", ";
        text += name;
        text += " ";
        text += std::to_string(count);
    };
    add("CPA/TCPA", cpa);
    add("NEW TARGET", fresh);
    add("LOST", lost);
    if (state.tracking->tracker().full())
        text += text.empty() ? "TRACK FULL" : ", TRACK FULL";
    return text;
}
