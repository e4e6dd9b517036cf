#include "collider/polytope_tests.h"

#include "collider/query_steps.h"
#include "convex_polytope/planes_separate.h"
#include "gjk/gjk.h"

namespace vrell {

bool polytope_contains_point(Vec3f point, const ConvexPolytope& polytope) {
  return !planes_separate_point_dispatch(polytope.planes.data(), polytope.planes.size(), point);
}

bool polytope_vs_cuboid(const ConvexPolytopeRef& p, const Cuboid& cuboid) {
  if (planes_separate_cuboid_dispatch(p.planes, p.plane_count, cuboid)) return false;
  if (inside_every_plane(p.planes, p.plane_count, cuboid.center)) return true;
  if (p.vertex_count == 0) return false;
  return gjk_intersects(gjk_point_set(p.vertices, p.vertex_count, 0.0f), gjk_box(cuboid));
}

bool polytope_vs_capsule(const ConvexPolytopeRef& p, const Capsule& capsule) {
  const Vec3f p2 = add(capsule.p1, capsule.dir);
  if (planes_separate_capsule_dispatch(p.planes, p.plane_count, capsule.p1, p2, capsule.radius)) return false;
  if (inside_every_plane(p.planes, p.plane_count, capsule.p1)) return true;
  if (inside_every_plane(p.planes, p.plane_count, p2)) return true;
  if (p.vertex_count == 0) return false;
  return gjk_intersects(gjk_point_set(p.vertices, p.vertex_count, 0.0f), gjk_segment(capsule.p1, p2, capsule.radius));
}

}  // namespace vrell
