// Spheres, boxes and capsules against a convex polytope, and spheres and capsules against a convex
// polygon: the one test of each pair, for the collides switches and the collider's rows alike.
// Cheap rejects and exact accepts first, the GJK distance test last. Touching counts as contact.
// A polytope without vertices that reaches GJK touches nothing.
#pragma once

#include "convex_polytope/record.h"
#include "plane/convex.h"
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

}  // namespace vrell
