// AVX lane operations on LaneF32x8; they also serve the AVX2 level (lanes_avx2.h adds the
// AVX2 members). Include only from a unit compiled with -mavx or wider; every function is
// static inline so each unit keeps its own copy.
#pragma once

#if !defined(__AVX__)
#error "lanes_avx.h needs a unit compiled with -mavx"
#endif

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace lanewright {

using LaneF32x8 = __m256;

// Eight all-ones words followed by eight zero words: a load at offset 8 - m gives the mask
// of the first m lanes.
alignas(64) static const std::int32_t lane_prefix_table_avx[16] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                                   0,  0,  0,  0,  0,  0,  0,  0};

// b where the mask lane's sign bit is set, a elsewhere: one vblendvps. Written as asm because
// GCC 12 rewrites the blend intrinsic as a vector condition on the mask's sign, which without
// AVX2's 256-bit integer compare it lowers lane by lane with branches.
static inline LaneF32x8 lane_blendv_avx(LaneF32x8 a, LaneF32x8 b, LaneF32x8 mask) {
  LaneF32x8 r;
  __asm__("vblendvps %3, %2, %1, %0" : "=x"(r) : "x"(a), "x"(b), "x"(mask));
  return r;
}

static inline LaneF32x8 lane_splat_avx(float x) { return _mm256_set1_ps(x); }
static inline LaneF32x8 lane_zero_avx() { return _mm256_setzero_ps(); }
static inline LaneF32x8 lane_load_avx(const float* p) { return _mm256_loadu_ps(p); }
static inline void lane_store_avx(float* p, LaneF32x8 v) { _mm256_storeu_ps(p, v); }

// Lanes 0 .. min(n, 8) - 1 from p, pad elsewhere. The masked load touches no element whose
// mask lane is clear, so nothing past p[min(n, 8) - 1] is read.
static inline LaneF32x8 lane_load_partial_avx(const float* p, std::size_t n, float pad) {
  const std::size_t m = n < 8 ? n : 8;
  const __m256i live = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lane_prefix_table_avx + 8 - m));
  return lane_blendv_avx(_mm256_set1_ps(pad), _mm256_maskload_ps(p, live), _mm256_castsi256_ps(live));
}

static inline LaneF32x8 lane_add_avx(LaneF32x8 a, LaneF32x8 b) { return _mm256_add_ps(a, b); }
static inline LaneF32x8 lane_sub_avx(LaneF32x8 a, LaneF32x8 b) { return _mm256_sub_ps(a, b); }
static inline LaneF32x8 lane_mul_avx(LaneF32x8 a, LaneF32x8 b) { return _mm256_mul_ps(a, b); }
static inline LaneF32x8 lane_div_avx(LaneF32x8 a, LaneF32x8 b) { return _mm256_div_ps(a, b); }
static inline LaneF32x8 lane_sqrt_avx(LaneF32x8 a) { return _mm256_sqrt_ps(a); }

// (a * b) + c with two roundings; only the calibration's timing step uses it.
static inline LaneF32x8 lane_mul_add_avx(LaneF32x8 a, LaneF32x8 b, LaneF32x8 c) {
  return _mm256_add_ps(_mm256_mul_ps(a, b), c);
}

static inline LaneF32x8 lane_abs_avx(LaneF32x8 a) {
  return _mm256_and_ps(a, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
}

static inline LaneF32x8 lane_max_avx(LaneF32x8 a, LaneF32x8 b) {
  return lane_blendv_avx(_mm256_max_ps(a, b), a, _mm256_cmp_ps(b, b, _CMP_UNORD_Q));
}
static inline LaneF32x8 lane_min_avx(LaneF32x8 a, LaneF32x8 b) {
  return lane_blendv_avx(_mm256_min_ps(a, b), a, _mm256_cmp_ps(b, b, _CMP_UNORD_Q));
}

static inline LaneF32x8 lane_lt_avx(LaneF32x8 a, LaneF32x8 b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
static inline LaneF32x8 lane_le_avx(LaneF32x8 a, LaneF32x8 b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
static inline LaneF32x8 lane_gt_avx(LaneF32x8 a, LaneF32x8 b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }

static inline LaneF32x8 lane_and_avx(LaneF32x8 a, LaneF32x8 b) { return _mm256_and_ps(a, b); }
static inline LaneF32x8 lane_or_avx(LaneF32x8 a, LaneF32x8 b) { return _mm256_or_ps(a, b); }
static inline LaneF32x8 lane_not_avx(LaneF32x8 a) {
  return _mm256_xor_ps(a, _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
}

static inline LaneF32x8 lane_select_avx(LaneF32x8 mask, LaneF32x8 a, LaneF32x8 b) {
  return lane_blendv_avx(a, b, mask);
}

static inline int lane_movemask_avx(LaneF32x8 v) { return _mm256_movemask_ps(v); }

// Four-lane steps of the reductions below, on the low and high halves of a LaneF32x8.
static inline __m128 lane_min4_avx(__m128 a, __m128 b) {
  return _mm_blendv_ps(_mm_min_ps(a, b), a, _mm_cmpunord_ps(b, b));
}
static inline __m128 lane_max4_avx(__m128 a, __m128 b) {
  return _mm_blendv_ps(_mm_max_ps(a, b), a, _mm_cmpunord_ps(b, b));
}

// b_i = a_i + a_(i+4), then (b0 + b1) + (b2 + b3).
static inline float lane_hsum_avx(LaneF32x8 a) {
  const __m128 b = _mm_add_ps(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1));
  const __m128 pairs = _mm_add_ps(b, _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs)));
}

// b_i = m(a_i, a_(i+4)), then m(m(b0, b1), m(b2, b3)) with the NaN-ignoring m.
static inline float lane_hmin_avx(LaneF32x8 a) {
  const __m128 b = lane_min4_avx(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1));
  const __m128 pairs = lane_min4_avx(b, _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 1, 1)));
  return _mm_cvtss_f32(lane_min4_avx(pairs, _mm_movehl_ps(pairs, pairs)));
}
static inline float lane_hmax_avx(LaneF32x8 a) {
  const __m128 b = lane_max4_avx(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1));
  const __m128 pairs = lane_max4_avx(b, _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 1, 1)));
  return _mm_cvtss_f32(lane_max4_avx(pairs, _mm_movehl_ps(pairs, pairs)));
}

}  // namespace lanewright
