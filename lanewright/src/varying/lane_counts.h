// Integer lane counters for the counting kernels: one u32 per lane, raised by one in every
// lane whose comparison mask is set. Integer additions are exact, so a count does not depend
// on the lane width, the number of accumulators or the order in which they are folded. Include
// only from per-set units, after the set header; the counters suit up to 2^32 - 1 increments
// per lane, which callers guarantee by counting at most 2^31 rows per pass.
#pragma once

#if !defined(LANEWRIGHT_SET)
#error "lane_counts.h belongs to per-set units"
#endif

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace LANEWRIGHT_SET_NAMESPACE {
namespace {

struct LaneCounts {
#if defined(__AVX512F__)
  using C = __m512i;
  static C zero() { return _mm512_setzero_si512(); }
  static C add_hits(C acc, Lanes::M hits) { return _mm512_mask_add_epi32(acc, hits, acc, _mm512_set1_epi32(1)); }
  static C add(C a, C b) { return _mm512_add_epi32(a, b); }
  static void store(std::uint32_t* to, C a) { _mm512_storeu_si512(to, a); }
#elif defined(__AVX2__)
  // A set mask lane is all-ones, -1 as an integer: subtracting it adds one.
  using C = __m256i;
  static C zero() { return _mm256_setzero_si256(); }
  static C add_hits(C acc, Lanes::M hits) { return _mm256_sub_epi32(acc, _mm256_castps_si256(hits.bits)); }
  static C add(C a, C b) { return _mm256_add_epi32(a, b); }
  static void store(std::uint32_t* to, C a) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), a); }
#elif defined(__AVX__)
  // AVX has no 256-bit integer arithmetic: the eight counters are two halves of four.
  struct C {
    __m128i lo, hi;
  };
  static C zero() { return {_mm_setzero_si128(), _mm_setzero_si128()}; }
  static C add_hits(C acc, Lanes::M hits) {
    const __m128i lo = _mm_castps_si128(_mm256_castps256_ps128(hits.bits));
    const __m128i hi = _mm_castps_si128(_mm256_extractf128_ps(hits.bits, 1));
    return {_mm_sub_epi32(acc.lo, lo), _mm_sub_epi32(acc.hi, hi)};
  }
  static C add(C a, C b) { return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)}; }
  static void store(std::uint32_t* to, C a) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), a.lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 4), a.hi);
  }
#else
  using C = __m128i;
  static C zero() { return _mm_setzero_si128(); }
  static C add_hits(C acc, Lanes::M hits) { return _mm_sub_epi32(acc, _mm_castps_si128(hits.bits)); }
  static C add(C a, C b) { return _mm_add_epi32(a, b); }
  static void store(std::uint32_t* to, C a) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), a); }
#endif

  // The sum of all lanes, widened to 64 bits before adding.
  static std::uint64_t total(C a) {
    std::uint32_t lanes[Lanes::width];
    store(lanes, a);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < Lanes::width; ++i) sum += lanes[i];
    return sum;
  }

  // Folds K counters by halving, as fold_accumulators (accumulate.h) folds lane vectors.
  template <std::size_t K>
  static C fold(C (&acc)[16]) {
    static_assert(K >= 1 && K <= 16, "at most 16 accumulators");
    std::size_t m = K;
    while (m > 1) {
      const std::size_t h = (m + 1) / 2;
      for (std::size_t j = 0; j + h < m; ++j) acc[j] = add(acc[j], acc[j + h]);
      m = h;
    }
    return acc[0];
  }
};

}  // namespace
}  // namespace LANEWRIGHT_SET_NAMESPACE
