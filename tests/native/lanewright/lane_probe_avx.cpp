/*
 * Compiles the shared lane probes against the AVX set, fused-step flag off.
 */
#include "varying/set_avx.h"
#define LANEWRIGHT_STRING_(x) #x
#define LANEWRIGHT_STRING(x) LANEWRIGHT_STRING_(x)
#define LANEWRIGHT_FUSED_STEP false
#include "lane_probe.inc"
