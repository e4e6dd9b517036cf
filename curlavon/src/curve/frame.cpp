/*
 * Derives unit directions and curvature from a velocity and an acceleration, with
 * normalize_or_zero turning degenerate vectors into zero instead of NaN.
 */
#include "curve/frame.h"

#include <cmath>

namespace curlavon {

Vec3f normalize_or_zero(Vec3f x) {
  const float r = 1.0f / std::sqrt(vrell::length_squared(x));
  // A zero vector gives r = inf, an overflowed square gives r = 0, and NaN fails both tests.
  if (std::isfinite(r) && r > 0.0f) return vrell::scale(x, r);
  return {0.0f, 0.0f, 0.0f};
}

Vec3f frame_tangent(Vec3f v) { return normalize_or_zero(v); }

Vec3f frame_normal(Vec3f v, Vec3f a) {
  const Vec3f t = normalize_or_zero(v);
  const float along = vrell::dot(a, t);
  return normalize_or_zero(vrell::sub(a, vrell::scale(t, along)));
}

Vec3f frame_binormal(Vec3f v, Vec3f a) { return vrell::cross(frame_tangent(v), frame_normal(v, a)); }

float frame_curvature(Vec3f v, Vec3f a) {
  const float speed = vrell::length(v);
  if (speed < curve_epsilon) return 0.0f;
  return vrell::length(vrell::cross(v, a)) / (speed * speed * speed);
}

}  // namespace curlavon
