// AVX2 lane members on LaneF32x8: splat, abs, not and the fused multiply-add of the
// calibration. Every other operation of the AVX2 level is the AVX member (lanes_avx.h).
// Include only from a unit compiled with -mavx2 -mfma.
#pragma once

#if !defined(__AVX2__) || !defined(__FMA__)
#error "lanes_avx2.h needs a unit compiled with -mavx2 -mfma"
#endif

#include "varying/lanes_avx.h"

namespace lanewright {

static inline LaneF32x8 lane_splat_avx2(float x) { return _mm256_set1_ps(x); }

static inline LaneF32x8 lane_abs_avx2(LaneF32x8 a) {
  return _mm256_castsi256_ps(_mm256_and_si256(_mm256_castps_si256(a), _mm256_set1_epi32(0x7FFFFFFF)));
}

static inline LaneF32x8 lane_not_avx2(LaneF32x8 a) {
  return _mm256_castsi256_ps(_mm256_xor_si256(_mm256_castps_si256(a), _mm256_set1_epi32(-1)));
}

// a * b + c with one rounding; only the calibration's timing step uses it.
static inline LaneF32x8 lane_fma_avx2(LaneF32x8 a, LaneF32x8 b, LaneF32x8 c) { return _mm256_fmadd_ps(a, b, c); }

}  // namespace lanewright
