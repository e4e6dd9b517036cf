#include "cylinder/cylinder_vs_polytope.h"

#include <cmath>

#include "cuboid/pair_tests.h"
#include "cylinder/point_in_cylinder.h"
#include "geom/minmax.h"
#include "gjk/gjk.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"
#include "shapes/spheres_apart.h"

namespace vrell {

namespace {

// Whether some piece of the axis p1 + t dir, t in [0, 1], lies inside every half-space: the
// range is clipped plane by plane in list order; an axis parallel to a plane and outside it
// ends the clip without a piece.
bool axis_inside_planes(const Cylinder& cylinder, const ConvexPolytope& polytope) {
  float lo = 0.0f, hi = 1.0f;
  for (const Plane& plane : polytope.planes) {
    const float den = dot(plane.normal, cylinder.dir);
    const float num = plane.d - dot(plane.normal, cylinder.p1);
    if (!(std::fabs(den) > kDegenerate)) {
      if (num < 0.0f) return false;
      continue;
    }
    const float t = num / den;
    if (den < 0.0f) lo = max_ignoring_nan(lo, t);
    const float top = den < 0.0f ? hi : min_ignoring_nan(hi, t);
    if (lo > top) return false;
    hi = top;
  }
  return true;
}

// Some plane has both cap discs wholly outside it: min(dot(n, p1), dot(n, p2)) less the disc's
// reach r sqrt(1 - dot(n, u)^2) along n is above the offset.
bool plane_separates(const Cylinder& cylinder, const ConvexPolytope& polytope, float dd) {
  const float len = std::sqrt(dd);
  const Vec3f u{cylinder.dir.x / len, cylinder.dir.y / len, cylinder.dir.z / len};
  const Vec3f p2 = add(cylinder.p1, cylinder.dir);
  for (const Plane& plane : polytope.planes) {
    const float m = min_ignoring_nan(dot(plane.normal, cylinder.p1), dot(plane.normal, p2));
    const float c = dot(plane.normal, u);
    const float e = std::sqrt(max_ignoring_nan(1.0f - c * c, 0.0f)) * cylinder.radius;
    if (m - e > plane.d) return true;
  }
  return false;
}

}  // namespace

Verdict cylinder_vs_polytope_before_gjk(const Cylinder& cylinder, const ConvexPolytope& polytope) {
  if (line_range_vs_cuboid(cylinder.p1, cylinder.dir, polytope.obb, 0.0f, 1.0f) &&
      axis_inside_planes(cylinder, polytope))
    return Verdict::touching;
  const float r_sq = cylinder.radius * cylinder.radius;
  for (const Vec3f& v : polytope.vertices)
    if (point_in_cylinder(v, cylinder.p1, cylinder.dir, cylinder.rdv, r_sq)) return Verdict::touching;
  const float dd = length_squared(cylinder.dir);
  if (dd > kDegenerate && !polytope.planes.empty() && plane_separates(cylinder, polytope, dd)) return Verdict::apart;
  return Verdict::open;
}

bool cylinder_vs_polytope(const Cylinder& cylinder, const ConvexPolytope& polytope) {
  const Verdict v = cylinder_vs_polytope_before_gjk(cylinder, polytope);
  if (v != Verdict::open) return v == Verdict::touching;
  return gjk_intersects(gjk_cylinder(cylinder.p1, add(cylinder.p1, cylinder.dir), cylinder.radius),
                        gjk_point_set(polytope.vertices.data(), polytope.vertices.size(), 0.0f));
}

bool cylinder_vs_polytope_standalone(const Cylinder& cylinder, const ConvexPolytope& polytope) {
  if (spheres_apart(pair_bounding_sphere(cylinder), pair_bounding_sphere(polytope))) return false;
  return cylinder_vs_polytope(cylinder, polytope);
}

}  // namespace vrell
