// The AVX-512 set (F and BW): the lane policy `Lanes` on 16-float vectors, written out here,
// and the naming macros of a per-set unit. Comparisons give a LaneMask16 (bit i for lane i),
// combined as integers. Only AVX-512F and BW instructions are used (no VL or DQ forms), as
// the level requires nothing more. Include it first, and as the only set header, in a unit
// built with the set's flags (lanewright_family in lanewright/CMakeLists.txt). Everything sits
// in an unnamed namespace inside lanewright::avx512, so nothing compiled here is merged with
// another set's copy.
#pragma once

#if !defined(__AVX512F__) || !defined(__AVX512BW__)
#error "lanes_avx512.h needs a unit compiled with -mavx512f -mavx512bw"
#endif
#if defined(LANEWRIGHT_SET)
#error "a unit includes exactly one set header"
#endif
#if defined(LANEWRIGHT_DISPATCH_H_INCLUDED)
#error "dispatch.h belongs to baseline units, not to per-set units"
#endif
#define LANEWRIGHT_SET avx512

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "varying/isa.h"
#include "varying/lane_policy.h"
#include "varying/set_name.h"

// GCC 12 reports its own _mm256_undefined_pd (used by the half extraction) as uninitialised.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace lanewright::avx512 {
namespace {

using LaneF32x16 = __m512;
using LaneMask16 = std::uint16_t;

inline __m256 high_half(__m512 a) { return _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(a), 1)); }

struct Lanes {
  using F = LaneF32x16;
  using M = LaneMask16;
  static constexpr IsaLevel level = IsaLevel::avx512;
  static constexpr std::size_t width = 16;

  static F splat(float x) { return _mm512_set1_ps(x); }
  static F zero() { return _mm512_setzero_ps(); }
  // Memory operands of load and store may be unaligned.
  static F load(const float* p) { return _mm512_loadu_ps(p); }
  static void store(float* p, F v) { _mm512_storeu_ps(p, v); }
  // The lanes whose bit of `bits` is set (bit i: lane i), stored in lane order from to[0]; a
  // whole vector is written, so to[0 .. width - 1] must be writable, and what follows the
  // stored lanes there is unspecified.
  static void compress_store(float* to, unsigned bits, F v) {
    _mm512_storeu_ps(to, _mm512_maskz_compress_ps(__mmask16(bits), v));
  }

  // Lanes 0 .. min(n, 16) - 1 from p, pad elsewhere; the masked load suppresses every access
  // (and fault) of the lanes outside the mask.
  static F load_partial(const float* p, std::size_t n, float pad) {
    const M live = n >= 16 ? M(0xFFFF) : M((1u << n) - 1u);
    return _mm512_mask_loadu_ps(_mm512_set1_ps(pad), live, p);
  }

  static F add(F a, F b) { return _mm512_add_ps(a, b); }
  static F sub(F a, F b) { return _mm512_sub_ps(a, b); }
  static F mul(F a, F b) { return _mm512_mul_ps(a, b); }
  static F div(F a, F b) { return _mm512_div_ps(a, b); }
  static F sqrt(F a) { return _mm512_sqrt_ps(a); }
  static F abs(F a) {
    return _mm512_castsi512_ps(_mm512_and_si512(_mm512_castps_si512(a), _mm512_set1_epi32(0x7FFFFFFF)));
  }

  // The hardware max/min give b where a lane is unordered or the two are equal; b's NaN lanes
  // then take a. So one NaN operand is ignored and a tie returns b.
  static F max(F a, F b) { return _mm512_mask_blend_ps(unordered(b, b), _mm512_max_ps(a, b), a); }
  static F min(F a, F b) { return _mm512_mask_blend_ps(unordered(b, b), _mm512_min_ps(a, b), a); }

  // Ordered comparisons: false wherever an operand is NaN.
  static M lt(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ); }
  static M le(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_LE_OQ); }
  static M gt(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ); }
  static M unordered(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_UNORD_Q); }

  static M mask_and(M a, M b) { return M(a & b); }
  static M mask_or(M a, M b) { return M(a | b); }
  static M mask_not(M a) { return M(~a); }
  static F bit_xor(F a, F b) { return _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(a), _mm512_castps_si512(b))); }

  // b where the mask bit is set, a elsewhere.
  static F select(M mask, F a, F b) { return _mm512_mask_blend_ps(mask, a, b); }
  static F blend(F a, M mask, F b) { return _mm512_mask_blend_ps(mask, a, b); }
  static unsigned sign_bits(M mask) { return mask; }
  static bool any(M mask) { return mask != 0; }

  // c_i = a_i + a_(i+8); d_i = c_i + c_(i+4); then (d0 + d2) + (d1 + d3).
  static float hsum(F a) {
    const __m256 c = _mm256_add_ps(_mm512_castps512_ps256(a), high_half(a));
    const __m128 d = _mm_add_ps(_mm256_castps256_ps128(c), _mm256_extractf128_ps(c, 1));
    const __m128 e = _mm_add_ps(d, _mm_movehl_ps(d, d));
    return _mm_cvtss_f32(_mm_add_ss(e, _mm_shuffle_ps(e, e, _MM_SHUFFLE(1, 1, 1, 1))));
  }
  // The plain hardware reduction p(x, y) = x < y ? x : y (y on NaN) by the same halving; it
  // does not skip NaN lanes (hmin_ignoring_nan does).
  static float hmin(F a) {
    const __m256 c = _mm256_min_ps(_mm512_castps512_ps256(a), high_half(a));
    const __m128 d = _mm_min_ps(_mm256_castps256_ps128(c), _mm256_extractf128_ps(c, 1));
    const __m128 e = _mm_min_ps(d, _mm_movehl_ps(d, d));
    return _mm_cvtss_f32(_mm_min_ss(e, _mm_shuffle_ps(e, e, _MM_SHUFFLE(1, 1, 1, 1))));
  }
  static float hmax(F a) {
    const __m256 c = _mm256_max_ps(_mm512_castps512_ps256(a), high_half(a));
    const __m128 d = _mm_max_ps(_mm256_castps256_ps128(c), _mm256_extractf128_ps(c, 1));
    const __m128 e = _mm_max_ps(d, _mm_movehl_ps(d, d));
    return _mm_cvtss_f32(_mm_max_ss(e, _mm_shuffle_ps(e, e, _MM_SHUFFLE(1, 1, 1, 1))));
  }
  // The plain reductions prepared so that NaN lanes are ignored, as at the other levels: NaN
  // lanes become +inf (-inf) first; all lanes NaN give the quiet NaN 0x7FC00000.
  static float hmin_ignoring_nan(F v) {
    const M nan = unordered(v, v);
    if (nan == 0xFFFF) return __builtin_bit_cast(float, 0x7FC00000u);
    return hmin(blend(v, nan, splat(__builtin_inff())));
  }
  static float hmax_ignoring_nan(F v) {
    const M nan = unordered(v, v);
    if (nan == 0xFFFF) return __builtin_bit_cast(float, 0x7FC00000u);
    return hmax(blend(v, nan, splat(-__builtin_inff())));
  }

  static F index() {
    return _mm512_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f,
                          14.0f, 15.0f);
  }
  // The lanes below `remaining` (< width): lt(index, splat(remaining)).
  static M tail_mask(std::size_t remaining) { return lt(index(), splat(float(remaining))); }
  // The calibration's timing step a * b + acc, fused (one rounding).
  static F calibration_step(F acc, F a, F b) { return _mm512_fmadd_ps(a, b, acc); }
};

static_assert(LanePolicy<Lanes>);

}  // namespace
}  // namespace lanewright::avx512

#pragma GCC diagnostic pop
