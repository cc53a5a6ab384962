#include "scenario_controls.h"

#include "echo_trails.h"
#include "mainform.h"
#include "presentation.h"
#include "scenario_alarms.h"
#include "scenario_keys.h"
#include "scenario_tracking.h"
#include "scenario_view.h"
#include "simulation.h"
#include "sweep.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

constexpr int kControlStep = 5;

struct Controls {
    TStatusBar* status = nullptr;
    TLabel* help = nullptr;  // the key table over the display, `?` and F1
    int zoom = 1;
    std::optional<PointerPixel> pointer;
    Markers markers;
    MarkerOverlay overlay;
    std::string note;  // the zooms skipped last
    std::string feedNote;  // an outside source's state (gpsd's)
};
Controls controls;
// Orientation, motion and own ship's place on the display; the sweep asks
// it for the screen's frame every tick.
Presentation presentation;
// The echo trails the beam leaves on the display, as the scenario's
// [tracking] echo_trails starts them and `e` cycles them.
std::optional<EchoTrails> echoTrails;
std::vector<std::pair<int, PointerReport>> pointerReports;
int nextReportHandle = 1;
// Handle 0 is the overlay SetScenarioFrameOverlay sets; it stays last.
std::vector<std::pair<int, FrameOverlay>> frameOverlays;
int nextOverlayHandle = 1;

void hideFrameOverlays(const RowTable& display)
{
    for (auto it = frameOverlays.rbegin(); it != frameOverlays.rend(); ++it)
        if (it->second.hide)
            it->second.hide(display);
}

const RowTable& echoPage() { return Form1->xmg->FRowTables[kEchoPage]; }
const RowTable& displayPage() { return Form1->xmg->FRowTables[kDisplayPage]; }

// A ship's name cut, with an ellipsis, to what the status line leaves
// beside its figures.
std::string fitName(const std::string& name, const std::string& figures)
{
    const TStatusBar& status = *controls.status;
    return status.Elide(name, status.LineRoom() - status.TextWidth(figures));
}

// What the radar knows of the target under the pointer: the tracker's
// track there, else a report source's.
std::string pointerReport()
{
    if (!controls.pointer)
        return {};
    std::string report = TrackReportAt(*controls.pointer, fitName);
    for (auto it = pointerReports.begin(); report.empty() && it != pointerReports.end(); ++it)
        report = it->second(*controls.pointer, fitName);
    return report;
}

// The selected track's data block goes on the fourth and fifth lines, the
// pointer's target line and the tracker's, when the pointer is over no
// ship's echo. With the truth off the fourth says what the tracker or the
// AIS knows of the target under the pointer, when it knows of one.
std::string withTrackBlock(std::string text)
{
    std::string block = TrackDataBlock();
    if (ActiveScenario() && !ActiveScenario()->scene().scenario().display.truth) {
        if (std::string report = pointerReport(); !report.empty())
            block = std::move(report);
    }
    if (block.empty())
        return text;
    size_t at = 0;  // where the fourth line starts
    for (int line = 0; line < 3; ++line) {
        at = text.find('\n', at);
        if (at == std::string::npos)
            return text;
        ++at;
    }
    if (at + 1 >= text.size() || text[at] != '\n' || text[at + 1] != '\n')
        return text;
    const size_t split = block.find('\n');
    text.insert(at + 1, block.substr(split == std::string::npos ? block.size() : split + 1));
    text.insert(at, block.substr(0, split));
    return text;
}

// The echo trails' mode when they are on, for the end of the second line.
std::string echoTrailsText()
{
    if (!echoTrails || !ActiveScenario())
        return {};
    return EchoTrailsText(*echoTrails, ActiveScenario()->scene().scenario().tracking.trailMin);
}

// The last line: the zooms skipped, then the outside source's state, its
// retry clause left to standard error, where the whole of it is said.
std::string statusNote()
{
    const std::string feed = controls.feedNote.substr(0, controls.feedNote.find("; "));
    if (feed.empty())
        return controls.note;
    return controls.note.empty() ? feed : controls.note + "   " + feed;
}

void updateStatus()
{
    if (controls.status && ActiveScenario())
        controls.status->SetSimpleText(withTrackBlock(StatusText(*ActiveScenario(), controls.pointer, controls.markers,
                                                                 fitName, WithTrackingNote(statusNote()),
                                                                 presentation.modeText(), echoTrailsText())));
}

// The tracker's keys and the frame drawn again with what they changed.
void trackingKey(char key)
{
    ClearTrackingNote();
    switch (key) {
    case 'a':
        if (controls.pointer)
            AcquireTrackAt(*controls.pointer);
        break;
    case 'n': SelectNextTrack(); break;
    case 'k': AcknowledgeTrackAlarms(); break;
    case 'd': CancelSelectedTrack(); break;
    case 'v': ToggleTrackVectors(); break;
    case 'm': ToggleTrialManoeuvre(); break;
    case '[': ChangeTrialDelay(-0.5); break;
    case ']': ChangeTrialDelay(+0.5); break;
    default: return;
    }
    HideMarkers();
    ShowScenarioFrame();
}

// Whether the window at zoom fits the available area of the screen it is on.
bool fitsScreen(int zoom)
{
    const TRect available = Form1->WorkArea();
    if (available.Width() <= 0 || available.Height() <= 0)
        return true;
    // The frame (once the window system has told it) and the menu bar.
    return ZoomFits(zoom, available.Width(), available.Height(), Form1->Width() - Form1->ClientWidth(),
                    Form1->Height() - Form1->ClientHeight());
}

std::string skippedNote(const std::vector<int>& skipped)
{
    if (skipped.empty())
        return {};
    std::string zooms;
    for (size_t i = 0; i < skipped.size(); ++i)
        zooms += (i == 0 ? "" : i + 1 == skipped.size() ? " and " : ", ") + std::to_string(skipped[i]);
    return (skipped.size() == 1 ? "Zoom " + zooms + " skipped: it does not"
                                : "Zooms " + zooms + " skipped: they do not") +
           " fit the screen";
}

// The key table at the display's top-left corner, its letters as large as
// the zoom makes the picture's.
void placeHelp()
{
    TLabel& help = *controls.help;
    help.SetFont("Monospace", 10 * controls.zoom, false);
    const TXImage3& picture = *Form1->xmg;
    help.SetBounds(picture.Left(), picture.Top(), std::min(help.TextWidth(), picture.Width()),
                   std::min(help.TextHeight(), picture.Height()));
}

void toggleHelp()
{
    if (!controls.help->Visible())
        placeHelp();
    controls.help->SetVisible(!controls.help->Visible());
}

void applyZoom(int zoom, const std::vector<int>& skipped)
{
    controls.zoom = zoom;
    controls.note = skippedNote(skipped);
    const int grow = kPictureSide * (zoom - 1);
    const int width = ScenarioClientWidth(zoom);
    TXImage3* xmg = Form1->xmg;
    xmg->SetStretch(zoom > 1);
    xmg->SetBounds(xmg->Left(), xmg->Top(), kPictureSide * zoom, kPictureSide * zoom);
    Form1->Button2->SetBounds(kButtonLeft + grow / 2, kButtonTop + grow, kButtonWidth, kButtonHeight);
    controls.status->SetBounds(0, kClientHeight + grow, width, kStatusHeight);
    Form1->SetClientSize(width, ScenarioClientHeight(zoom));
    if (controls.help->Visible())
        placeHelp();
    // The pointer's pixel is not known at the new size until it moves.
    controls.pointer.reset();
    updateStatus();
}

// 'z': the next zoom up that fits, round to 1.
void nextZoom()
{
    std::vector<int> skipped;
    int zoom = controls.zoom;
    for (;;) {
        zoom = zoom % kMaxZoom + 1;
        if (zoom == 1 || fitsScreen(zoom))
            break;
        skipped.push_back(zoom);
    }
    applyZoom(zoom, skipped);
}

// The page pixel under control point (x, y) at the current zoom.
PointerPixel pagePixel(int x, int y)
{
    const int last = kPictureSide - 1;
    return {std::clamp(x / controls.zoom, 0, last), last - std::clamp(y / controls.zoom, 0, last)};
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
    if (echoTrails)
        echoTrails->clear();
    // What the display showed belongs to the old scale: it is cleared, and
    // the new rings are drawn at once, so a stopped display shows the change.
    const RowTable& display = displayPage();
    for (int32_t y = 0; y < display.height(); ++y)
        HLine(display, 0, y, display.width() - 1, 0);
    sweep.scene().drawOverlay(display);
    ShowScenarioFrame();
}

// A new presentation: the picture is turned or moved at once, the display
// cleared as for a new scale, the overlay drawn in the new frame.
template <class Change>
void changePresentation(Change change)
{
    ScenarioSweep& sweep = *ActiveScenario();
    HideMarkers();
    change(sweep);
    sweep.refreshFrame(echoPage());
    if (echoTrails)
        echoTrails->clear();
    const RowTable& display = displayPage();
    for (int32_t y = 0; y < display.height(); ++y)
        HLine(display, 0, y, display.width() - 1, 0);
    sweep.scene().drawOverlay(display);
    ShowScenarioFrame();
}

void cycleOrientation()
{
    changePresentation([](ScenarioSweep& sweep) { presentation.cycleOrientation(sweep.scene().world().ownShipHelm()); });
}

void toggleMotion()
{
    changePresentation([](ScenarioSweep&) {
        presentation.setMotion(presentation.motion() == MotionReference::True ? MotionReference::Relative
                                                                              : MotionReference::True);
    });
}

// 'c': own ship to the pointer's pixel, or back to the centre.
void toggleOffCentre()
{
    if (!presentation.offCentre() && !controls.pointer)
        return;
    const PagePoint at = controls.pointer ? PagePoint{double(controls.pointer->x), double(controls.pointer->y)}
                                          : PagePoint{kDisplayCentre, kDisplayCentre};
    changePresentation([&](ScenarioSweep&) { presentation.toggleOffCentre(at); });
}

void resetTrueMotion()
{
    if (presentation.motion() != MotionReference::True)
        return;
    changePresentation([](ScenarioSweep&) { presentation.resetTrueMotion(); });
}

// 'e': echo trails off, relative, true. Each change starts the trails
// afresh; those on the display fade with the afterglow.
void cycleEchoTrails()
{
    if (!echoTrails)
        return;
    echoTrails->cycleMode();
    updateStatus();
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

// Own ship's helm: the ordered course by degrees, positive to starboard,
// or the ordered speed by knots. The keys order no speed above
// kMaxOrderSpeedKn, though a faster ship is slowed a knot at a time.
void steer(double courseChange, double speedChange)
{
    // A trial manoeuvre asks and never orders: the keys set its course and
    // speed instead, and its vectors are drawn again.
    if (SteerTrial(courseChange, speedChange)) {
        HideMarkers();
        ShowScenarioFrame();
        return;
    }
    ScenarioSweep& sweep = *ActiveScenario();
    const World::Helm helm = sweep.scene().world().ownShipHelm();
    if (courseChange != 0) {
        double course = std::fmod(helm.orderedCourse + courseChange, 360.0);
        if (course < 0)
            course += 360;
        sweep.orderOwnShip(course >= 360 ? 0 : course, std::nullopt);
    } else if (speedChange > 0) {
        if (helm.orderedSpeedKn >= kMaxOrderSpeedKn)
            return;
        sweep.orderOwnShip(std::nullopt, std::min(helm.orderedSpeedKn + speedChange, kMaxOrderSpeedKn));
    } else {
        if (helm.orderedSpeedKn <= 0)
            return;
        sweep.orderOwnShip(std::nullopt, std::max(helm.orderedSpeedKn + speedChange, 0.0));
    }
    updateStatus();
}

// The arrow keys, which type no character and so never reach OnKeyPress.
void keyDown(TObject*, unsigned& key, TShiftState shift)
{
    if (!ActiveScenario())
        return;
    const double degrees = shift & ssShift ? 10 : 1;
    switch (key) {
    case VK_LEFT: steer(-degrees, 0); break;
    case VK_RIGHT: steer(+degrees, 0); break;
    case VK_UP: steer(0, +1); break;
    case VK_DOWN: steer(0, -1); break;
    case VK_F1: toggleHelp(); break;
    default: return;  // not ours: the focused control may have it
    }
    key = 0;
}

void keyPress(TObject*, char& key)
{
    if (!ActiveScenario())
        return;
    switch (key) {
    case '+': changeRange(+1); break;
    case '-': changeRange(-1); break;
    case ' ': Form1->Button2->Click(); break;
    case 'p': Form1->Timer1->SetEnabled(!Form1->Timer1->Enabled()); break;
    case 27:
        if (controls.help->Visible())
            controls.help->SetVisible(false);
        else
            setMarkers({});
        break;
    case '?': toggleHelp(); break;
    case 'g': changeControl(&OperatorControls::gain, -kControlStep); break;
    case 'G': changeControl(&OperatorControls::gain, +kControlStep); break;
    case 's': changeControl(&OperatorControls::sea, -kControlStep); break;
    case 'S': changeControl(&OperatorControls::sea, +kControlStep); break;
    case 'r': changeControl(&OperatorControls::rain, -kControlStep); break;
    case 'R': changeControl(&OperatorControls::rain, +kControlStep); break;
    case 'z': nextZoom(); break;
    case 'o': cycleOrientation(); break;
    case 't': toggleMotion(); break;
    case 'c': toggleOffCentre(); break;
    case 'x': resetTrueMotion(); break;
    case 'e': cycleEchoTrails(); break;
    case 'a':
    case 'n':
    case 'k':
    case 'd':
    case 'v':
    case 'm':
    case '[':
    case ']': trackingKey(key); break;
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
    // A click on a track's symbol selects it as well.
    SelectTrackNear(p);
    const Markers m = MarkersAt(ActiveScenario()->scene().projection(), ActiveScenario()->frame(), p.x, p.y);
    if (m.set)  // a click off the display leaves the markers where they are
        setMarkers(m);
}

}  // namespace

void AttachScenarioControls()
{
    controls = Controls{};
    controls.status = new TStatusBar(Form1);
    controls.help = new TLabel(Form1);
    controls.help->SetColor(0x402010);
    controls.help->SetFontColor(0xE0E0E0);
    controls.help->SetCaption(KeyHelpText());
    controls.help->SetVisible(false);
    Form1->xmg->OnMouseMove = mouseMove;
    Form1->xmg->OnMouseDown = mouseDown;
    Form1->xmg->OnMouseLeave = mouseLeave;
    Form1->OnKeyPress = keyPress;
    Form1->OnKeyDown = keyDown;
    Form1->SetKeyPreview(true);
    AttachScenarioTracking();
    AttachScenarioAlarms();
    ScenarioSweep& sweep = *ActiveScenario();
    presentation = Presentation(sweep.scene().scenario().display, sweep.scene().world().ownShipHelm());
    sweep.setFrameSource(
        [](const World& world, const Projection& view, double) { return presentation.update(world, view); });
    sweep.refreshFrame(echoPage());
    const Scenario& scenario = sweep.scene().scenario();
    echoTrails.emplace(scenario.tracking.echoTrails, scenario.tracking.trailMin,
                       scenario.radar.rotationS * scenario.radar.timeFactor);
    echoTrails->attach(sweep);
    SetScenarioZoom(1);
}

const Presentation& ScenarioPresentation() { return presentation; }

void SetScenarioZoom(int zoom)
{
    zoom = std::clamp(zoom, 1, kMaxZoom);
    std::vector<int> skipped;
    for (; zoom > 1 && !fitsScreen(zoom); --zoom)
        skipped.insert(skipped.begin(), zoom);
    applyZoom(zoom, skipped);
}

int ScenarioZoom() { return controls.zoom; }

// The picture keeps its margins of the designed window: the client area is
// as much wider than the picture as it was at zoom 1.
int ScenarioClientWidth(int zoom) { return std::max(kClientWidth, kPictureSide * zoom + kClientWidth - kPictureSide); }
int ScenarioClientHeight(int zoom) { return kClientHeight + kPictureSide * (zoom - 1) + kStatusHeight; }

bool ZoomFits(int zoom, int availableWidth, int availableHeight, int extraWidth, int extraHeight)
{
    return ScenarioClientWidth(zoom) + extraWidth <= availableWidth &&
           ScenarioClientHeight(zoom) + extraHeight <= availableHeight;
}

void SetScenarioFeedNote(std::string note)
{
    if (note == controls.feedNote)
        return;
    controls.feedNote = std::move(note);
    updateStatus();
}

int AddScenarioPointerReport(PointerReport report)
{
    pointerReports.emplace_back(nextReportHandle, std::move(report));
    return nextReportHandle++;
}

void RemoveScenarioPointerReport(int handle)
{
    std::erase_if(pointerReports, [handle](const auto& entry) { return entry.first == handle; });
}

void SetScenarioFrameOverlay(FrameOverlay overlay)
{
    RemoveScenarioFrameOverlay(0);
    if (overlay.draw || overlay.hide)
        frameOverlays.emplace_back(0, std::move(overlay));
}

int AddScenarioFrameOverlay(FrameOverlay overlay)
{
    const int handle = nextOverlayHandle++;
    // Under the one of handle 0, which stays last.
    auto at = frameOverlays.end();
    if (!frameOverlays.empty() && frameOverlays.back().first == 0)
        --at;
    frameOverlays.insert(at, {handle, std::move(overlay)});
    return handle;
}

void RemoveScenarioFrameOverlay(int handle)
{
    std::erase_if(frameOverlays, [handle](const auto& entry) { return entry.first == handle; });
}

void HideMarkers()
{
    // Off in the opposite order they went on.
    hideFrameOverlays(displayPage());
    controls.overlay.restore(displayPage());
}

void ShowScenarioFrame()
{
    ScenarioSweep* sweep = ActiveScenario();
    if (!sweep)
        return;
    hideFrameOverlays(displayPage());
    controls.overlay.draw(displayPage(), controls.markers, sweep->scene().projection().rangeNm(), sweep->frame());
    for (const auto& [handle, overlay] : frameOverlays)
        if (overlay.draw)
            overlay.draw(displayPage());
    // The status line and the alarm line first: their labels then repaint
    // with the picture, in the one paint the picture's change starts, not
    // in a paint of their own.
    updateStatus();
    UpdateScenarioAlarms();
    Form1->xmg->Canvas()->Draw(0, 0, Form1->xmg->FPages[kDisplayPage]);
}

TStatusBar* ScenarioStatusBar() { return controls.status; }
const Markers& ScenarioMarkers() { return controls.markers; }
const MarkerOverlay& ScenarioMarkerOverlay() { return controls.overlay; }
const TLabel* ScenarioKeyHelp() { return controls.help; }
