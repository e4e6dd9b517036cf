// The SSE4.1 set: lane policy `Lanes` in lanewright::sse41 plus the naming macros of a
// per-set unit. Include it first, and as the only set header, in a unit compiled with the
// flags of lanewright_isa_sources(sse41 ...). The policy sits in an unnamed namespace, so the
// policy and every template instantiated with it have internal linkage: nothing compiled here
// can be merged with a copy built for another set.
#pragma once

#if defined(LANEWRIGHT_SET)
#error "a unit includes exactly one set header"
#endif
#if defined(LANEWRIGHT_DISPATCH_H_INCLUDED)
#error "dispatch.h belongs to baseline units, not to per-set units"
#endif
#define LANEWRIGHT_SET sse41
#define LANEWRIGHT_SET_NAMESPACE lanewright::sse41
#define LANEWRIGHT_SET_LEVEL ::lanewright::IsaLevel::sse41

#include "varying/isa.h"
#include "varying/lanes_sse41.h"
#include "varying/set_name.h"

namespace lanewright::sse41 {
namespace {

struct Lanes {
  using F = LaneF32x4;
  using M = LaneF32x4;
  static constexpr std::size_t width = 4;

  static F splat(float x) { return lane_splat_sse41(x); }
  static F zero() { return lane_zero_sse41(); }
  static F load(const float* p) { return lane_load_sse41(p); }
  static void store(float* p, F v) { lane_store_sse41(p, v); }
  static F load_partial(const float* p, std::size_t n, float pad) { return lane_load_partial_sse41(p, n, pad); }
  static F add(F a, F b) { return lane_add_sse41(a, b); }
  static F sub(F a, F b) { return lane_sub_sse41(a, b); }
  static F mul(F a, F b) { return lane_mul_sse41(a, b); }
  static F div(F a, F b) { return lane_div_sse41(a, b); }
  static F sqrt(F a) { return lane_sqrt_sse41(a); }
  static F abs(F a) { return lane_abs_sse41(a); }
  static F max(F a, F b) { return lane_max_sse41(a, b); }
  static F min(F a, F b) { return lane_min_sse41(a, b); }
  static M lt(F a, F b) { return lane_lt_sse41(a, b); }
  static M le(F a, F b) { return lane_le_sse41(a, b); }
  static M gt(F a, F b) { return lane_gt_sse41(a, b); }
  static M mask_and(M a, M b) { return lane_and_sse41(a, b); }
  static M mask_or(M a, M b) { return lane_or_sse41(a, b); }
  static M mask_not(M a) { return lane_xor_sse41(a, _mm_castsi128_ps(_mm_set1_epi32(-1))); }
  static F bit_xor(F a, F b) { return lane_xor_sse41(a, b); }
  static F select(M mask, F a, F b) { return lane_select_sse41(mask, a, b); }
  static unsigned sign_bits(M mask) { return unsigned(_mm_movemask_ps(mask)); }
  static bool any(M mask) { return sign_bits(mask) != 0; }
  static float hsum(F v) { return lane_hsum_sse41(v); }
  static float hmin(F v) { return lane_hmin_sse41(v); }
  static float hmax(F v) { return lane_hmax_sse41(v); }
  static float hmin_ignoring_nan(F v) { return lane_hmin_sse41(v); }
  static float hmax_ignoring_nan(F v) { return lane_hmax_sse41(v); }
  static F index() { return _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f); }
  // Lanes below `remaining` (< width): lt(index, splat(remaining)).
  static M tail_mask(std::size_t remaining) { return lt(index(), splat(float(remaining))); }
  // The calibration's timing step: multiply, then add (two roundings).
  static F calibration_step(F acc, F a, F b) { return lane_add_sse41(acc, lane_mul_sse41(a, b)); }
};

}  // namespace
}  // namespace lanewright::sse41
