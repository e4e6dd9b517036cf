/*
 * Runs the contact tests in stages that stop at the first decision: the box and face tests can
 * only reject, the mean tests can only accept, and GJK settles the pairs left over.
 */
#include "convex_polytope/polytope_vs_polytope.h"

#include "convex_polytope/plane_tests.h"
#include "cuboid/pair_tests.h"
#include "gjk/gjk.h"

namespace vrell {

Vec3f vertex_mean(const ConvexPolytope& p) {
  Vec3f sum{0, 0, 0};
  for (const Vec3f& v : p.vertices) sum = add(sum, v);
  const float n = static_cast<float>(p.vertices.size());
  return {sum.x / n, sum.y / n, sum.z / n};
}

bool polytope_vs_polytope(const ConvexPolytope& a, const ConvexPolytope& b) {
  if (!cuboid_vs_cuboid(a.obb, b.obb)) return false;
  if (polytope_faces_separate_dispatch(a.planes.data(), a.planes.size(), a.vertices.data(), a.vertices.size(),
                                       b.planes.data(), b.planes.size(), b.vertices.data(), b.vertices.size()))
    return false;
  // The mean lies in the hull of its vertices, so up to rounding, finding it inside the other
  // polytope proves overlap without GJK.
  if (inside_every_plane(a.planes.data(), a.planes.size(), vertex_mean(b))) return true;
  if (inside_every_plane(b.planes.data(), b.planes.size(), vertex_mean(a))) return true;
  if (a.vertices.empty() || b.vertices.empty()) return false;
  return gjk_intersects(gjk_point_set(a.vertices.data(), a.vertices.size(), 0.0f),
                        gjk_point_set(b.vertices.data(), b.vertices.size(), 0.0f));
}

}  // namespace vrell
