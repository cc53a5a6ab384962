#include "mainform.h"
#include "simulation.h"

void TForm1::LoadCoastline() {}
