#include "convex_polytope/transform.h"

#include <cmath>

#include "geom/stretch.h"
#include "shapes/derive.h"

namespace vrell {

namespace {

// The most that the axes of a box moved only by motions that keep lengths stray from orthonormal
// (|s^2 - 1| of their singular values), their roundings summed over many motions.
constexpr double kRigidAxesExcess = 0x1p-10;

// A motion rounds every vertex and the box's centre apart, each by the rounding at its own place:
// a polytope carried far and back would leave its vertices outside its box. So while the axes are
// orthonormal up to that rounding, each half extent grows to the farthest vertex along its axis,
// measured from the centre as the box's tests measure; under a map that does not keep lengths the
// box is the image of the old one, its extents measured along axes of other lengths, and stays.
void cover_vertices(ConvexPolytope& polytope) {
  Cuboid& box = polytope.obb;
  if (!(gram_excess(Mat3f{box.axes[0], box.axes[1], box.axes[2]}) <= kRigidAxesExcess)) return;
  float h[3] = {box.half_extents.x, box.half_extents.y, box.half_extents.z};
  for (const Vec3f& v : polytope.vertices) {
    const Vec3f d = sub(v, box.center);
    for (int k = 0; k < 3; ++k) {
      const float e = std::fabs(dot(d, box.axes[k]));
      if (e > h[k]) h[k] = e;
    }
  }
  box.half_extents = {h[0], h[1], h[2]};
}

}  // namespace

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
  cover_vertices(polytope);
}

void rotate_polytope_mat(ConvexPolytope& polytope, const Mat3f& m) {
  for (Plane& p : polytope.planes) p.normal = apply(m, p.normal);
  for (Vec3f& v : polytope.vertices) v = apply(m, v);
  Cuboid& box = polytope.obb;
  box.center = apply(m, box.center);
  for (Vec3f& axis : box.axes) axis = apply(m, axis);
  box.axis_aligned = derive_axis_aligned(box.axes);
  cover_vertices(polytope);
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
  cover_vertices(polytope);
}

void rotate_polytope_quat(ConvexPolytope& polytope, const Quatf& q) {
  for (Plane& p : polytope.planes) p.normal = rotate(q, p.normal);
  for (Vec3f& v : polytope.vertices) v = rotate(q, v);
  Cuboid& box = polytope.obb;
  box.center = rotate(q, box.center);
  for (Vec3f& axis : box.axes) axis = rotate(q, axis);
  box.axis_aligned = derive_axis_aligned(box.axes);
  cover_vertices(polytope);
}

}  // namespace vrell
