// The SSE4.1 set: the lane policy `Lanes` on 4-float vectors, written out here, and the
// naming macros of a per-set unit. Include it first, and as the only set header, in a unit
// built with the set's flags (lanewright_family in lanewright/CMakeLists.txt). Everything sits
// in an unnamed namespace inside lanewright::sse41: the policy and every template instantiated
// with it have internal linkage, so nothing compiled here is merged with another set's copy.
#pragma once

#if !defined(__SSE4_1__)
#error "lanes_sse41.h needs a unit compiled with -msse4.1"
#endif
#if defined(LANEWRIGHT_SET)
#error "a unit includes exactly one set header"
#endif
#if defined(LANEWRIGHT_DISPATCH_H_INCLUDED)
#error "dispatch.h belongs to baseline units, not to per-set units"
#endif
#define LANEWRIGHT_SET sse41

#include <immintrin.h>

#include <cstddef>

#include "varying/compress_tables.h"
#include "varying/isa.h"
#include "varying/lane_policy.h"
#include "varying/set_name.h"

namespace lanewright::sse41 {
namespace {

using LaneF32x4 = __m128;

// A comparison result: all-ones or all-zero bits per lane.
struct LaneMask4 {
  __m128 bits;
};

struct Lanes {
  using F = LaneF32x4;
  using M = LaneMask4;
  static constexpr IsaLevel level = IsaLevel::sse41;
  static constexpr std::size_t width = 4;

  static F splat(float x) { return _mm_set1_ps(x); }
  static F zero() { return _mm_setzero_ps(); }
  // Memory operands of load and store may be unaligned.
  static F load(const float* p) { return _mm_loadu_ps(p); }
  static void store(float* p, F v) { _mm_storeu_ps(p, v); }
  // The lanes whose bit of `bits` is set (bit i: lane i), stored in lane order from to[0]; a
  // whole vector is written, so to[0 .. width - 1] must be writable, and what follows the
  // stored lanes there is unspecified.
  static void compress_store(float* to, unsigned bits, F v) {
    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(compress_bytes4.shuffle[bits & 15]));
    _mm_storeu_ps(to, _mm_castsi128_ps(_mm_shuffle_epi8(_mm_castps_si128(v), order)));
  }

  // Lanes 0 .. min(n, 4) - 1 from p, pad elsewhere; each case loads exactly the live floats,
  // so nothing past p[min(n, 4) - 1] is read.
  static F load_partial(const float* p, std::size_t n, float pad) {
    const __m128 fill = _mm_set1_ps(pad);
    switch (n) {
      case 0: return fill;
      case 1: return _mm_move_ss(fill, _mm_load_ss(p));
      case 2: return _mm_loadl_pi(fill, reinterpret_cast<const __m64*>(p));
      case 3: return _mm_insert_ps(_mm_loadl_pi(fill, reinterpret_cast<const __m64*>(p)), _mm_load_ss(p + 2), 0x20);
      default: return _mm_loadu_ps(p);
    }
  }

  static F add(F a, F b) { return _mm_add_ps(a, b); }
  static F sub(F a, F b) { return _mm_sub_ps(a, b); }
  static F mul(F a, F b) { return _mm_mul_ps(a, b); }
  static F div(F a, F b) { return _mm_div_ps(a, b); }
  static F sqrt(F a) { return _mm_sqrt_ps(a); }
  static F abs(F a) { return _mm_and_ps(a, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }

  // The hardware max/min give b where a lane is unordered or the two are equal; b's NaN lanes
  // then take a. So one NaN operand is ignored and a tie returns b.
  static F max(F a, F b) { return _mm_blendv_ps(_mm_max_ps(a, b), a, _mm_cmpunord_ps(b, b)); }
  static F min(F a, F b) { return _mm_blendv_ps(_mm_min_ps(a, b), a, _mm_cmpunord_ps(b, b)); }

  // Ordered comparisons: false wherever an operand is NaN.
  static M lt(F a, F b) { return {_mm_cmplt_ps(a, b)}; }
  static M le(F a, F b) { return {_mm_cmple_ps(a, b)}; }
  static M gt(F a, F b) { return {_mm_cmpgt_ps(a, b)}; }
  static M unordered(F a, F b) { return {_mm_cmpunord_ps(a, b)}; }

  static M mask_and(M a, M b) { return {_mm_and_ps(a.bits, b.bits)}; }
  static M mask_or(M a, M b) { return {_mm_or_ps(a.bits, b.bits)}; }
  static M mask_not(M a) { return {_mm_xor_ps(a.bits, _mm_castsi128_ps(_mm_set1_epi32(-1)))}; }
  static F bit_xor(F a, F b) { return _mm_xor_ps(a, b); }

  // b where the mask lane's sign bit is set, a elsewhere.
  static F select(M mask, F a, F b) { return _mm_blendv_ps(a, b, mask.bits); }
  static F blend(F a, M mask, F b) { return _mm_blendv_ps(a, b, mask.bits); }
  // Bit i is the sign bit of lane i.
  static unsigned sign_bits(M mask) { return unsigned(_mm_movemask_ps(mask.bits)); }
  static bool any(M mask) { return sign_bits(mask) != 0; }

  // (a0 + a1) + (a2 + a3).
  static float hsum(F a) {
    const __m128 pairs = _mm_add_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs)));
  }
  // m(m(a0, a1), m(a2, a3)) with the NaN-ignoring min/max above.
  static float hmin(F a) {
    const __m128 pairs = min(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 1, 1)));
    return _mm_cvtss_f32(min(pairs, _mm_movehl_ps(pairs, pairs)));
  }
  static float hmax(F a) {
    const __m128 pairs = max(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 3, 1, 1)));
    return _mm_cvtss_f32(max(pairs, _mm_movehl_ps(pairs, pairs)));
  }
  // hmin and hmax already ignore NaN lanes here.
  static float hmin_ignoring_nan(F a) { return hmin(a); }
  static float hmax_ignoring_nan(F a) { return hmax(a); }

  static F index() { return _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f); }
  // The lanes below `remaining` (< width): lt(index, splat(remaining)).
  static M tail_mask(std::size_t remaining) { return lt(index(), splat(float(remaining))); }
  // The calibration's timing step acc + a * b: multiply, then add (two roundings).
  static F calibration_step(F acc, F a, F b) { return _mm_add_ps(acc, _mm_mul_ps(a, b)); }
};

static_assert(LanePolicy<Lanes>);

}  // namespace
}  // namespace lanewright::sse41
