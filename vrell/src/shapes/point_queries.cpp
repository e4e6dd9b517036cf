/*
 * The axis queries multiply by the stored rdv where a projection would divide by |dir|^2, so a
 * shape with rdv 0 gets t = 0 for finite points and is measured from p1 alone.
 */
#include "shapes/point_queries.h"

#include <cmath>

namespace vrell {

Vec3f capsule_closest_point(const Capsule& c, Vec3f x) {
  const Vec3f p = c.p1, d = c.dir;
  if (c.z_aligned) {
    const float t = clamp01_keep_nan(((x.z - p.z) * d.z) * c.rdv);
    return {p.x, p.y, t * d.z + p.z};
  }
  const float t = clamp01_keep_nan(dot(sub(x, p), d) * c.rdv);
  return add(scale(d, t), p);
}

AxisOffset cylinder_axis_offset(const Cylinder& c, Vec3f x) {
  const Vec3f w = sub(x, c.p1);
  const float t = dot(w, c.dir) * c.rdv;
  return {t, length_squared(sub(w, scale(c.dir, t)))};
}

bool cylinder_contains_point(const Cylinder& c, Vec3f x) {
  const AxisOffset o = cylinder_axis_offset(c, x);
  // A NaN t passes this line, but radial_sq is then NaN as well and the last comparison gives
  // false.
  if (o.t < 0.0f || o.t > 1.0f) return false;
  return c.radius * c.radius >= o.radial_sq;
}

float cylinder_point_dist_sq(const Cylinder& c, Vec3f x) {
  const AxisOffset o = cylinder_axis_offset(c, x);
  const float e = o.t - clamp01_keep_nan(o.t);
  // e counts in axis lengths: with |dir| = 2 and t = 1.5, e is 0.5 and a2 is 0.25 * 4 = 1.
  const float a2 = (e * e) * length_squared(c.dir);
  const float r = c.radius;
  if (r * r >= o.radial_sq) return a2;
  const float gap = std::sqrt(o.radial_sq) - r;
  return a2 + gap * gap;
}

bool cuboid_contains_point(const Cuboid& b, Vec3f x) {
  const Vec3f d = sub(x, b.center);
  const float h[3] = {b.half_extents.x, b.half_extents.y, b.half_extents.z};
  for (int k = 0; k < 3; ++k)
    if (std::fabs(dot(b.axes[k], d)) > h[k]) return false;
  return true;
}

}  // namespace vrell
