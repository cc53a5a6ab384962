#include "ais_feed.h"

#include "ais_symbols.h"
#include "ais_traffic.h"
#include "core.h"
#include "gpsd_client.h"
#include "nmea_log.h"
#include "scenario_controls.h"
#include "scenario_view.h"
#include "scene.h"
#include "sweep.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

struct AisFeed::State {
    std::string given;  // the log's name or gpsd's address, for messages
    std::unique_ptr<NmeaLogReader> log;
    std::unique_ptr<GpsdClient> gpsd;
    std::string shownStatus;
    bool ownShipFromFeed = false;  // [live] own_ship = "gpsd"
    double lastFix = -1e300;       // the time of the feed's fix last given to the helm
    AisTraffic traffic;
    AisOverlay overlay;
    std::vector<AisSymbol> symbols;
    // What the readout says of each symbol drawn, with the truth off.
    struct Shown {
        PagePoint at;
        std::string name;
        std::string figures;
    };
    std::vector<Shown> shown;
    int reportHandle = -1;

    std::string report(PointerPixel p, const FitName& fitName) const
    {
        const Shown* best = nullptr;
        // As near as a click must be to a track's symbol to select it.
        double bestDistance = 10;
        for (const Shown& s : shown) {
            const double d = std::hypot(s.at.x - p.x, s.at.y - p.y);
            if (d <= bestDistance) {
                bestDistance = d;
                best = &s;
            }
        }
        if (!best)
            return {};
        return (fitName ? fitName(best->name, best->figures) : best->name) + best->figures;
    }

    static Shown shownOf(const AisTarget& target, PagePoint at, const Projection& projection)
    {
        Shown s{at, "AIS " + (target.name.empty() ? std::to_string(target.mmsi) : target.name), {}};
        const RangeBearing rb = projection.rangeBearing(*target.position);
        s.figures = ":  " + FormatRange(rb.rangeNm) + "   " + FormatBearing(rb.bearing);
        if (target.course)
            s.figures += "   COG " + FormatBearing(*target.course);
        if (target.speedKn) {
            char speed[32];
            std::snprintf(speed, sizeof speed, "   SOG %.1f kn", *target.speedKn);
            s.figures += speed;
        }
        return s;
    }

    void draw(const RowTable& display)
    {
        ScenarioSweep* sweep = ActiveScenario();
        if (!sweep)
            return;
        const double seconds = sweep->simulatedSeconds();
        const auto apply = [this](const NavEvent& event) { traffic.apply(event); };
        double now = 0;
        if (log) {
            now = log->firstTime() + seconds;
            log->advanceTo(now, apply);
        } else {
            now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
            gpsd->poll(now, apply);
            reportStatus();
        }
        traffic.expire(now);
        const std::optional<FeedOwnShip>& fix = traffic.ownShipFromFeed();
        if (ownShipFromFeed && fix && fix->time != lastFix) {
            // Own ship where the fix puts it now; the display follows.
            lastFix = fix->time;
            sweep->fixOwnShip(DeadReckoned(*fix, now), fix->course, fix->speedKn);
        }

        const Scene& scene = sweep->scene();
        const Projection& projection = scene.projection();
        const World::Helm helm = scene.world().ownShipHelm();
        FeedOwnShip own{scene.world().ownShipPosition(seconds), helm.heading, helm.speedKn, helm.heading, now};
        if ((gpsd || ownShipFromFeed) && fix)
            own = *fix;

        symbols.clear();
        shown.clear();
        for (const auto& [mmsi, target] : traffic.targets()) {
            if (!target.position)
                continue;
            const PagePoint at = projection.toPage(*target.position);
            // Only what can reach the page is worth its CPA.
            constexpr double margin = 2 * kAisTriangleLength;
            if (!(at.x > -margin && at.y > -margin && at.x < display.width() + margin &&
                  at.y < display.height() + margin))
                continue;
            AisSymbol symbol{AisSymbolState::Sleeping, at, target.heading, target.course, target.speedKn};
            if (target.lost(now)) {
                symbol.state = AisSymbolState::Lost;
            } else if (const std::optional<CpaTcpa> cpa = TargetCpa(target, own, now)) {
                if (cpa->cpaNm < kActivateCpaNm && cpa->tcpaMin >= 0 && cpa->tcpaMin <= kActivateTcpaMin)
                    symbol.state = AisSymbolState::Activated;
            }
            symbols.push_back(symbol);
            shown.push_back(shownOf(target, at, projection));
        }
        const double pixelsPerKnot = kVectorMinutes / 60 * kDisplayRadius / projection.rangeNm();
        overlay.draw(display, symbols, pixelsPerKnot);
    }

    // gpsd's state on the status line as it stands, and one line on
    // standard error each time it changes (the attempts in between not
    // counted), so that a failure repeated every few seconds is said once.
    void reportStatus()
    {
        const std::string& status = gpsd->status();
        SetScenarioFeedNote(status);
        if (status == shownStatus || status.ends_with(": connecting"))
            return;
        shownStatus = status;
        std::fprintf(stderr, "tarnscope: %s\n", status.c_str());
    }
};

AisFeed::AisFeed(const Options& options)
{
    if ((!options.replayFile && !options.gpsd) || !ActiveScenario())
        return;
    state_ = std::make_unique<State>();
    state_->ownShipFromFeed = ActiveScenario()->scene().scenario().live.ownShipFromFeed;
    if (options.replayFile) {
        state_->given = *options.replayFile;
        try {
            state_->log = std::make_unique<NmeaLogReader>(*options.replayFile);
        } catch (const std::runtime_error& error) {
            throw Exception(error.what());
        }
        if (!state_->log->hasTime())
            std::fprintf(stderr,
                         "tarnscope: warning: --replay '%s' holds no time (no tag block c: and no RMC): "
                         "its targets all appear at the start\n",
                         options.replayFile->c_str());
    } else {
        state_->given = FormatGpsdAddress({options.gpsd->host, options.gpsd->port});
        state_->gpsd = std::make_unique<GpsdClient>(GpsdAddress{options.gpsd->host, options.gpsd->port});
    }
    State* state = state_.get();
    SetScenarioFrameOverlay({[state](const RowTable& display) { state->draw(display); },
                             [state](const RowTable& display) { state->overlay.restore(display); }});
    state->reportHandle = AddScenarioPointerReport(
        [state](PointerPixel p, const FitName& fitName) { return state->report(p, fitName); });
    // The frame already shown gets its targets too.
    HideMarkers();
    ShowScenarioFrame();
}

AisFeed::~AisFeed()
{
    if (!state_)
        return;
    SetScenarioFrameOverlay({});
    RemoveScenarioPointerReport(state_->reportHandle);
    SetScenarioFeedNote({});
}

std::string AisFeed::summary() const
{
    if (!state_ || !state_->log || state_->log->counts().refused() == 0)
        return {};
    std::string line = "--replay '";
    line += state_->given;
    line += "': ";
    line += DescribeCounts(state_->log->counts());
    line += " (refused lines are not shown)";
    return line;
}

Scenario LiveGpsdScenario()
{
    return ParseScenario("title = \"gpsd\"\n[radar]\nlatitude = 0\nlongitude = 0\nrange_nm = 6\n"
                         "[live]\nown_ship = \"gpsd\"\n",
                         "--gpsd");
}
