#include "convex_polytope/transform.h"

#include "shapes/derive.h"

namespace vrell {

void scale_polytope(ConvexPolytope& polytope, float s) {
  for (Plane& p : polytope.planes) p.d = s * p.d;
  for (Vec3f& v : polytope.vertices) v = scale(v, s);
  Cuboid& box = polytope.obb;
  box.center = scale(box.center, s);
  box.half_extents = scale(box.half_extents, s);
}

void translate_polytope(ConvexPolytope& polytope, Vec3f t) {
  for (Plane& p : polytope.planes) p.d = p.d + dot(p.normal, t);
  for (Vec3f& v : polytope.vertices) v = add(v, t);
  polytope.obb.center = add(polytope.obb.center, t);
}

void rotate_polytope_mat(ConvexPolytope& polytope, const Mat3f& m) {
  for (Plane& p : polytope.planes) p.normal = apply(m, p.normal);
  for (Vec3f& v : polytope.vertices) v = apply(m, v);
  Cuboid& box = polytope.obb;
  box.center = apply(m, box.center);
  for (Vec3f& axis : box.axes) axis = apply(m, axis);
  box.axis_aligned = derive_axis_aligned(box.axes);
}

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
