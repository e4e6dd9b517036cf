// The sweep of a capsule or a cylinder: the same kind lengthened, or a slab polytope with four
// edge capsules.
#include <cmath>

#include "convex_polytope/projections.h"
#include "shapes/derive.h"
#include "stretch/primitive.h"

namespace vrell {

namespace {

Vec3f unit(Vec3f v) { return scale(v, 1.0f / std::sqrt(length_squared(v))); }

// Covers the sweep when t is not parallel to the axis. The axis sweeps the parallelogram spanned
// by dir and t; the polytope is that sheet thickened by the radius to both sides, and the edge
// capsules round its border, for a cylinder as well. dt must be non-zero, or n can't be
// normalised.
template <class Kind>
SweptCapsule slab_sweep(const AxisShape<Kind>& c, Vec3f t, Vec3f dt) {
  const Vec3f p1 = c.p1, dir = c.dir;
  const float r = c.radius;
  const Vec3f p2 = add(p1, dir);
  const Vec3f n = scale(dt, 1.0f / std::sqrt(length_squared(dt)));
  const Vec3f corners[4] = {p1, p2, add(p1, t), add(p2, t)};
  const Vec3f off = scale(n, r);

  SweptCapsule out;
  ConvexPolytope& hull = out.polytope;
  hull.vertices.reserve(8);
  for (const Vec3f& q : corners) {
    hull.vertices.push_back(add(q, off));
    hull.vertices.push_back(sub(q, off));
  }

  const float inv_len = 1.0f / length(dir);
  const Vec3f e3 = std::isfinite(inv_len) && inv_len > 0.0f ? scale(dir, inv_len) : Vec3f{0, 0, 0};
  // The first three are the face normals; e3 only measures the extent along dir for the box.
  const Vec3f axes[4] = {n, unit(cross(n, dir)), unit(cross(n, t)), e3};
  ProjectionRange spans[4];
  project_intervals_dispatch(hull.vertices.data(), hull.vertices.size(), axes, 4, spans, 4);
  hull.planes.reserve(6);
  for (int i = 0; i < 3; ++i) {
    hull.planes.push_back({axes[i], spans[i].max});
    // The opposite face: a range of -1 to 4 gives the plane distances 4 and 1.
    hull.planes.push_back({neg(axes[i]), -spans[i].min});
  }

  // The parallelogram is symmetric about this point, so half of each range is a half extent.
  const Vec3f mid = add(add(p1, scale(dir, 0.5f)), scale(t, 0.5f));
  hull.obb = {mid,
              {e3, axes[1], n},
              {(spans[3].max - spans[3].min) * 0.5f, (spans[1].max - spans[1].min) * 0.5f, (spans[0].max - spans[0].min) * 0.5f},
              false};
  hull.obb.axis_aligned = derive_axis_aligned(hull.obb.axes);

  const Vec3f q1 = corners[2], q2 = corners[3];
  out.edges[0] = derive_capsule_fields<CapsuleKind>(p1, p2, r);
  out.edges[1] = derive_capsule_fields<CapsuleKind>(q1, q2, r);
  out.edges[2] = derive_capsule_fields<CapsuleKind>(p1, q1, r);
  out.edges[3] = derive_capsule_fields<CapsuleKind>(p2, q2, r);
  return out;
}

}  // namespace

template <class Kind>
std::variant<AxisShape<Kind>, SweptCapsule> capsule_cylinder_stretch(const AxisShape<Kind>& c, Vec3f t) {
  const Vec3f dt = cross(c.dir, t);
  if (length_squared(dt) < kParallelCrossSq) {
    Vec3f p1 = c.p1, p2 = add(c.p1, c.dir);
    // Only the leading end moves: dir = (0, 0, 2) with t = (0, 0, -3) has a negative dot, so p1
    // moves back by 3 and the length becomes 5.
    if (dot(c.dir, t) >= 0.0f) p2 = add(p2, t);
    else p1 = add(p1, t);
    return derive_capsule_fields<Kind>(p1, p2, c.radius);
  }
  return slab_sweep(c, t, dt);
}

template std::variant<Capsule, SweptCapsule> capsule_cylinder_stretch(const Capsule&, Vec3f);
template std::variant<Cylinder, SweptCapsule> capsule_cylinder_stretch(const Cylinder&, Vec3f);

}  // namespace vrell
