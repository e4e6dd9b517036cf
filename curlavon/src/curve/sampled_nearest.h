// The nearest point of a curve to a query by sampling and a ternary search: the best of
// samples + 1 evenly spaced parameters (the earliest among equal distances; NaN never wins),
// then 40 ternary steps in the bracket one sample step either side of it, clipped to [0, 1].
// A step keeps the nearer third-point's side; equal or NaN distances move the lower end.
#pragma once

#include <cstdint>
#include <limits>

#include "curve/results.h"

namespace curlavon {

inline constexpr int nearest_ternary_steps = 40;

// Squared distance ((dx^2 + dy^2) + dz^2) with d = query - point.
inline float query_dist_sq(Vec3f query, Vec3f point) { return vrell::length_squared(vrell::sub(query, point)); }

template <class PointAt>
Nearest sampled_nearest(const PointAt& point_at, Vec3f query, std::uint64_t samples) {
  float best_t = 0.0f;
  float best_d = std::numeric_limits<float>::infinity();
  for (std::uint64_t i = 0; i <= samples; ++i) {
    const float t = float(i) / float(samples);
    const float d = query_dist_sq(query, point_at(t));
    if (d < best_d) {
      best_d = d;
      best_t = t;
    }
  }
  const float step = 1.0f / float(samples);
  float lo = best_t - step;
  if (lo < 0.0f) lo = 0.0f;
  float hi = best_t + step;
  if (hi > 1.0f) hi = 1.0f;
  for (int i = 0; i < nearest_ternary_steps; ++i) {
    const float third = (hi - lo) / 3.0f;
    const float m1 = lo + third;
    const float m2 = hi - third;
    const float d1 = query_dist_sq(query, point_at(m1));
    const float d2 = query_dist_sq(query, point_at(m2));
    if (d1 < d2) hi = m2;
    else lo = m1;
  }
  const float t = (hi + lo) * 0.5f;
  const Vec3f p = point_at(t);
  return {t, p, query_dist_sq(query, p)};
}

}  // namespace curlavon
