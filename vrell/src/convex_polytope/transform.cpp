#include "convex_polytope/transform.h"

#include "shapes/derive.h"

namespace vrell {

void transform_polytope(ConvexPolytope& polytope, const Affine3f& map) {
  for (Plane& p : polytope.planes) {
    p.normal = apply(map.m, p.normal);
    p.d = dot(p.normal, map.t) + p.d;
  }
  for (Vec3f& v : polytope.vertices) v = apply_point(map, v);
  Cuboid& box = polytope.obb;
  box.center = apply_point(map, box.center);
  for (Vec3f& axis : box.axes) axis = apply(map.m, axis);
  box.axis_aligned = derive_axis_aligned(box.axes);
}

void rotate_polytope_quat(ConvexPolytope& polytope, const Quatf& q) {
  for (Plane& p : polytope.planes) p.normal = rotate(q, p.normal);
  for (Vec3f& v : polytope.vertices) v = rotate(q, v);
  Cuboid& box = polytope.obb;
  box.center = rotate(q, box.center);
  for (Vec3f& axis : box.axes) axis = rotate(q, axis);
  box.axis_aligned = derive_axis_aligned(box.axes);
}

}  // namespace vrell
