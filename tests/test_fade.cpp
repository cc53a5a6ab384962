#include "raster.h"

#include <gtest/gtest.h>
