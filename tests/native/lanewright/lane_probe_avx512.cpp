/*
 * Compiles the shared lane probes against the AVX-512 set, fused-step flag on.
 */
#include "varying/set_avx512.h"
#define LANEWRIGHT_STRING_(x) #x
#define LANEWRIGHT_STRING(x) LANEWRIGHT_STRING_(x)
#define LANEWRIGHT_FUSED_STEP true
#include "lane_probe.inc"
