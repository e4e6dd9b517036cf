// The line and ray queries: the collider's members against origin + s dir, s in [s0, +inf),
// s0 = -inf for a line and 0 for a ray. Nothing has a finite bound, so every row is tested.
#include "collides/path_pairs.h"
#include "collider/member_tests.h"
#include "collider/near_rows.h"
#include "collider/query_kernels.h"
#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/odd_query.h"
#include "collider/query.h"
#include "collider/query_steps.h"
#include "cuboid/pair_tests.h"
#include "cylinder/line_range_vs_cylinder.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_ref.h"
#include "segment/distance.h"
#include "soa/spheres/spheres_vs_linear.h"

namespace vrell {

namespace {

// The members against the path over the rows `near` gives. The polygons, whose tests read their
// corners (which a state edited by hand may place anywhere), are tested whatever the tree says; the
// clouds, read in their own frames, too (below).
template <class Path, class Near>
[[gnu::always_inline]] inline
bool path_vs_rows(const Path& path, float s0, const Collider& col, const Near& near) {
  const ShapeKindMask m = col.mask;
  const Vec3f o = path.origin, u = path.dir;
  if (m & kMaskSpheres) {
    const float len_sq = length_squared(u);
    const float inv = len_sq > kParallel ? 1.0f / len_sq : 0.0f;
    if (over_rows(near, spheres_vs_linear_instances, col.spheres, near.of(kSphereRows), o, u, inv, s0, kInf)) return true;
  }
  if ((m & kMaskCapsules) && scope_rows(col.capsules.items.count, near.of(kCapsuleRows), [&](std::uint64_t i) {
        const Capsule c = capsule_row(col.capsules.items, i);
        return c.radius * c.radius >= line_from_segment_dist_sq(o, u, s0, c.p1, c.dir);
      }))
    return true;
  if ((m & kMaskCuboids) && scope_rows(col.cuboids.items.count, near.of(kCuboidRows), [&](std::uint64_t i) {
        return line_range_vs_cuboid(o, u, cuboid_soa_get(col.cuboids.items, i), s0, kInf);
      }))
    return true;
  if ((m & kMaskCylinders) && scope_rows(col.cylinders.items.count, near.of(kCylinderRows), [&](std::uint64_t i) {
        return line_range_vs_cylinder(o, u, cylinder_row(col.cylinders.items, i), s0, kInf);
      }))
    return true;
  if (m & kMaskPolygons)
    for (const ConvexPolygon& g : col.polygons.items)
      if (polygon_line_dist_sq(polygon_ref(g), o, u, s0, kInf) <= 0.0f) return true;
  if ((m & kMaskPolytopes) && scope_rows(col.polytopes.items.size(), near.of(kPolytopeRows), [&](std::uint64_t i) {
        return path_range_vs_polytope(o, u, s0, kInf, col.polytopes.items[i]);
      }))
    return true;
  return false;
}

// The walk of a collider whose queries walk its tree, apart, so that the walk of one without a tree
// sets up nothing of it.
template <class Path>
[[gnu::noinline]] bool path_in_tree(const Path& path, float s0, const Collider& col) {
  return path_vs_rows(path, s0, col, near_path(col, path.origin, path.dir, s0));
}

template <class Path>
bool path_vs_collider(const Path& path, float s0, const Collider& col) {
  if (col.mask == 0) return false;
  if (!member_tree_walks(col.tree, col)) return path_vs_rows(path, s0, col, EveryRow{});
  return path_in_tree(path, s0, col);
}

}  // namespace

bool collider_vs_line(const Line& line, const Collider& col) {
  if (!held_by_item_sphere(line)) return odd_query_touches(line, col);
  if (path_vs_collider(line, -kInf, col)) return true;
  if (col.mask & kMaskPlanes)
    for (const Plane& p : col.planes)
      if (line_meets_plane(line, p)) return true;
  if (col.mask & kMaskPointclouds)
    for (const Pointcloud& cloud : col.pointclouds.items)
      if (pointcloud_vs_line(cloud, line)) return true;
  return false;
}

bool collider_vs_ray(const Ray& ray, const Collider& col) {
  if (!held_by_item_sphere(ray)) return odd_query_touches(ray, col);
  if (path_vs_collider(ray, 0.0f, col)) return true;
  if (col.mask & kMaskPlanes)
    for (const Plane& p : col.planes)
      if (ray_meets_plane(ray, p)) return true;
  if (col.mask & kMaskPointclouds)
    for (const Pointcloud& cloud : col.pointclouds.items)
      if (pointcloud_vs_ray(cloud, ray)) return true;
  return false;
}

}  // namespace vrell
