// The AVX-512 set: lane policy `Lanes` in lanewright::avx512 plus the naming macros of a
// per-set unit. Include it first, and as the only set header, in a unit compiled with the
// flags of lanewright_isa_sources(avx512 ...). The policy sits in an unnamed namespace, so the
// policy and every template instantiated with it have internal linkage: nothing compiled here
// can be merged with a copy built for another set. Masks are LaneMask16 integers.
#pragma once

#if defined(LANEWRIGHT_SET)
#error "a unit includes exactly one set header"
#endif
#if defined(LANEWRIGHT_DISPATCH_H_INCLUDED)
#error "dispatch.h belongs to baseline units, not to per-set units"
#endif
#define LANEWRIGHT_SET avx512
#define LANEWRIGHT_SET_NAMESPACE lanewright::avx512
#define LANEWRIGHT_SET_LEVEL ::lanewright::IsaLevel::avx512

#include <bit>
#include <limits>

#include "varying/isa.h"
#include "varying/lanes_avx512.h"
#include "varying/set_name.h"

namespace lanewright::avx512 {
namespace {

struct Lanes {
  using F = LaneF32x16;
  using M = LaneMask16;
  static constexpr std::size_t width = 16;

  static F splat(float x) { return lane_splat_avx512(x); }
  static F zero() { return lane_zero_avx512(); }
  static F load(const float* p) { return lane_load_avx512(p); }
  static void store(float* p, F v) { lane_store_avx512(p, v); }
  static F load_partial(const float* p, std::size_t n, float pad) { return lane_load_partial_avx512(p, n, pad); }
  static F add(F a, F b) { return lane_add_avx512(a, b); }
  static F sub(F a, F b) { return lane_sub_avx512(a, b); }
  static F mul(F a, F b) { return lane_mul_avx512(a, b); }
  static F div(F a, F b) { return lane_div_avx512(a, b); }
  static F sqrt(F a) { return lane_sqrt_avx512(a); }
  static F abs(F a) { return lane_abs_avx512(a); }
  static F max(F a, F b) { return lane_max_avx512(a, b); }
  static F min(F a, F b) { return lane_min_avx512(a, b); }
  static M lt(F a, F b) { return lane_lt_avx512(a, b); }
  static M le(F a, F b) { return lane_le_avx512(a, b); }
  static M gt(F a, F b) { return lane_gt_avx512(a, b); }
  static M unordered(F a, F b) { return lane_unordered_avx512(a, b); }
  static M mask_and(M a, M b) { return M(a & b); }
  static M mask_or(M a, M b) { return M(a | b); }
  static M mask_not(M a) { return M(~a); }
  static F select(M mask, F a, F b) { return lane_select_avx512(mask, a, b); }
  static F blend(F a, M mask, F b) { return lane_blend_avx512(a, mask, b); }
  static unsigned sign_bits(M mask) { return mask; }
  static bool any(M mask) { return mask != 0; }
  static float hsum(F v) { return lane_hsum_avx512(v); }
  static float hmin(F v) { return lane_hmin_avx512(v); }
  static float hmax(F v) { return lane_hmax_avx512(v); }
  // The plain reductions prepared so that NaN lanes are ignored, as at the other levels:
  // NaN lanes become +inf (-inf) first; all lanes NaN give the quiet NaN 0x7FC00000.
  static float hmin_ignoring_nan(F v) {
    const M nan = lane_unordered_avx512(v, v);
    if (nan == 0xFFFF) return std::bit_cast<float>(0x7FC00000u);
    return lane_hmin_avx512(lane_blend_avx512(v, nan, lane_splat_avx512(std::numeric_limits<float>::infinity())));
  }
  static float hmax_ignoring_nan(F v) {
    const M nan = lane_unordered_avx512(v, v);
    if (nan == 0xFFFF) return std::bit_cast<float>(0x7FC00000u);
    return lane_hmax_avx512(lane_blend_avx512(v, nan, lane_splat_avx512(-std::numeric_limits<float>::infinity())));
  }
  static F index() {
    return _mm512_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f,
                          14.0f, 15.0f);
  }
  // Lanes below `remaining` (< width): lt(index, splat(remaining)).
  static M tail_mask(std::size_t remaining) { return lt(index(), splat(float(remaining))); }
  // The calibration's timing step: lane_fma_avx512, fused (one rounding).
  static F calibration_step(F acc, F a, F b) { return lane_fma_avx512(a, b, acc); }
};

}  // namespace
}  // namespace lanewright::avx512
