// Loading points {x, y, z} (three consecutive floats each) into lanes, for per-set units
// (include it after the set header, i.e. from a family's shared source): a chunk of L points
// is read as 3L consecutive floats and taken apart with the set's shuffles; a partial chunk of
// c points reads only its 3c floats (masked loads at AVX-512, else a copy into a zero-filled
// scratch), so lanes from c on hold 0.
#pragma once

#if !defined(LANEWRIGHT_SET)
#error "point_lanes.h belongs to per-set units"
#endif

#include <immintrin.h>

#include <cstddef>

#include "geom/vec3f.h"

namespace vrell::LANEWRIGHT_SET {
namespace {

using PointLanesPolicy = LANEWRIGHT_SET_NAMESPACE::Lanes;

struct PointLanes {
  PointLanesPolicy::F x, y, z;
};

static_assert(sizeof(Vec3f) == 3 * sizeof(float), "points are three packed floats");

#if defined(__AVX512F__)
// Column j of 16 points is f[3k + j]: the first permute takes the indices below 32 from the
// first two vectors, the second keeps those lanes and takes the rest from the third.
struct PermuteIndices {
  int first[3][16], second[3][16];
};

constexpr PermuteIndices permute_indices() {
  PermuteIndices p{};
  for (int j = 0; j < 3; ++j) {
    for (int k = 0; k < 16; ++k) {
      const int i = 3 * k + j;
      p.first[j][k] = i < 32 ? i : 0;
      p.second[j][k] = i < 32 ? k : 16 + (i - 32);
    }
  }
  return p;
}

alignas(64) constexpr PermuteIndices kPermute = permute_indices();
#endif

inline PointLanes load_points(const Vec3f* points) {
  const float* f = &points[0].x;
#if defined(__AVX512F__)
  const __m512 a = _mm512_loadu_ps(f), b = _mm512_loadu_ps(f + 16), c = _mm512_loadu_ps(f + 32);
  __m512 column[3];
  for (int j = 0; j < 3; ++j) {
    const __m512 ab = _mm512_permutex2var_ps(a, _mm512_load_si512(kPermute.first[j]), b);
    column[j] = _mm512_permutex2var_ps(ab, _mm512_load_si512(kPermute.second[j]), c);
  }
  return {column[0], column[1], column[2]};
#elif defined(__AVX__)
  // Points 0-3 in the low 128-bit lanes, 4-7 in the high ones; then the four-lane steps below
  // in each half.
  const __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f)), _mm_loadu_ps(f + 12), 1);
  const __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 4)), _mm_loadu_ps(f + 16), 1);
  const __m256 c = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 8)), _mm_loadu_ps(f + 20), 1);
  const __m256 x = _mm256_blend_ps(_mm256_blend_ps(a, b, 0x44), c, 0x22);
  const __m256 y = _mm256_blend_ps(_mm256_blend_ps(a, b, 0x99), c, 0x44);
  const __m256 z = _mm256_blend_ps(_mm256_blend_ps(a, b, 0x22), c, 0x99);
  return {_mm256_shuffle_ps(x, x, _MM_SHUFFLE(1, 2, 3, 0)), _mm256_shuffle_ps(y, y, _MM_SHUFFLE(2, 3, 0, 1)),
          _mm256_shuffle_ps(z, z, _MM_SHUFFLE(3, 0, 1, 2))};
#else
  // a = x0 y0 z0 x1, b = y1 z1 x2 y2, c = z2 x3 y3 z3: blend each column's lanes together,
  // then put them in order.
  const __m128 a = _mm_loadu_ps(f), b = _mm_loadu_ps(f + 4), c = _mm_loadu_ps(f + 8);
  const __m128 x = _mm_blend_ps(_mm_blend_ps(a, b, 0x4), c, 0x2);  // x0 x3 x2 x1
  const __m128 y = _mm_blend_ps(_mm_blend_ps(a, b, 0x9), c, 0x4);  // y1 y0 y3 y2
  const __m128 z = _mm_blend_ps(_mm_blend_ps(a, b, 0x2), c, 0x9);  // z2 z1 z0 z3
  return {_mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 2, 3, 0)), _mm_shuffle_ps(y, y, _MM_SHUFFLE(2, 3, 0, 1)),
          _mm_shuffle_ps(z, z, _MM_SHUFFLE(3, 0, 1, 2))};
#endif
}

// Lanes k < c (c < L) hold point k, the others 0.
inline PointLanes load_points_partial(const Vec3f* points, std::size_t c) {
  const float* f = &points[0].x;
  const std::size_t floats = 3 * c;
#if defined(__AVX512F__)
  const auto part = [&](std::size_t i) {
    const std::size_t live = floats > 16 * i ? floats - 16 * i : 0;
    const __mmask16 m = live >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << live) - 1u);
    return _mm512_maskz_loadu_ps(m, f + 16 * i);
  };
  const __m512 a = part(0), b = part(1), cc = part(2);
  __m512 column[3];
  for (int j = 0; j < 3; ++j) {
    const __m512 ab = _mm512_permutex2var_ps(a, _mm512_load_si512(kPermute.first[j]), b);
    column[j] = _mm512_permutex2var_ps(ab, _mm512_load_si512(kPermute.second[j]), cc);
  }
  return {column[0], column[1], column[2]};
#else
  alignas(64) float staged[3 * PointLanesPolicy::width] = {};
  for (std::size_t i = 0; i < floats; ++i) staged[i] = f[i];
  return load_points(reinterpret_cast<const Vec3f*>(staged));
#endif
}

}  // namespace
}  // namespace vrell::LANEWRIGHT_SET
