#include "controls.h"

#include <algorithm>

int StepControl(int value, int delta) { return std::clamp(value + delta, 0, 100); }
