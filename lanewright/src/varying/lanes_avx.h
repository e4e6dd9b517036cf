// The AVX set: the lane policy `Lanes` on 8-float vectors, written out here, and the naming
// macros of a per-set unit. Include it first, and as the only set header, in a unit built
// with the set's flags (lanewright_family in lanewright/CMakeLists.txt). Everything sits in an
// unnamed namespace inside lanewright::avx: the policy and every template instantiated with it
// have internal linkage, so nothing compiled here is merged with another set's copy.
#pragma once

#if !defined(__AVX__)
#error "lanes_avx.h needs a unit compiled with -mavx"
#endif
#if defined(LANEWRIGHT_SET)
#error "a unit includes exactly one set header"
#endif
#if defined(LANEWRIGHT_DISPATCH_H_INCLUDED)
#error "dispatch.h belongs to baseline units, not to per-set units"
#endif
#define LANEWRIGHT_SET avx

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "varying/compress_tables.h"
#include "varying/isa.h"
#include "varying/lane_policy.h"
#include "varying/set_name.h"

namespace lanewright::avx {
namespace {

using LaneF32x8 = __m256;

// A comparison result: all-ones or all-zero bits per lane.
struct LaneMask8 {
  __m256 bits;
};

// Eight all-ones words followed by eight zero words: the eight words at offset 8 - m are the
// mask of the first m lanes.
alignas(64) const std::int32_t prefix_words[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};

// b where the mask lane's sign bit is set, a elsewhere: one vblendvps. Written as asm because
// GCC 12 rewrites the blend intrinsic as a vector condition on the mask's sign, which without
// AVX2's 256-bit integer compare it lowers lane by lane with branches.
inline __m256 blendv(__m256 a, __m256 b, __m256 mask) {
  __m256 r;
  __asm__("vblendvps %3, %2, %1, %0" : "=x"(r) : "x"(a), "x"(b), "x"(mask));
  return r;
}

// The NaN-ignoring min/max on four lanes, for the reductions on the two halves.
inline __m128 min4(__m128 a, __m128 b) { return _mm_blendv_ps(_mm_min_ps(a, b), a, _mm_cmpunord_ps(b, b)); }
inline __m128 max4(__m128 a, __m128 b) { return _mm_blendv_ps(_mm_max_ps(a, b), a, _mm_cmpunord_ps(b, b)); }

struct Lanes {
  using F = LaneF32x8;
  using M = LaneMask8;
  static constexpr IsaLevel level = IsaLevel::avx;
  static constexpr std::size_t width = 8;

  static F splat(float x) { return _mm256_set1_ps(x); }
  static F zero() { return _mm256_setzero_ps(); }
  // Memory operands of load and store may be unaligned.
  static F load(const float* p) { return _mm256_loadu_ps(p); }
  static void store(float* p, F v) { _mm256_storeu_ps(p, v); }
  // The lanes whose bit of `bits` is set (bit i: lane i), stored in lane order from to[0]; a
  // whole vector is written, so to[0 .. width - 1] must be writable, and what follows the
  // stored lanes there is unspecified.
  static void compress_store(float* to, unsigned bits, F v) {
    const auto half = [](__m128 h, unsigned m) {
      const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i*>(compress_bytes4.shuffle[m]));
      return _mm_castsi128_ps(_mm_shuffle_epi8(_mm_castps_si128(h), order));
    };
    _mm_storeu_ps(to, half(_mm256_castps256_ps128(v), bits & 15));
    _mm_storeu_ps(to + compress_bytes4.count[bits & 15], half(_mm256_extractf128_ps(v, 1), bits >> 4 & 15));
  }

  // Lanes 0 .. min(n, 8) - 1 from p, pad elsewhere. The masked load touches no element whose
  // mask lane is clear, so nothing past p[min(n, 8) - 1] is read.
  static F load_partial(const float* p, std::size_t n, float pad) {
    const std::size_t m = n < 8 ? n : 8;
    const __m256i live = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prefix_words + 8 - m));
    return blendv(_mm256_set1_ps(pad), _mm256_maskload_ps(p, live), _mm256_castsi256_ps(live));
  }

  static F add(F a, F b) { return _mm256_add_ps(a, b); }
  static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
  static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
  static F div(F a, F b) { return _mm256_div_ps(a, b); }
  static F sqrt(F a) { return _mm256_sqrt_ps(a); }
  static F abs(F a) { return _mm256_and_ps(a, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF))); }

  // The hardware max/min give b where a lane is unordered or the two are equal; b's NaN lanes
  // then take a. So one NaN operand is ignored and a tie returns b.
  static F max(F a, F b) { return blendv(_mm256_max_ps(a, b), a, _mm256_cmp_ps(b, b, _CMP_UNORD_Q)); }
  static F min(F a, F b) { return blendv(_mm256_min_ps(a, b), a, _mm256_cmp_ps(b, b, _CMP_UNORD_Q)); }

  // Ordered comparisons: false wherever an operand is NaN.
  static M lt(F a, F b) { return {_mm256_cmp_ps(a, b, _CMP_LT_OQ)}; }
  static M le(F a, F b) { return {_mm256_cmp_ps(a, b, _CMP_LE_OQ)}; }
  static M gt(F a, F b) { return {_mm256_cmp_ps(a, b, _CMP_GT_OQ)}; }
  static M unordered(F a, F b) { return {_mm256_cmp_ps(a, b, _CMP_UNORD_Q)}; }

  static M mask_and(M a, M b) { return {_mm256_and_ps(a.bits, b.bits)}; }
  static M mask_or(M a, M b) { return {_mm256_or_ps(a.bits, b.bits)}; }
  static M mask_not(M a) { return {_mm256_xor_ps(a.bits, _mm256_castsi256_ps(_mm256_set1_epi32(-1)))}; }
  static F bit_xor(F a, F b) { return _mm256_xor_ps(a, b); }

  // b where the mask lane's sign bit is set, a elsewhere.
  static F select(M mask, F a, F b) { return blendv(a, b, mask.bits); }
  static F blend(F a, M mask, F b) { return blendv(a, b, mask.bits); }
  // Bit i is the sign bit of lane i.
  static unsigned sign_bits(M mask) { return unsigned(_mm256_movemask_ps(mask.bits)); }
  static bool any(M mask) { return sign_bits(mask) != 0; }

  // b_i = a_i + a_(i+4) for i = 0 .. 3, then (b0 + b1) + (b2 + b3).
  static float hsum(F a) {
    const __m128 b = _mm_add_ps(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1));
    const __m128 pairs = _mm_add_ps(b, _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_movehl_ps(pairs, pairs)));
  }
  // b_i = m(a_i, a_(i+4)), then m(m(b0, b1), m(b2, b3)) with the NaN-ignoring m.
  static float hmin(F a) {
    const __m128 b = min4(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1));
    const __m128 pairs = min4(b, _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 1, 1)));
    return _mm_cvtss_f32(min4(pairs, _mm_movehl_ps(pairs, pairs)));
  }
  static float hmax(F a) {
    const __m128 b = max4(_mm256_castps256_ps128(a), _mm256_extractf128_ps(a, 1));
    const __m128 pairs = max4(b, _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 1, 1)));
    return _mm_cvtss_f32(max4(pairs, _mm_movehl_ps(pairs, pairs)));
  }
  // hmin and hmax already ignore NaN lanes here.
  static float hmin_ignoring_nan(F a) { return hmin(a); }
  static float hmax_ignoring_nan(F a) { return hmax(a); }

  static F index() { return _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f); }
  // The lanes below `remaining` (< width): lt(index, splat(remaining)).
  static M tail_mask(std::size_t remaining) { return lt(index(), splat(float(remaining))); }
  // The calibration's timing step a * b + acc: multiply, then add (two roundings).
  static F calibration_step(F acc, F a, F b) { return _mm256_add_ps(_mm256_mul_ps(a, b), acc); }
};

static_assert(LanePolicy<Lanes>);

}  // namespace
}  // namespace lanewright::avx
