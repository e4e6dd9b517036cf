// The uniform parameterisation shared by splines and polylines: n points, n - 1 segments of
// equal parameter length, segment k running from P[k] at u = k to P[k + 1] at u = k + 1 with
// u = t (n - 1).
#pragma once

#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

#include "curve/control_points.h"
#include "curve/frame.h"
#include "geom/vec3f.h"

namespace curlavon {

using vrell::Vec3f;
using Points = std::span<const Vec3f>;

// Segment k and local parameter s in [0, 1] of t, for n >= 2: u = t m with m = f32(n - 1),
// clamped to [0, m] (NaN stays); k = trunc(u) (0 for NaN), at most n - 2; s = u - k.
struct SegmentAt {
  std::size_t k;
  float s;
};

inline SegmentAt segment_at(std::size_t n, float t) {
  const float m = float(n - 1);
  float u = t * m;
  if (u < 0.0f) u = 0.0f;
  if (u > m) u = m;
  std::size_t k = std::isnan(u) ? 0 : std::size_t(u);
  if (k >= n - 1) k = n - 2;
  return {k, u - float(k)};
}

// The points of the part between t0 and t1 of a uniformly parameterised curve, for n >= 2:
// both clamped to [0, 1], ordered (a NaN bound ignored), then point_at(lo), every inner point
// P[j] with lo + 2^-23 < j / (n - 1) < hi - 2^-23, and point_at(hi). For n <= 1 a copy.
template <class PointAt>
std::vector<Vec3f> uniform_subcurve(Points points, float t0, float t1, const PointAt& point_at) {
  const std::size_t n = points.size();
  if (n <= 1) return {points.begin(), points.end()};
  const float a = clamp_unit(t0), b = clamp_unit(t1);
  float lo, hi;
  if (std::isnan(a)) lo = hi = b;
  else if (std::isnan(b)) lo = hi = a;
  else {
    lo = b < a ? b : a;
    hi = b > a ? b : a;
  }
  const float above = lo + curve_epsilon, below = hi - curve_epsilon;
  const float m = float(n - 1);
  std::vector<Vec3f> out;
  out.reserve(n);
  out.push_back(point_at(lo));
  for (std::size_t j = 1; j + 1 < n; ++j) {
    const float at = float(j) / m;
    if (above < at && at < below) out.push_back(points[j]);
  }
  out.push_back(point_at(hi));
  return out;
}

}  // namespace curlavon
