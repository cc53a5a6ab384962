// The moving target: a 3 x 3 block of code 223 in the echo page that keeps a
// copy of the map pixels it covers, so moving it never damages the coastline.
#include "mainform.h"
#include "simulation.h"

namespace {

const RowTable& echoRows() { return Form1->xmg->FRowTables[kEchoPage]; }

// Byte dx + 3 * dy of the patch belongs to (TargetX + dx, TargetY + dy).
void savePatch()
{
    const RowTable& rows = echoRows();
    for (int32_t dy = 0; dy < 3; ++dy)
        for (int32_t dx = 0; dx < 3; ++dx)
            SavedPatch[dx + 3 * dy] = static_cast<uint8_t>(GetPixel(rows, TargetX + dx, TargetY + dy));
}

void drawTarget() { PutBlock3x3(echoRows(), TargetX + 1, TargetY + 1, kTargetCode); }

}  // namespace

void PlaceTarget()
{
    savePatch();
    drawTarget();
}

void StepTarget()
{
    PrevTargetX = TargetX;
    PrevTargetY = TargetY;
    TargetX += 2;
    TargetY -= 2;
    if (TargetX > 350 || TargetY < 100) {
        TargetX = 100;
        TargetY = 250;
    }
}

void MoveTarget()
{
    // The old block goes back first: where old and new blocks overlap, the new
    // patch must hold the map pixel, not the target's own code.
    const RowTable& rows = echoRows();
    for (int32_t dy = 0; dy < 3; ++dy)
        for (int32_t dx = 0; dx < 3; ++dx)
            PutPixel(rows, PrevTargetX + dx, PrevTargetY + dy, SavedPatch[dx + 3 * dy]);
    savePatch();
    drawTarget();
}
