/*
 * Answers point containment by negating a separation test over the plane list.
 */
#include "collider/polytope_tests.h"

#include "convex_polytope/planes_separate.h"

namespace vrell {

bool polytope_contains_point(Vec3f point, const ConvexPolytope& polytope) {
  // A point exactly on a plane is not separated, so it counts as inside.
  return !planes_separate_point_dispatch(polytope.planes.data(), polytope.planes.size(), point);
}

}  // namespace vrell
