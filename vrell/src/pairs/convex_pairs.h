// Spheres, boxes and capsules against a convex polytope, and spheres and capsules against a convex
// polygon: the one test of each pair, for the pair table and the collider's rows alike.
// Cheap rejects and exact accepts first, the GJK distance test last. Touching counts as contact.
// A polytope without vertices that reaches GJK touches nothing.
#pragma once

#include "convex_polytope/plane_tests.h"
#include "convex_polytope/record.h"
#include "plane/convex.h"
#include "plane/polygon_pairs.h"
#include "plane/polygon_ref.h"
#include "shapes/records.h"

namespace vrell {

// r^2 >= the centre's squared distance to the obb, no plane with the whole sphere outside, then
// the centre inside every plane (touching, also without planes), else GJK of the vertices
// against the centre with margin r.
bool polytope_vs_sphere(const ConvexPolytope& p, const Sphere& s);

// The box against the obb, no plane with the whole box outside, then the box's centre inside
// every plane (touching, also without planes), else GJK of the vertices against the box.
bool polytope_vs_cuboid(const ConvexPolytope& p, const Cuboid& b);

// The capsule's bounding sphere against the obb, no plane with the whole capsule outside, then
// one axis end inside every plane (touching, also without planes), else GJK of the vertices
// against the axis with margin r.
bool capsule_vs_polytope(const Capsule& c, const ConvexPolytope& p);

// The bounding spheres, then r^2 >= the squared distance between the filled polygon and the
// axis segment.
bool capsule_vs_polygon(const Capsule& c, const ConvexPolygon& g);

// The bounding spheres; then, in the polygon's frame, r against the centre's height over the
// polygon's plane and, when the centre lies outside an edge by more than 1e-6, its distance to
// the boundary as well.
bool sphere_vs_polygon(const Sphere& s, const ConvexPolygon& g);

// The tests of a polytope's or a polygon's own arrays (plane_tests.h, polygon_pairs.h) read from
// the records.
inline bool plane_vs_polytope(const Plane& plane, const ConvexPolytope& p) {
  return plane_vs_polytope(plane, p.vertices.data(), p.vertices.size(), p.obb);
}
inline bool plane_vs_polygon(const Plane& plane, const ConvexPolygon& g) {
  return plane_vs_polygon(g.vertices_3d.data(), g.vertices_3d.size(), plane);
}
inline bool polygon_vs_polytope(const ConvexPolygonRef& g, const ConvexPolytope& p) {
  return polygon_vs_polytope(g, p.planes.data(), p.planes.size(), p.vertices.data(), p.vertices.size(), p.obb);
}

}  // namespace vrell
