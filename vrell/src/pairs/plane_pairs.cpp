/*
 * Tests a half-space by comparing heights along its stored normal. The capsule, cuboid and
 * cylinder tests find the shape's lowest height and ask whether it is at most d. The line, ray and
 * segment tests need only the starting height and the slope along the path.
 */
#include "pairs/plane_pairs.h"

#include <cmath>

#include "geom/minmax.h"
#include "shapes/derive.h"

namespace vrell {

namespace {

// min(dot(n, p1), dot(n, dir + p1)), a NaN height ignored.
float lower_end(Vec3f n, Vec3f p1, Vec3f dir) { return min_ignoring_nan(dot(n, p1), dot(n, add(dir, p1))); }

}  // namespace

bool plane_vs_capsule(const Plane& p, const Capsule& c) {
  return c.radius >= lower_end(p.normal, c.p1, c.dir) - p.d;
}

bool plane_vs_cuboid(const Plane& p, const Cuboid& b) {
  const Vec3f n = p.normal, h = b.half_extents;
  const float reach = (std::fabs(dot(n, b.axes[0])) * h.x + std::fabs(dot(n, b.axes[1])) * h.y) +
                      std::fabs(dot(n, b.axes[2])) * h.z;
  return p.d >= dot(n, b.center) - reach;
}

bool plane_vs_cylinder(const Plane& p, const Cylinder& c) {
  const Vec3f n = p.normal;
  const float l2 = dot(c.dir, c.dir);
  float k = 1.0f;
  if (l2 > kDegenerate) {
    const float along = dot(n, c.dir);
    // Rounding, or a normal longer than 1, can push the difference below zero, so it is clamped
    // before the root. An axis along a unit normal gives k = 0.
    k = std::sqrt(max_ignoring_nan(1.0f - (along * along) / l2, 0.0f));
  }
  return p.d >= lower_end(n, c.p1, c.dir) - k * c.radius;
}

bool plane_vs_line(const Plane& p, const Line& l) {
  const float k = dot(p.normal, l.dir);
  const float s = p.d - dot(p.normal, l.origin);
  if (std::fabs(k) <= kDegenerate) return s >= 0.0f;
  return !std::isnan(s / k);
}

bool plane_vs_ray(const Plane& p, const Ray& r) {
  const float k = dot(p.normal, r.dir);
  const float s = p.d - dot(p.normal, r.origin);
  if (std::fabs(k) <= kDegenerate || k > 0.0f) return s >= 0.0f;
  return k < 0.0f && !std::isnan(s / k);
}

bool plane_vs_segment(const Plane& p, const LineSegment& g) {
  const float w = dot(p.normal, sub(g.end, g.start));
  const float s = p.d - dot(p.normal, g.start);
  if (std::fabs(w) <= kDegenerate || w > 0.0f) return s >= 0.0f;
  // Dividing by a negative w makes this s >= w, the end being inside: heights 3 to -1 with d = 0
  // give -3 / -4 = 0.75, a hit.
  return w < 0.0f && s / w <= 1.0f;
}

bool plane_vs_plane(const Plane& a, const Plane& b) {
  // -0.999999 as f32 is -16777199 / 2^24.
  return a.d + b.d >= 0.0f || dot(a.normal, b.normal) > -0.999999f;
}

}  // namespace vrell
