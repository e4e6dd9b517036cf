// Loading plane records {normal x, y, z, d} (four consecutive floats each) into lanes: lane k
// of NX, NY, NZ and D holds record k for k < n (n <= L) and the pad record for n <= k < L.
// Whole chunks are transposed in registers; a partial chunk reads only its n records (through
// a pad-filled scratch, or masked loads at AVX-512). Include only from per-set units, after
// the set header (the policy P is that set's Lanes).
#pragma once

#if !defined(LANEWRIGHT_SET)
#error "plane_lanes.h belongs to per-set units"
#endif

#include <immintrin.h>

#include <cstddef>

#include "varying/fault.h"

// GCC 12 reports the undefined sources of its own AVX-512 unpack and permute intrinsics as
// uninitialised (as lanes_avx512.h notes).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace lanewright {

template <class P>
struct PlaneLanes {
  typename P::F nx, ny, nz, d;
};

namespace LANEWRIGHT_SET {
namespace {

#if defined(__AVX512F__)
// After the in-lane transposes of four vectors of four records each, float 4j + i of a
// component holds record 4i + j; this puts record p at lane p.
alignas(64) constexpr int kPlaneOrder[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};

inline void transpose_planes(__m512 a0, __m512 a1, __m512 a2, __m512 a3, __m512 (&out)[4]) {
  const __m512 t0 = _mm512_unpacklo_ps(a0, a1), t1 = _mm512_unpackhi_ps(a0, a1);
  const __m512 t2 = _mm512_unpacklo_ps(a2, a3), t3 = _mm512_unpackhi_ps(a2, a3);
  const __m512i order = _mm512_load_si512(kPlaneOrder);
  out[0] = _mm512_permutexvar_ps(order, _mm512_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)));
  out[1] = _mm512_permutexvar_ps(order, _mm512_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)));
  out[2] = _mm512_permutexvar_ps(order, _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)));
  out[3] = _mm512_permutexvar_ps(order, _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2)));
}
#elif defined(__AVX__)
// Records k (low half) and k + 4 (high half).
inline __m256 record_pair(const float* r, int k) {
  return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(r + 4 * k)), _mm_loadu_ps(r + 4 * (k + 4)), 1);
}

inline void transpose_planes(const float* r, __m256 (&out)[4]) {
  const __m256 a0 = record_pair(r, 0), a1 = record_pair(r, 1), a2 = record_pair(r, 2), a3 = record_pair(r, 3);
  const __m256 t0 = _mm256_unpacklo_ps(a0, a1), t1 = _mm256_unpackhi_ps(a0, a1);
  const __m256 t2 = _mm256_unpacklo_ps(a2, a3), t3 = _mm256_unpackhi_ps(a2, a3);
  out[0] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  out[1] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  out[2] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  out[3] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
}
#else
inline void transpose_planes(const float* r, __m128 (&out)[4]) {
  __m128 a0 = _mm_loadu_ps(r), a1 = _mm_loadu_ps(r + 4), a2 = _mm_loadu_ps(r + 8), a3 = _mm_loadu_ps(r + 12);
  _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
  out[0] = a0, out[1] = a1, out[2] = a2, out[3] = a3;
}
#endif

}  // namespace
}  // namespace LANEWRIGHT_SET

template <class P>
inline PlaneLanes<P> lane_load_planes(const float* records, std::size_t n, const float (&pad)[4]) {
  if (n > P::width) internal_fault("more plane records than lanes");
  typename P::F c[4];
#if defined(__AVX512F__)
  // Masked loads touch only the 4n floats of the records; lanes from n on take the pad.
  const auto part = [&](int i) {
    const std::size_t live = 4 * n > std::size_t(16 * i) ? 4 * n - 16 * i : 0;
    const __mmask16 m = live >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << live) - 1u);
    return _mm512_maskz_loadu_ps(m, records + 16 * i);
  };
  LANEWRIGHT_SET::transpose_planes(part(0), part(1), part(2), part(3), c);
  if (n < P::width) {
    const __mmask16 padded = __mmask16(~((1u << n) - 1u));
    for (int k = 0; k < 4; ++k) c[k] = _mm512_mask_blend_ps(padded, c[k], _mm512_set1_ps(pad[k]));
  }
#else
  if (n == P::width) {
    LANEWRIGHT_SET::transpose_planes(records, c);
  } else {
    // The chunk's records and pad records after them, moved as whole records.
    alignas(64) float staged[4 * P::width];
    for (std::size_t k = 0; k < P::width; ++k)
      _mm_store_ps(staged + 4 * k, k < n ? _mm_loadu_ps(records + 4 * k) : _mm_loadu_ps(pad));
    LANEWRIGHT_SET::transpose_planes(staged, c);
  }
#endif
  return {c[0], c[1], c[2], c[3]};
}

}  // namespace lanewright

#pragma GCC diagnostic pop
