#include "mainform.h"
#include "simulation.h"

void TForm1::LoadCoastline()
{
    Timer1->SetEnabled(false);
    // No map is read yet; the target still stands on the echo page.
    PlaceTarget();
}
