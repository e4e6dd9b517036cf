/*
 * Compares two polytope records from box to planes to vertices, pairing entries by index, so the
 * same shape listed in another order can compare unequal.
 */
#include "convex_polytope/compare.h"

#include "cuboid/pair_tests.h"
#include "shapes/abs_diff_eq.h"

namespace vrell {

bool polytope_abs_diff_eq(const ConvexPolytope& a, const ConvexPolytope& b, float m) {
  if (!cuboid_abs_diff_eq(a.obb, b.obb, m)) return false;
  // The counts must match before the loop, which indexes b.planes up to a's size.
  if (a.planes.size() != b.planes.size()) return false;
  for (std::size_t i = 0; i < a.planes.size(); ++i)
    if (!abs_diff_eq(a.planes[i], b.planes[i], m)) return false;
  if (a.vertices.size() != b.vertices.size()) return false;
  for (std::size_t i = 0; i < a.vertices.size(); ++i)
    if (!within(m, a.vertices[i], b.vertices[i])) return false;
  return true;
}

}  // namespace vrell
