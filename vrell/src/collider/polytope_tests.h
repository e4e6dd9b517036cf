// A convex polytope against a bare point, by its plane list (its box and vertices are not read).
#pragma once

#include "convex_polytope/record.h"
#include "geom/vec3f.h"

namespace vrell {

// No plane has dot(n, point) > d (an empty list contains every point).
bool polytope_contains_point(Vec3f point, const ConvexPolytope& polytope);

}  // namespace vrell
