/*
 * Builds the loops of lane_bench.inc on the avx lane set.
 */
#include "varying/set_avx.h"
#define LANEWRIGHT_BENCH_SET_NAME "avx"
#include "lane_bench.inc"
