#include "scenario_tracking.h"

#include "mainform.h"
#include "presentation.h"
#include "scenario_controls.h"
#include "scenario_view.h"
#include "scene.h"
#include "sweep.h"
#include "track_overlay.h"

#include <GeographicLib/Geodesic.hpp>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

struct State {
    std::unique_ptr<ScenarioTracking> tracking;
    TrackOverlay overlay;
    int selected = 0;
    MotionReference vectors = MotionReference::Relative;
    bool trial = false;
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
    const World::Helm helm = sweep->scene().world().ownShipHelm();
    return VelocityOf(helm.orderedCourse, helm.orderedSpeedKn);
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
                           state.selected);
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
    sweep->setSpokeSink([tracking](const SpokeVideo& spoke) {
        tracking->addSpoke(spoke.index, spoke.spokesPerTurn, spoke.cells, spoke.cellMetres, spoke.seconds,
                           spoke.radar);
    });
    RemoveScenarioFrameOverlay(overlayHandle);
    overlayHandle = AddScenarioFrameOverlay({draw, [](const RowTable& display) { state.overlay.restore(display); }});
}

ScenarioTracking* ActiveTracking() { return state.tracking.get(); }

bool AcquireTrackAt(PointerPixel pixel)
{
    ScenarioSweep* sweep = ActiveScenario();
    if (!sweep || !state.tracking)
        return false;
    const Projection& view = sweep->scene().projection();
    const RangeBearing rb = ScreenRangeBearing(sweep->frame(), view.rangeNm(), {double(pixel.x), double(pixel.y)});
    GeoPoint at{};
    GeographicLib::Geodesic::WGS84().Direct(view.centre().latitude, view.centre().longitude, rb.bearing,
                                            rb.rangeNm * kMetresPerNm, at.latitude, at.longitude);
    const std::optional<int> id = state.tracking->acquireAt(at);
    if (id)
        state.selected = *id;
    return id.has_value();
}

bool SelectTrackNear(PointerPixel pixel)
{
    ScenarioSweep* sweep = ActiveScenario();
    if (!sweep || !state.tracking)
        return false;
    int best = 0;
    double bestDistance = kSelectPixels;
    for (const TrackReport& report : state.tracking->tracker().tracks()) {
        const PagePoint p = toScreen(*sweep, state.tracking->toGeo(report.positionM));
        const double d = std::hypot(p.x - pixel.x, p.y - pixel.y);
        if (d <= bestDistance) {
            bestDistance = d;
            best = report.id;
        }
    }
    if (best == 0)
        return false;
    state.selected = best;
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

void ToggleTrialManoeuvre() { state.trial = !state.trial; }

int SelectedTrack() { return state.selected; }
bool TrialManoeuvreOn() { return state.trial; }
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
        ScenarioSweep* sweep = ActiveScenario();
        const World::Helm helm = sweep->scene().world().ownShipHelm();
        for (const TrialResult& r : state.tracking->tracker().trialManoeuvre(helm.orderedCourse, helm.orderedSpeedKn))
            if (r.id == track->id)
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

std::string TrackReportAt(PointerPixel pixel, const FitName& fitName)
{
    ScenarioSweep* sweep = ActiveScenario();
    if (!sweep || !state.tracking)
        return {};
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
    return text;
}
