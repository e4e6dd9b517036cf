// Whether two convex polytopes touch: their boxes, a face plane of one with every vertex of
// the other strictly outside, the vertex mean of one inside every plane of the other (each
// way), and GJK of the two vertex sets last. Touching counts as contact; a polytope without
// vertices that reaches GJK touches nothing.
#pragma once

#include "convex_polytope/record.h"
#include "geom/vec3f.h"

namespace vrell {

// The sum of the vertices in list order, each component divided by the count as f32 (0 / 0,
// a NaN point, for no vertices).
Vec3f vertex_mean(const ConvexPolytope& polytope);

bool polytope_vs_polytope(const ConvexPolytope& a, const ConvexPolytope& b);

}  // namespace vrell
