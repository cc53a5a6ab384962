#include "mainform.h"
#include "simulation.h"

void TForm1::Timer1Timer(TObject*) {}
