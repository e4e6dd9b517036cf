// The AVX set: lane policy `Lanes` in lanewright::avx plus the naming macros of a
// per-set unit. Include it first, and as the only set header, in a unit compiled with the
// flags of lanewright_isa_sources(avx ...). The policy sits in an unnamed namespace, so the
// policy and every template instantiated with it have internal linkage: nothing compiled here
// can be merged with a copy built for another set.
#pragma once

#if defined(LANEWRIGHT_SET)
#error "a unit includes exactly one set header"
#endif
#if defined(LANEWRIGHT_DISPATCH_H_INCLUDED)
#error "dispatch.h belongs to baseline units, not to per-set units"
#endif
#define LANEWRIGHT_SET avx
#define LANEWRIGHT_SET_NAMESPACE lanewright::avx
#define LANEWRIGHT_SET_LEVEL ::lanewright::IsaLevel::avx

#include "varying/isa.h"
#include "varying/lanes_avx.h"
#include "varying/set_name.h"

namespace lanewright::avx {
namespace {

struct Lanes {
  using F = LaneF32x8;
  using M = LaneF32x8;
  static constexpr std::size_t width = 8;

  static F splat(float x) { return lane_splat_avx(x); }
  static F zero() { return lane_zero_avx(); }
  static F load(const float* p) { return lane_load_avx(p); }
  static void store(float* p, F v) { lane_store_avx(p, v); }
  static F load_partial(const float* p, std::size_t n, float pad) { return lane_load_partial_avx(p, n, pad); }
  static F add(F a, F b) { return lane_add_avx(a, b); }
  static F sub(F a, F b) { return lane_sub_avx(a, b); }
  static F mul(F a, F b) { return lane_mul_avx(a, b); }
  static F div(F a, F b) { return lane_div_avx(a, b); }
  static F sqrt(F a) { return lane_sqrt_avx(a); }
  static F abs(F a) { return lane_abs_avx(a); }
  static F max(F a, F b) { return lane_max_avx(a, b); }
  static F min(F a, F b) { return lane_min_avx(a, b); }
  static M lt(F a, F b) { return lane_lt_avx(a, b); }
  static M le(F a, F b) { return lane_le_avx(a, b); }
  static M gt(F a, F b) { return lane_gt_avx(a, b); }
  static M mask_and(M a, M b) { return lane_and_avx(a, b); }
  static M mask_or(M a, M b) { return lane_or_avx(a, b); }
  static M mask_not(M a) { return lane_not_avx(a); }
  static F select(M mask, F a, F b) { return lane_select_avx(mask, a, b); }
  static unsigned sign_bits(M mask) { return unsigned(lane_movemask_avx(mask)); }
  static bool any(M mask) { return sign_bits(mask) != 0; }
  static float hsum(F v) { return lane_hsum_avx(v); }
  static float hmin(F v) { return lane_hmin_avx(v); }
  static float hmax(F v) { return lane_hmax_avx(v); }
  static float hmin_ignoring_nan(F v) { return lane_hmin_avx(v); }
  static float hmax_ignoring_nan(F v) { return lane_hmax_avx(v); }
  static F index() { return _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f); }
  // Lanes below `remaining` (< width): lt(index, splat(remaining)).
  static M tail_mask(std::size_t remaining) { return lt(index(), splat(float(remaining))); }
  // The calibration's timing step: lane_mul_add_avx, multiply then add (two roundings).
  static F calibration_step(F acc, F a, F b) { return lane_mul_add_avx(a, b, acc); }
};

}  // namespace
}  // namespace lanewright::avx
