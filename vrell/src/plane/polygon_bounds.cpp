/*
 * Derives two boxes from a polygon record and compares two records. The boxes use the bounding
 * radius and the world corners, so those must be up to date with the 2-D corners.
 */
#include "plane/polygon_bounds.h"

#include "shapes/abs_diff_eq.h"
#include "shapes/derive.h"

namespace vrell {

Cuboid polygon_obb(const ConvexPolygon& p) {
  const float r = p.bounding_radius;
  // The square holds the corners at any angle but need not be tight: a farthest corner (3, 4)
  // gives half extents of 5.
  Cuboid box{p.center, {p.u_axis, p.v_axis, p.normal}, {r, r, 0.0f}, false};
  box.axis_aligned = derive_axis_aligned(box.axes);
  return box;
}

Cuboid polygon_aabb(const ConvexPolygon& p) {
  constexpr float inf = __builtin_inff();
  Vec3f lo{inf, inf, inf}, hi{-inf, -inf, -inf};
  // Left infinite, the bounds would add up to a NaN centre.
  if (p.vertices_3d.empty()) lo = hi = p.center;
  for (const Vec3f& v : p.vertices_3d) {
    if (v.x < lo.x) lo.x = v.x;
    if (v.y < lo.y) lo.y = v.y;
    if (v.z < lo.z) lo.z = v.z;
    if (v.x > hi.x) hi.x = v.x;
    if (v.y > hi.y) hi.y = v.y;
    if (v.z > hi.z) hi.z = v.z;
  }
  return {scale(add(lo, hi), 0.5f), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, scale(sub(hi, lo), 0.5f), true};
}

bool polygon_abs_diff_eq(const ConvexPolygon& a, const ConvexPolygon& b, float m) {
  if (!within(m, a.center, b.center) || !within(m, a.normal, b.normal) || !within(m, a.u_axis, b.u_axis) ||
      !within(m, a.v_axis, b.v_axis))
    return false;
  // The loop indexes both lists with one count. Corners are paired by index, so the same outline
  // started at another corner can differ.
  if (a.vertices_2d.size() != b.vertices_2d.size()) return false;
  for (std::size_t i = 0; i < a.vertices_2d.size(); ++i)
    if (!within(m, a.vertices_2d[i].x, b.vertices_2d[i].x) || !within(m, a.vertices_2d[i].y, b.vertices_2d[i].y))
      return false;
  return true;
}

}  // namespace vrell
