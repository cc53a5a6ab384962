#include "scenario_alarms.h"

#include "mainform.h"
#include "scenario_tracking.h"
#include "scenario_view.h"
#include "scene.h"
#include "sweep.h"
#include "track_symbols.h"

#include <set>
#include <utility>

namespace {

struct Alarms {
    TLabel* line = nullptr;
    TTimer* flash = nullptr;
    bool bell = true;
    std::string text;
    // The alarms standing, by track and kind: one not here before is new.
    std::set<std::pair<int, int>> standing;
    int rings = 0;
};
Alarms alarms;

std::set<std::pair<int, int>> standingAlarms()
{
    std::set<std::pair<int, int>> now;
    const ScenarioTracking* tracking = ActiveTracking();
    if (!tracking)
        return now;
    for (const TrackReport& report : tracking->tracker().tracks()) {
        if (report.alarms.cpa)
            now.emplace(report.id, 0);
        if (report.alarms.newTarget)
            now.emplace(report.id, 1);
        if (report.alarms.lost)
            now.emplace(report.id, 2);
    }
    return now;
}

// The symbols' colour as the display's palette shows it (white without a
// palette, where the display is black).
TColor symbolColour()
{
    const uint8_t* raw = Form1->xmg->FRawPalette + 4 * kSymbolCode;
    const TColor colour = TColor(raw[0]) | TColor(raw[1]) << 8 | TColor(raw[2]) << 16;
    return colour == 0 ? clWhite : colour;
}

}  // namespace

void AttachScenarioAlarms()
{
    alarms = Alarms{};
    const ScenarioSweep* sweep = ActiveScenario();
    alarms.bell = sweep ? sweep->scene().scenario().display.bell : true;
    alarms.line = new TLabel(Form1);
    alarms.line->SetTransparent(true);
    alarms.line->SetFont("Sans Serif", 13, true);
    alarms.line->SetFontColor(symbolColour());
    alarms.line->SetVisible(false);
    // 1 Hz: half a second shown, half a second dark.
    alarms.flash = new TTimer(Form1);
    alarms.flash->SetInterval(500);
    alarms.flash->SetEnabled(false);
    alarms.flash->OnTimer = [](TObject*) { alarms.line->SetVisible(!alarms.line->Visible()); };
}

void UpdateScenarioAlarms()
{
    if (!alarms.line)
        return;
    const std::set<std::pair<int, int>> now = standingAlarms();
    bool fresh = false;
    for (const auto& alarm : now)
        fresh = fresh || !alarms.standing.contains(alarm);
    alarms.standing = now;
    if (fresh && alarms.bell) {
        Beep();
        ++alarms.rings;
    }
    const std::string text = TrackAlarmTitle();
    if (text == alarms.text)
        return;
    alarms.text = text;
    if (text.empty()) {
        alarms.flash->SetEnabled(false);
        alarms.line->SetVisible(false);
        return;
    }
    alarms.line->SetCaption(text);
    const TXImage3& picture = *Form1->xmg;
    alarms.line->SetBounds(picture.Left(), picture.Top(), std::min(alarms.line->TextWidth(), picture.Width()),
                           alarms.line->TextHeight());
    if (!alarms.flash->Enabled()) {
        alarms.line->SetVisible(true);
        alarms.flash->SetEnabled(true);
    }
}

const TLabel* ScenarioAlarmLine() { return alarms.line; }
bool ScenarioAlarmStanding() { return alarms.flash && alarms.flash->Enabled(); }
int ScenarioBellRings() { return alarms.rings; }
