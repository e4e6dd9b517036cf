// The scalar instances of the point screens and the plane hints (baseline code).
#include "pointcloud/points_screen.h"

#include <emmintrin.h>

#include <cmath>

#include "varying/fault.h"

namespace vrell {

namespace {

bool beyond(const Plane& p, float bound, float x, float y, float z) {
  return ((p.normal.x * x + p.normal.y * y) + p.normal.z * z) - p.d > bound;
}

}  // namespace

PlaneHints plane_hints(const Plane* planes, std::size_t count) {
  // One pass over the normals, as rows (x, y, z, d) of four floats: per lane the largest and the
  // smallest component so far, from 0, and the index of the first plane that set it (-1 while
  // none has). max(v, best) keeps best where v is NaN, and a comparison with NaN is false.
  static_assert(sizeof(Plane) == 4 * sizeof(float));
  __m128 high = _mm_setzero_ps(), low = _mm_setzero_ps();
  __m128i at_high = _mm_set1_epi32(-1), at_low = _mm_set1_epi32(-1), index = _mm_setzero_si128();
  const std::size_t stride = count / 64 + 1;
  const __m128i one = _mm_set1_epi32(int(stride));
  for (std::size_t i = 0; i < count; i += stride, index = _mm_add_epi32(index, one)) {
    const __m128 v = _mm_loadu_ps(&planes[i].normal.x);
    const __m128i above = _mm_castps_si128(_mm_cmpgt_ps(v, high)), below = _mm_castps_si128(_mm_cmplt_ps(v, low));
    at_high = _mm_or_si128(_mm_and_si128(above, index), _mm_andnot_si128(above, at_high));
    at_low = _mm_or_si128(_mm_and_si128(below, index), _mm_andnot_si128(below, at_low));
    high = _mm_max_ps(v, high);
    low = _mm_min_ps(v, low);
  }
  std::int32_t highs[4], lows[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(highs), at_high);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lows), at_low);
  const std::int32_t found[6] = {highs[0], lows[0], highs[1], lows[1], highs[2], lows[2]};
  PlaneHints hints;
  for (const std::int32_t f : found) {
    if (f < 0) continue;
    bool seen = false;
    for (std::uint32_t h = 0; h < hints.count; ++h) seen = seen || hints.plane[h] == std::uint32_t(f);
    if (!seen) hints.plane[hints.count++] = std::uint32_t(f);
  }
  return hints;
}

std::size_t points_in_box_scalar(float* x_out, float* y_out, float* z_out, const float* x, const float* y,
                                 const float* z, std::size_t n, const Aabb& box, float far) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const bool inside = box.lo.x <= x[i] && x[i] <= box.hi.x && box.lo.y <= y[i] && y[i] <= box.hi.y &&
                        box.lo.z <= z[i] && z[i] <= box.hi.z;
    const bool beyond_far = std::fabs(x[i]) > far || std::fabs(y[i]) > far || std::fabs(z[i]) > far;
    if (!inside && !beyond_far) continue;
    x_out[kept] = x[i], y_out[kept] = y[i], z_out[kept] = z[i];
    ++kept;
  }
  return kept;
}

std::size_t points_within_planes_scalar(float* x_out, float* y_out, float* z_out, const float* x, const float* y,
                                        const float* z, std::size_t n, const Plane* planes, std::size_t count,
                                        float bound, PlaneHints& hints) {
  if (hints.count > PlaneHints::kMost) lanewright::internal_fault("index out of range");
  for (std::uint32_t h = 0; h < hints.count; ++h)
    if (hints.plane[h] >= count) lanewright::internal_fault("index out of range");
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    bool out = false;
    for (std::size_t j = 0; j < count && !out; ++j) out = beyond(planes[j], bound, x[i], y[i], z[i]);
    if (out) continue;
    x_out[kept] = x[i], y_out[kept] = y[i], z_out[kept] = z[i];
    ++kept;
  }
  return kept;
}

}  // namespace vrell
