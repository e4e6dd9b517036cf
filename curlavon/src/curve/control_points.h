// What every curve computes from its control points alone: the widened copy, the box, the
// tolerance comparison, and the clamp of a parameter to the curve's domain.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geom/vec3f.h"
#include "shapes/records.h"
#include "vmath/vec.h"

namespace curlavon {

using vrell::Vec3f;

// t limited to [0, 1]: below 0 gives 0, then above 1 gives 1; NaN (and -0) pass unchanged.
inline float clamp_unit(float t) {
  if (t < 0.0f) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  return t;
}

// The points in order, each coordinate widened exactly to f64.
std::vector<vmath::Vec3> curve_control_points_f64(std::span<const Vec3f> points);

// The axis-aligned box of the points (not of the curve), identity axes; empty without points.
// Running min and max start at +inf and -inf and take the point's coordinate unless the
// running value is strictly smaller (larger), so a NaN is taken and replaced by the next one.
std::optional<vrell::Cuboid> curve_aabb(std::span<const Vec3f> points);

// Same count and m >= |a - b| for every coordinate in order; NaN anywhere gives false.
bool points_abs_diff_eq(std::span<const Vec3f> a, std::span<const Vec3f> b, float m);

}  // namespace curlavon
