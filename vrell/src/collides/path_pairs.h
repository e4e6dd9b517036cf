// A line, ray or segment, as origin + s dir with s in a constant range [s0, s1], against a
// convex polytope: the path must meet the polytope's box, and then a piece of the range must lie
// inside every half-space. Touching counts as contact.
#pragma once

#include "convex_polytope/record.h"
#include "geom/vec3f.h"

namespace vrell {

// line_range_vs_cuboid against the box; then [s0, s1] clipped by the planes in order: a path
// with |dot(n, dir)| <= 2^-23 (or NaN) runs parallel and lies outside when it starts outside,
// else the crossing parameter raises the lower end (inward) or lowers the upper end (outward),
// a NaN crossing ignored. A polytope without planes touches whenever its box is met.
bool path_range_vs_polytope(Vec3f origin, Vec3f dir, float s0, float s1, const ConvexPolytope& polytope);

}  // namespace vrell
