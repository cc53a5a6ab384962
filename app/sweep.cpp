// The sweep tick: one pixel of pulse-ring radius every 10 ms.
#include "mainform.h"
#include "simulation.h"

namespace {

constexpr int32_t kCentre = 200;
constexpr int32_t kFirstRadius = 10;
constexpr int32_t kLastRadius = 190;
constexpr int32_t kRingLead = 3;  // the pulse ring runs this far ahead of the reveal

// Range rings, axes and tick marks, drawn over the display page.
void drawOverlay(const RowTable& display)
{
    for (int32_t i = 0; i < 4; ++i)
        DrawCircle(display, kCentre, kCentre, 15 + 60 * i, kOverlayCode);

    HLine(display, 5, kCentre, 185, kOverlayCode);
    HLine(display, 215, kCentre, 395, kOverlayCode);
    VLine(display, kCentre, 5, 185, kOverlayCode);
    VLine(display, kCentre, 215, 395, kOverlayCode);

    // Every 20 from 35, but not where a range ring already crosses the axis.
    for (int32_t d = 35; d < 195; d += 20) {
        if (d % 15 == 0)
            continue;
        VLine(display, kCentre + d, 196, 204, kOverlayCode);
        VLine(display, kCentre - d, 196, 204, kOverlayCode);
        HLine(display, 196, kCentre + d, 204, kOverlayCode);
        HLine(display, 196, kCentre - d, 204, kOverlayCode);
    }
}

}  // namespace

void TForm1::Timer1Timer(TObject*)
{
    // Handlers run inside the tick's event processing may stop the timer or
    // save a snapshot; the tick still finishes, reading the shared state afresh.
    const RowTable& echo = xmg->FRowTables[kEchoPage];
    const RowTable& display = xmg->FRowTables[kDisplayPage];
    const int32_t counter = SweepCounter;

    DrawThickCircle(display, kCentre, kCentre, counter + kRingLead, kPulseCode, kPulseCode);
    CopyThickCircle(echo, display, kCentre, kCentre, counter);
    if (counter % 8 == 0)
        FadePage32(display, 400);

    if (counter % 4 != 0) {
        drawOverlay(display);
        xmg->Canvas()->Draw(0, 0, xmg->FPages[kDisplayPage]);
        Application->ProcessMessages();
    }

    ++SweepCounter;
    if (SweepCounter > kLastRadius) {
        SweepCounter = kFirstRadius;
        StepTarget();
        MoveTarget();
    }
}
