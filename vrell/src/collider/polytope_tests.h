// A convex polytope against a bare point, an oriented box and a capsule, by its plane list
// and vertex list (its box is not read): a plane that has the whole other shape outside
// rejects, a containment accepts, and GJK of the vertices decides the rest. Touching counts
// as contact. A polytope with planes but no vertices that reaches GJK touches nothing.
#pragma once

#include "convex_polytope/polytope_ref.h"
#include "convex_polytope/record.h"
#include "geom/vec3f.h"
#include "shapes/records.h"

namespace vrell {

// No plane has dot(n, point) > d (an empty list contains every point).
bool polytope_contains_point(Vec3f point, const ConvexPolytope& polytope);

// No plane with the whole box strictly outside; then the box's centre inside every plane;
// else GJK of the vertices against the box.
bool polytope_vs_cuboid(const ConvexPolytopeRef& polytope, const Cuboid& cuboid);

// No plane with the whole capsule outside; then either axis end inside every plane (p1 first);
// else GJK of the vertices against the axis with the radius as margin.
bool polytope_vs_capsule(const ConvexPolytopeRef& polytope, const Capsule& capsule);

}  // namespace vrell
