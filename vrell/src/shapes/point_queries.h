// Point queries of the capsule, cylinder and cuboid records, in f32. (The cuboid's squared
// distance is cuboid_point_dist_sq, cuboid/pair_tests.h.)
#pragma once

#include "geom/vec3f.h"
#include "shapes/records.h"

namespace vrell {

// min(1, max(0, t)), the maximum taken first; a NaN t stays NaN.
inline float clamp01_keep_nan(float t) {
  const float lo = 0.0f > t ? 0.0f : t;
  return 1.0f < lo ? 1.0f : lo;
}

// The point of the axis segment nearest to x: p1 + dir t with t = clamp01(dot(x - p1, dir) rdv)
// (along z only the z offset is projected). A capsule with rdv 0 gives p1 for every finite x.
Vec3f capsule_closest_point(const Capsule& c, Vec3f x);

// t = dot(x - p1, dir) rdv, unclamped, and the squared distance of x from the axis line.
struct AxisOffset {
  float t;
  float radial_sq;
};
AxisOffset cylinder_axis_offset(const Cylinder& c, Vec3f x);

// Inside the flat-capped cylinder: 0 <= t <= 1 and radius^2 >= the squared axis distance. NaN
// gives false.
bool cylinder_contains_point(const Cylinder& c, Vec3f x);

// The squared distance to the solid cylinder: the excess beyond the nearer cap plane squared,
// plus the squared radial gap when the point lies outside the radius. 0 inside and on it.
float cylinder_point_dist_sq(const Cylinder& c, Vec3f x);

// |dot(axes[k], x - center)| <= half_extents[k] for k = 0, 1, 2 (the stored axes, no world-box
// shortcut); a NaN projection never counts as outside.
bool cuboid_contains_point(const Cuboid& b, Vec3f x);

}  // namespace vrell
