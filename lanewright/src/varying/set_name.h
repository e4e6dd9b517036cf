// Name pasting for per-set units: LANEWRIGHT_SET_NAME(spheres_vs_sphere) becomes
// spheres_vs_sphere_avx2 in the unit whose set header defined LANEWRIGHT_SET as avx2.
#pragma once

#define LANEWRIGHT_PASTE_(a, b) a##_##b
#define LANEWRIGHT_PASTE(a, b) LANEWRIGHT_PASTE_(a, b)
#define LANEWRIGHT_SET_NAME(base) LANEWRIGHT_PASTE(base, LANEWRIGHT_SET)
