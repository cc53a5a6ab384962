#include "scenario_controls.h"

#include "mainform.h"
#include "scenario_view.h"
#include "simulation.h"
#include "sweep.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int kControlStep = 5;

struct Controls {
    TStatusBar* status = nullptr;
    int zoom = 1;
    std::optional<PointerPixel> pointer;
    Markers markers;
    MarkerOverlay overlay;
};
Controls controls;

const RowTable& echoPage() { return Form1->xmg->FRowTables[kEchoPage]; }
const RowTable& displayPage() { return Form1->xmg->FRowTables[kDisplayPage]; }

void updateStatus()
{
    if (controls.status && ActiveScenario())
        controls.status->SetSimpleText(StatusText(*ActiveScenario(), controls.pointer, controls.markers));
}

// The page pixel under control point (x, y) at the current zoom.
PointerPixel pagePixel(int x, int y)
{
    return {std::clamp(x / controls.zoom, 0, 399), 399 - std::clamp(y / controls.zoom, 0, 399)};
}

void setMarkers(const Markers& markers)
{
    HideMarkers();
    controls.markers = markers;
    ShowScenarioFrame();
}

void changeRange(int direction)
{
    ScenarioSweep& sweep = *ActiveScenario();
    const Projection& projection = sweep.scene().projection();
    const double next = NextRangeStep(projection.rangeNm(), direction);
    if (next == projection.rangeNm())
        return;
    HideMarkers();
    sweep.setView(echoPage(), projection.centre(), next);
    // What the display showed belongs to the old scale: it is cleared, and
    // the new rings are drawn at once, so a stopped display shows the change.
    const RowTable& display = displayPage();
    for (int32_t y = 0; y < display.height(); ++y)
        HLine(display, 0, y, display.width() - 1, 0);
    sweep.scene().drawOverlay(display);
    ShowScenarioFrame();
}

void changeControl(int OperatorControls::*which, int delta)
{
    ScenarioSweep& sweep = *ActiveScenario();
    OperatorControls next = sweep.controls();
    next.*which = StepControl(next.*which, delta);
    // The clutter is drawn again when the gain changes: keep the markers off
    // the page meanwhile, as for a tick.
    HideMarkers();
    sweep.setControls(echoPage(), next);
    ShowScenarioFrame();
}

void keyPress(TObject*, char& key)
{
    if (!ActiveScenario())
        return;
    switch (key) {
    case '+': changeRange(+1); break;
    case '-': changeRange(-1); break;
    case ' ': Form1->Button2->Click(); break;
    case 27: setMarkers({}); break;
    case 'g': changeControl(&OperatorControls::gain, -kControlStep); break;
    case 'G': changeControl(&OperatorControls::gain, +kControlStep); break;
    case 's': changeControl(&OperatorControls::sea, -kControlStep); break;
    case 'S': changeControl(&OperatorControls::sea, +kControlStep); break;
    case 'r': changeControl(&OperatorControls::rain, -kControlStep); break;
    case 'R': changeControl(&OperatorControls::rain, +kControlStep); break;
    case 'z': SetScenarioZoom(controls.zoom % kMaxZoom + 1); break;
    default: return;  // not ours: the focused control may have it
    }
    key = 0;
}

void mouseMove(TObject*, TShiftState, int x, int y)
{
    controls.pointer = pagePixel(x, y);
    updateStatus();
}

void mouseLeave(TObject*)
{
    controls.pointer.reset();
    updateStatus();
}

void mouseDown(TObject*, TMouseButton button, TShiftState, int x, int y)
{
    if (!ActiveScenario())
        return;
    if (button == TMouseButton::mbRight) {
        setMarkers({});
        return;
    }
    if (button != TMouseButton::mbLeft)
        return;
    const PointerPixel p = pagePixel(x, y);
    const Markers m = MarkersAt(ActiveScenario()->scene().projection(), p.x, p.y);
    if (m.set)  // a click off the display leaves the markers where they are
        setMarkers(m);
}

}  // namespace

void AttachScenarioControls()
{
    controls = Controls{};
    controls.status = new TStatusBar(Form1);
    Form1->xmg->OnMouseMove = mouseMove;
    Form1->xmg->OnMouseDown = mouseDown;
    Form1->xmg->OnMouseLeave = mouseLeave;
    Form1->OnKeyPress = keyPress;
    Form1->SetKeyPreview(true);
    SetScenarioZoom(1);
}

void SetScenarioZoom(int zoom)
{
    zoom = std::clamp(zoom, 1, kMaxZoom);
    controls.zoom = zoom;
    const int grow = 400 * (zoom - 1);
    const int width = std::max(420, 400 * zoom + 20);
    TXImage3* xmg = Form1->xmg;
    xmg->SetStretch(zoom > 1);
    xmg->SetBounds(8, 8, 400 * zoom, 400 * zoom);
    Form1->Button2->SetBounds(200 + grow / 2, 440 + grow, 75, 25);
    controls.status->SetBounds(0, 471 + grow, width, kStatusHeight);
    Form1->SetClientSize(width, 471 + grow + kStatusHeight);
    // The pointer's pixel is not known at the new size until it moves.
    controls.pointer.reset();
    updateStatus();
}

int ScenarioZoom() { return controls.zoom; }

void HideMarkers() { controls.overlay.restore(displayPage()); }

void ShowScenarioFrame()
{
    ScenarioSweep* sweep = ActiveScenario();
    if (!sweep)
        return;
    controls.overlay.draw(displayPage(), controls.markers, sweep->scene().projection().rangeNm());
    Form1->xmg->Canvas()->Draw(0, 0, Form1->xmg->FPages[kDisplayPage]);
    updateStatus();
}

TStatusBar* ScenarioStatusBar() { return controls.status; }
const Markers& ScenarioMarkers() { return controls.markers; }
const MarkerOverlay& ScenarioMarkerOverlay() { return controls.overlay; }
