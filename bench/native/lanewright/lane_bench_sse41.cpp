/*
 * Builds the loops of lane_bench.inc on the sse41 lane set.
 */
#include "varying/set_sse41.h"
#define LANEWRIGHT_BENCH_SET_NAME "sse41"
#include "lane_bench.inc"
