// SSE4.1 lane operations on LaneF32x4. Include only from a unit compiled with -msse4.1
// (see set_sse41.h); every function is static inline so each unit keeps its own copy.
#pragma once

#if !defined(__SSE4_1__)
#error "lanes_sse41.h needs a unit compiled with -msse4.1"
#endif

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace lanewright {

using LaneF32x4 = __m128;

static inline LaneF32x4 lane_splat_sse41(float x) { return _mm_set1_ps(x); }
static inline LaneF32x4 lane_zero_sse41() { return _mm_setzero_ps(); }
static inline LaneF32x4 lane_load_sse41(const float* p) { return _mm_loadu_ps(p); }
static inline void lane_store_sse41(float* p, LaneF32x4 v) { _mm_storeu_ps(p, v); }

// Lanes 0 .. min(n, 4) - 1 from p, pad elsewhere; each case loads exactly the live floats,
// so nothing past p[min(n, 4) - 1] is read.
static inline LaneF32x4 lane_load_partial_sse41(const float* p, std::size_t n, float pad) {
  const __m128 fill = _mm_set1_ps(pad);
  switch (n) {
    case 0: return fill;
    case 1: return _mm_move_ss(fill, _mm_load_ss(p));
    case 2: return _mm_loadl_pi(fill, reinterpret_cast<const __m64*>(p));
    case 3: return _mm_insert_ps(_mm_loadl_pi(fill, reinterpret_cast<const __m64*>(p)), _mm_load_ss(p + 2), 0x20);
    default: return _mm_loadu_ps(p);
  }
}

static inline LaneF32x4 lane_add_sse41(LaneF32x4 a, LaneF32x4 b) { return _mm_add_ps(a, b); }
static inline LaneF32x4 lane_sub_sse41(LaneF32x4 a, LaneF32x4 b) { return _mm_sub_ps(a, b); }
static inline LaneF32x4 lane_mul_sse41(LaneF32x4 a, LaneF32x4 b) { return _mm_mul_ps(a, b); }
static inline LaneF32x4 lane_div_sse41(LaneF32x4 a, LaneF32x4 b) { return _mm_div_ps(a, b); }
static inline LaneF32x4 lane_sqrt_sse41(LaneF32x4 a) { return _mm_sqrt_ps(a); }

static inline LaneF32x4 lane_abs_sse41(LaneF32x4 a) {
  return _mm_and_ps(a, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
}

// The hardware max/min return b when a lane is unordered or equal; b's NaN lanes then take a.
static inline LaneF32x4 lane_max_sse41(LaneF32x4 a, LaneF32x4 b) {
  return _mm_blendv_ps(_mm_max_ps(a, b), a, _mm_cmpunord_ps(b, b));
}
static inline LaneF32x4 lane_min_sse41(LaneF32x4 a, LaneF32x4 b) {
  return _mm_blendv_ps(_mm_min_ps(a, b), a, _mm_cmpunord_ps(b, b));
}

static inline LaneF32x4 lane_lt_sse41(LaneF32x4 a, LaneF32x4 b) { return _mm_cmplt_ps(a, b); }
static inline LaneF32x4 lane_le_sse41(LaneF32x4 a, LaneF32x4 b) { return _mm_cmple_ps(a, b); }
static inline LaneF32x4 lane_gt_sse41(LaneF32x4 a, LaneF32x4 b) { return _mm_cmpgt_ps(a, b); }

static inline LaneF32x4 lane_and_sse41(LaneF32x4 a, LaneF32x4 b) { return _mm_and_ps(a, b); }
static inline LaneF32x4 lane_or_sse41(LaneF32x4 a, LaneF32x4 b) { return _mm_or_ps(a, b); }
static inline LaneF32x4 lane_xor_sse41(LaneF32x4 a, LaneF32x4 b) { return _mm_xor_ps(a, b); }

// b where the mask lane's sign bit is set, a elsewhere.
static inline LaneF32x4 lane_select_sse41(LaneF32x4 mask, LaneF32x4 a, LaneF32x4 b) {
  return _mm_blendv_ps(a, b, mask);
}

// (a0 + a1) + (a2 + a3).
static inline float lane_hsum_sse41(LaneF32x4 a) {
  const __m128 pairs = _mm_add_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs)));
}

// m(m(a0, a1), m(a2, a3)) with the NaN-ignoring lane min/max.
static inline float lane_hmin_sse41(LaneF32x4 a) {
  const __m128 pairs = lane_min_sse41(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 1, 1)));
  return _mm_cvtss_f32(lane_min_sse41(pairs, _mm_movehl_ps(pairs, pairs)));
}
static inline float lane_hmax_sse41(LaneF32x4 a) {
  const __m128 pairs = lane_max_sse41(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 1, 1)));
  return _mm_cvtss_f32(lane_max_sse41(pairs, _mm_movehl_ps(pairs, pairs)));
}

}  // namespace lanewright
