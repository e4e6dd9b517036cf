/*
 * Builds the loops of lane_bench.inc on the avx2 lane set.
 */
#include "varying/set_avx2.h"
#define LANEWRIGHT_BENCH_SET_NAME "avx2"
#include "lane_bench.inc"
