#include "mainform.h"
#include "simulation.h"

void SaveSnapshot() {}
