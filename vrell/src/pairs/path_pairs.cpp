/*
 * Narrows a path's parameter range plane by plane until it is empty or the planes run out.
 */
#include "pairs/path_pairs.h"

#include <cmath>

#include "cuboid/pair_tests.h"
#include "geom/minmax.h"
#include "shapes/derive.h"

namespace vrell {

bool path_range_vs_polytope(Vec3f origin, Vec3f dir, float s0, float s1, const ConvexPolytope& polytope) {
  if (!line_range_vs_cuboid(origin, dir, polytope.obb, s0, s1)) return false;
  float lo = s0, hi = s1;
  for (const Plane& plane : polytope.planes) {
    const float den = dot(plane.normal, dir);
    const float num = plane.d - dot(plane.normal, origin);
    if (!(std::fabs(den) > kDegenerate)) {
      if (num < 0.0f) return false;
      continue;
    }
    // For x <= 1 and -x <= 0, a path from x = -1 with dir x = 2 over [0, 1] gets hi = 1, then lo =
    // 0.5, and touches.
    const float t = num / den;
    if (den < 0.0f) {
      lo = max_ignoring_nan(lo, t);
    } else if (den > 0.0f) {
      hi = min_ignoring_nan(hi, t);
    }
    if (lo > hi) return false;
  }
  return lo <= hi;
}

}  // namespace vrell
