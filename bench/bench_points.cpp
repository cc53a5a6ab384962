#include "raster.h"

#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
