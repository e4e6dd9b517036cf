// The plane query: the collider's members against the half-space dot(normal, x) <= d.
#include "collider/member_tests.h"
#include "collider/near_rows.h"
#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/odd_query.h"
#include "collider/query.h"
#include "collider/query_kernels.h"
#include "collider/query_steps.h"
#include "soa/capsules_cuboids/capsule_cuboid_entries.h"
#include "soa/cylinders/cylinder_entries.h"
#include "convex_polytope/plane_tests.h"

namespace vrell {

namespace {

// The members against the half-space over the rows `near` gives. Members whose tests reach past
// their rows' balls toward a plane (the polygons read their corners, which a state edited by hand
// may place anywhere, and the clouds their own frames) are tested whatever the tree says.
template <class Near>
[[gnu::always_inline]] inline
bool plane_vs_rows(const Plane& plane, const Collider& col, const Near& near) {
  const ShapeKindMask m = col.mask;
  if ((m & kMaskSpheres) &&
      over_rows(near, spheres_vs_plane_instances, col.spheres, near.of(kSphereRows), plane.normal, plane.d))
    return true;
  if ((m & kMaskCapsules) && col.capsules.items.count != 0) {
    const CapsuleSet& set = near.gathered(col.capsules, near.of(kCapsuleRows));
    if (set.items.count != 0 && lanewright::dispatch(capsules_vs_plane_instances, set, plane)) return true;
  }
  if ((m & kMaskCuboids) && col.cuboids.items.count != 0) {
    const CuboidSet& set = near.gathered(col.cuboids, near.of(kCuboidRows));
    if (set.items.count != 0 && lanewright::dispatch(cuboids_vs_plane_instances, set, plane)) return true;
  }
  if ((m & kMaskCylinders) && col.cylinders.items.count != 0) {
    const CapsuleSet& set = near.gathered(col.cylinders, near.of(kCylinderRows));
    if (set.items.count != 0 && lanewright::dispatch(cylinders_vs_plane_instances, set, plane)) return true;
  }
  if ((m & kMaskSegments) && scope_rows(col.segments.items.size(), near.of(kSegmentRows), [&](std::uint64_t i) {
        return segment_meets_plane(col.segments.items[i], plane);
      }))
    return true;
  if (m & kMaskPolygons)
    for (const ConvexPolygon& g : col.polygons.items)
      if (plane_vs_polygon(g.vertices_3d.data(), g.vertices_3d.size(), plane)) return true;
  if ((m & kMaskPolytopes) && scope_rows(col.polytopes.items.size(), near.of(kPolytopeRows), [&](std::uint64_t i) {
        const ConvexPolytope& p = col.polytopes.items[i];
        return plane_vs_polytope(plane, p.vertices.data(), p.vertices.size(), p.obb);
      }))
    return true;
  if (m & kMaskPlanes)
    for (const Plane& p : col.planes)
      if (plane_meets_plane(p, plane)) return true;
  if (m & kMaskLines)
    for (const Line& l : col.lines)
      if (line_meets_plane(l, plane)) return true;
  if (m & kMaskRays)
    for (const Ray& r : col.rays)
      if (ray_meets_plane(r, plane)) return true;
  if (m & kMaskPointclouds)
    for (const Pointcloud& cloud : col.pointclouds.items)
      if (pointcloud_vs_plane(cloud, plane)) return true;
  return false;
}

// The walk of a collider whose queries walk its tree, apart, so that the walk of one without a tree
// sets up nothing of it.
[[gnu::noinline]] bool plane_in_tree(const Plane& plane, const Collider& col) {
  return plane_vs_rows(plane, col, near_half_space(col, plane));
}

}  // namespace

bool collider_vs_plane(const Plane& plane, const Collider& col) {
  if (col.mask == 0) return false;
  if (!held_by_item_sphere(plane)) return odd_query_touches(plane, col);
  if (!member_tree_walks(col.tree, col)) return plane_vs_rows(plane, col, EveryRow{});
  return plane_in_tree(plane, col);
}

}  // namespace vrell
