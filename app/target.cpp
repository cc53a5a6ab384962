#include "mainform.h"
#include "simulation.h"

void PlaceTarget() {}

void MoveTarget() {}
