// Tolerance comparison of two polytope records: the boxes (centre, axes, half extents; not
// axis_aligned), then the plane counts and every plane's four numbers, then the vertex counts
// and every vertex, each number within m (m >= |a - b|), stopping at the first failure. A NaN
// on either side fails.
#pragma once

#include "convex_polytope/record.h"

namespace vrell {

bool polytope_abs_diff_eq(const ConvexPolytope& a, const ConvexPolytope& b, float m);

}  // namespace vrell
