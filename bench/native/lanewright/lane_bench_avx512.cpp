/*
 * Builds the loops of lane_bench.inc on the avx512 lane set.
 */
#include "varying/set_avx512.h"
#define LANEWRIGHT_BENCH_SET_NAME "avx512"
#include "lane_bench.inc"
