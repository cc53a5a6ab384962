// The coastline: read once at start-up from the map file into the echo page,
// from where the sweep reveals it ring by ring.
#include "coastline_reader.h"
#include "mainform.h"
#include "simulation.h"

std::string MapFileName = "e0.mp1";

void TForm1::LoadCoastline()
{
    Timer1->SetEnabled(false);
    DrawCoastlineFile(MapFileName, xmg->FRowTables[kEchoPage]);
    // Last, so that the target's saved patch holds the map under it.
    PlaceTarget();
}
