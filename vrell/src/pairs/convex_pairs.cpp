/*
 * Decides round shapes and boxes against convex polytopes and polygons in stages of rising cost.
 * The polytope tests share one path: reject by the obb, reject by a separating plane, accept a
 * reference point inside every plane, and leave what remains to GJK. The polygon tests need no
 * GJK, since they compare squared distances directly.
 */
#include "pairs/convex_pairs.h"

#include "convex_polytope/planes_separate.h"
#include "cuboid/pair_tests.h"
#include "gjk/gjk.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_ref.h"
#include "shapes/bounding.h"
#include "shapes/spheres_apart.h"

namespace vrell {

namespace {

// 1e-6 as f32: the slack of a point beyond a polygon edge that still counts as inside.
constexpr float kEdgeSlack = 1e-6f;

// The point lies inside every plane of the list (an empty list holds every point).
bool inside_planes(const ConvexPolytope& p, Vec3f x) {
  // Written as a negated >= so that a NaN product counts as outside and cannot cause an early
  // accept.
  for (const Plane& plane : p.planes)
    if (!(plane.d >= dot(plane.normal, x))) return false;
  return true;
}

// The hull has margin 0; a sphere's or capsule's radius is carried by the other GJK shape.
GjkShape vertex_hull(const ConvexPolytope& p) { return gjk_point_set(p.vertices.data(), p.vertices.size(), 0.0f); }

}  // namespace

bool polytope_vs_sphere(const ConvexPolytope& p, const Sphere& s) {
  if (!(s.radius * s.radius >= cuboid_point_dist_sq(p.obb, s.center))) return false;
  if (planes_separate_sphere_dispatch(p.planes.data(), p.planes.size(), s.center, s.radius)) return false;
  if (inside_planes(p, s.center)) return true;
  return gjk_intersects(vertex_hull(p), gjk_point(s.center, s.radius));
}

bool polytope_vs_cuboid(const ConvexPolytope& p, const Cuboid& b) {
  if (!cuboid_vs_cuboid(b, p.obb)) return false;
  if (planes_separate_cuboid_dispatch(p.planes.data(), p.planes.size(), b)) return false;
  if (inside_planes(p, b.center)) return true;
  return gjk_intersects(vertex_hull(p), gjk_box(b));
}

bool capsule_vs_polytope(const Capsule& c, const ConvexPolytope& p) {
  const Sphere bound = item_bounding_sphere(c);
  if (!(bound.radius * bound.radius >= cuboid_point_dist_sq(p.obb, bound.center))) return false;
  const Vec3f p2 = add(c.p1, c.dir);
  if (planes_separate_capsule_dispatch(p.planes.data(), p.planes.size(), c.p1, p2, c.radius)) return false;
  // A capsule can cross the polytope with both ends outside, so failing here is no reject; GJK
  // decides.
  if (inside_planes(p, c.p1) || inside_planes(p, p2)) return true;
  return gjk_intersects(vertex_hull(p), gjk_segment(c.p1, p2, c.radius));
}

bool capsule_vs_polygon(const Capsule& c, const ConvexPolygon& g) {
  if (spheres_apart(item_bounding_sphere(c), item_bounding_sphere(g))) return false;
  return c.radius * c.radius >= polygon_segment_dist_sq(polygon_ref(g), c.p1, c.dir);
}

bool sphere_vs_polygon(const Sphere& s, const ConvexPolygon& g) {
  const ConvexPolygonRef ref = polygon_ref(g);
  const Vec3f d = sub(s.center, ref.center);
  const float reach = ref.bounding_radius + s.radius;
  if (length_squared(d) > reach * reach) return false;
  const float h = dot(ref.normal, d);
  const Vec2f q{dot(ref.u_axis, d), dot(ref.v_axis, d)};
  const float r_sq = s.radius * s.radius;
  // The first edge with q outside settles the result, as the distance is taken to the whole
  // boundary; a flat polygon goes there at its first edge. With h = 3 and a squared boundary
  // distance of 16, a radius of 5 just touches: 25 >= 9 + 16.
  for (std::size_t i = 0; i < ref.n_2d; ++i) {
    const Vec2f n = ref.edge_normals_2d[i];
    if (ref.flat || n.x * q.x + n.y * q.y > ref.edge_offsets_2d[i] + kEdgeSlack)
      return r_sq >= h * h + polygon_edge_dist_sq(ref.vertices_2d, ref.n_2d, q);
  }
  return r_sq >= h * h;
}

}  // namespace vrell
