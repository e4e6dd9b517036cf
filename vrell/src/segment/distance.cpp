#include "segment/distance.h"

#include <cmath>
#include <limits>

#include "geom/minmax.h"
#include "shapes/derive.h"
#include "varying/fault.h"

namespace vrell {

namespace {

// Clamps to [lo, hi]; a NaN stays NaN.
float clamp_range(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

// The closest points of the two pieces (Ericson's segment-segment method with the range of s
// given by [lo, hi]) and their squared distance.
//
// The two pieces count as parallel when |a e - b^2| <= 2^-23 a e, that is when the squared sine
// of their angle is at most 2^-23: below that the determinant is lost in the rounding of a e.
// Measured against a e rather than as an absolute number, the test means the same for pieces of
// every length; an absolute bound would call short crossing pieces parallel.
float closest_dist_sq(Vec3f p, Vec3f d1, float lo, float hi, Vec3f q, Vec3f d2) {
  const Vec3f r = sub(p, q);
  const float a = length_squared(d1);
  const float e = length_squared(d2);
  const float f = dot(r, d2);
  float s, t;
  if (a <= kDegenerate) {
    s = clamp_range(0.0f, lo, hi);
    t = e <= kDegenerate ? 0.0f : clamp_range(f / e, 0.0f, 1.0f);
  } else {
    const float c = dot(r, d1);
    if (e <= kDegenerate) {
      t = 0.0f;
      s = clamp_range(-c / a, lo, hi);
    } else {
      const float b = dot(d1, d2);
      const float ae = a * e;
      const float denom = ae - b * b;
      s = std::fabs(denom) > kDegenerate * ae ? clamp_range((b * f - c * e) / denom, lo, hi)
                                              : clamp_range(0.0f, lo, hi);
      t = (f + b * s) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = clamp_range(-c / a, lo, hi);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = clamp_range((b - c) / a, lo, hi);
      }
    }
  }
  const float dx = (p.x + d1.x * s) - (q.x + d2.x * t);
  const float dy = (p.y + d1.y * s) - (q.y + d2.y * t);
  const float dz = (p.z + d1.z * s) - (q.z + d2.z * t);
  return (dx * dx + dy * dy) + dz * dz;
}

}  // namespace

float segment_segment_dist_sq(Vec3f p, Vec3f d1, Vec3f q, Vec3f d2) {
  const Vec3f r = sub(p, q);
  const float a = dot(d1, d1);
  const float e = dot(d2, d2);
  const float b = dot(d1, d2);
  const float c = dot(d1, r);
  const float f = dot(d2, r);
  const float ae = a * e;
  const float den = ae - b * b;
  const bool a_point = a <= kDegenerate, e_point = e <= kDegenerate;
  const float inv_a = 1.0f / a, inv_e = 1.0f / e, inv_den = 1.0f / den;
  // The closest approach of the two lines, each parameter clamped (0 for parallel pieces, whose
  // squared sine is at most 2^-23, and for a piece that is a point).
  const bool crossing = std::fabs(den) > kDegenerate * ae;
  float s_c = crossing ? clamp01_nan_zero((b * f - c * e) * inv_den) : 0.0f;
  float t_c = crossing ? clamp01_nan_zero((a * f - b * c) * inv_den) : 0.0f;
  if (a_point) s_c = 0.0f;
  if (e_point) t_c = 0.0f;
  // From each clamped parameter, the other's closest value, then the first's again.
  const auto t_of = [&](float s) { return e_point ? 0.0f : clamp01_nan_zero((b * s + f) * inv_e); };
  const auto s_of = [&](float t) { return a_point ? 0.0f : clamp01_nan_zero((b * t - c) * inv_a); };
  const float t1 = t_of(s_c), s1 = s_of(t1);
  const float s2 = s_of(t_c), t2 = t_of(s2);
  const auto dist_sq = [&](float s, float t) {
    const float gx = (p.x + d1.x * s) - (q.x + d2.x * t);
    const float gy = (p.y + d1.y * s) - (q.y + d2.y * t);
    const float gz = (p.z + d1.z * s) - (q.z + d2.z * t);
    return (gx * gx + gy * gy) + gz * gz;
  };
  return min_ignoring_nan(dist_sq(s1, t1), dist_sq(s2, t2));
}

float line_range_segment_dist_sq(Vec3f p, Vec3f d1, float s0, float s1, Vec3f q, Vec3f d2) {
  if (!(s0 <= s1)) lanewright::internal_fault("line range out of order");
  return closest_dist_sq(p, d1, s0, s1, q, d2);
}

float line_from_segment_dist_sq(Vec3f p, Vec3f d1, float s0, Vec3f q, Vec3f d2) {
  if (std::isnan(s0)) lanewright::internal_fault("line range out of order");
  return closest_dist_sq(p, d1, s0, std::numeric_limits<float>::infinity(), q, d2);
}

}  // namespace vrell
