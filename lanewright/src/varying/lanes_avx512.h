// AVX-512 lane operations on LaneF32x16; comparisons give a LaneMask16 (bit i for lane i).
// Include only from a unit compiled with -mavx512f -mavx512bw. Only AVX-512F and BW
// instructions are used (no VL or DQ forms), as the level requires nothing more.
#pragma once

#if !defined(__AVX512F__) || !defined(__AVX512BW__)
#error "lanes_avx512.h needs a unit compiled with -mavx512f -mavx512bw"
#endif

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

// GCC 12 reports its own _mm256_undefined_pd (used by the half extraction) as uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace lanewright {

using LaneF32x16 = __m512;
using LaneMask16 = std::uint16_t;

static inline LaneF32x16 lane_splat_avx512(float x) { return _mm512_set1_ps(x); }
static inline LaneF32x16 lane_zero_avx512() { return _mm512_setzero_ps(); }
static inline LaneF32x16 lane_load_avx512(const float* p) { return _mm512_loadu_ps(p); }
static inline void lane_store_avx512(float* p, LaneF32x16 v) { _mm512_storeu_ps(p, v); }

// Lanes 0 .. min(n, 16) - 1 from p, pad elsewhere; the masked load suppresses every access
// (and fault) of the lanes outside the mask.
static inline LaneF32x16 lane_load_partial_avx512(const float* p, std::size_t n, float pad) {
  const LaneMask16 live = n >= 16 ? LaneMask16(0xFFFF) : LaneMask16((1u << n) - 1u);
  return _mm512_mask_loadu_ps(_mm512_set1_ps(pad), live, p);
}

static inline LaneF32x16 lane_add_avx512(LaneF32x16 a, LaneF32x16 b) { return _mm512_add_ps(a, b); }
static inline LaneF32x16 lane_sub_avx512(LaneF32x16 a, LaneF32x16 b) { return _mm512_sub_ps(a, b); }
static inline LaneF32x16 lane_mul_avx512(LaneF32x16 a, LaneF32x16 b) { return _mm512_mul_ps(a, b); }
static inline LaneF32x16 lane_div_avx512(LaneF32x16 a, LaneF32x16 b) { return _mm512_div_ps(a, b); }
static inline LaneF32x16 lane_sqrt_avx512(LaneF32x16 a) { return _mm512_sqrt_ps(a); }

// a * b + c with one rounding; only the calibration's timing step uses it.
static inline LaneF32x16 lane_fma_avx512(LaneF32x16 a, LaneF32x16 b, LaneF32x16 c) {
  return _mm512_fmadd_ps(a, b, c);
}

static inline LaneF32x16 lane_abs_avx512(LaneF32x16 a) {
  return _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(a), _mm512_set1_epi32(0x7FFFFFFF)));
}

static inline LaneMask16 lane_unordered_avx512(LaneF32x16 a, LaneF32x16 b) {
  return _mm512_cmp_ps_mask(a, b, _CMP_UNORD_Q);
}

// b where the mask bit is set, a elsewhere.
static inline LaneF32x16 lane_blend_avx512(LaneF32x16 a, LaneMask16 mask, LaneF32x16 b) {
  return _mm512_mask_blend_ps(mask, a, b);
}
static inline LaneF32x16 lane_select_avx512(LaneMask16 mask, LaneF32x16 a, LaneF32x16 b) {
  return _mm512_mask_blend_ps(mask, a, b);
}

static inline LaneF32x16 lane_max_avx512(LaneF32x16 a, LaneF32x16 b) {
  return _mm512_mask_blend_ps(lane_unordered_avx512(b, b), _mm512_max_ps(a, b), a);
}
static inline LaneF32x16 lane_min_avx512(LaneF32x16 a, LaneF32x16 b) {
  return _mm512_mask_blend_ps(lane_unordered_avx512(b, b), _mm512_min_ps(a, b), a);
}

static inline LaneMask16 lane_lt_avx512(LaneF32x16 a, LaneF32x16 b) { return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ); }
static inline LaneMask16 lane_le_avx512(LaneF32x16 a, LaneF32x16 b) { return _mm512_cmp_ps_mask(a, b, _CMP_LE_OQ); }
static inline LaneMask16 lane_gt_avx512(LaneF32x16 a, LaneF32x16 b) { return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ); }

static inline __m256 lane_high_half_avx512(LaneF32x16 a) {
  return _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(a), 1));
}

// c_i = a_i + a_(i+8); d_i = c_i + c_(i+4); then (d0 + d2) + (d1 + d3).
static inline float lane_hsum_avx512(LaneF32x16 a) {
  const __m256 c = _mm256_add_ps(_mm512_castps512_ps256(a), lane_high_half_avx512(a));
  const __m128 d = _mm_add_ps(_mm256_castps256_ps128(c), _mm256_extractf128_ps(c, 1));
  const __m128 e = _mm_add_ps(d, _mm_movehl_ps(d, d));
  return _mm_cvtss_f32(_mm_add_ss(e, _mm_shuffle_ps(e, e, _MM_SHUFFLE(1, 1, 1, 1))));
}

// The plain hardware reduction p(x, y) = x < y ? x : y (y on NaN) by the same halving;
// it does not skip NaN lanes (see hmin_ignoring_nan of set_avx512.h).
static inline float lane_hmin_avx512(LaneF32x16 a) {
  const __m256 c = _mm256_min_ps(_mm512_castps512_ps256(a), lane_high_half_avx512(a));
  const __m128 d = _mm_min_ps(_mm256_castps256_ps128(c), _mm256_extractf128_ps(c, 1));
  const __m128 e = _mm_min_ps(d, _mm_movehl_ps(d, d));
  return _mm_cvtss_f32(_mm_min_ss(e, _mm_shuffle_ps(e, e, _MM_SHUFFLE(1, 1, 1, 1))));
}
static inline float lane_hmax_avx512(LaneF32x16 a) {
  const __m256 c = _mm256_max_ps(_mm512_castps512_ps256(a), lane_high_half_avx512(a));
  const __m128 d = _mm_max_ps(_mm256_castps256_ps128(c), _mm256_extractf128_ps(c, 1));
  const __m128 e = _mm_max_ps(d, _mm_movehl_ps(d, d));
  return _mm_cvtss_f32(_mm_max_ss(e, _mm_shuffle_ps(e, e, _MM_SHUFFLE(1, 1, 1, 1))));
}

}  // namespace lanewright

#pragma GCC diagnostic pop
