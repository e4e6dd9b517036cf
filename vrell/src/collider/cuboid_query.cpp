// The cuboid query: the collider's members against one oriented box, behind the box's bounding
// sphere (centre, |half_extents|).
#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/pointclouds.h"
#include "collider/near_rows.h"
#include "collides/convex_pairs.h"
#include "collider/odd_query.h"
#include "collider/query.h"
#include "collider/query_kernels.h"
#include "collider/query_steps.h"
#include "soa/capsules_cuboids/capsule_cuboid_entries.h"
#include "soa/cylinders/cylinder_entries.h"
#include "cuboid/capsule_vs_cuboid.h"
#include "cylinder/cylinder_vs_cuboid.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_ref.h"
#include "segment/pair_tests.h"
#include "shapes/bounding.h"

namespace vrell {

namespace {

// Inlined into both walks of the sets, so that a scope of every row folds away in the walk of a
// collider without a tree.
[[gnu::always_inline]] inline
bool capsules_set(const Cuboid& q, const Sphere& bound, const CapsuleSet& set, RowScope scope) {
  switch (density_path(set.items.count, set.bounds, bound, scope)) {
    case SetPath::dense: return lanewright::dispatch(capsules_vs_cuboid_instances, set, bound, q.axes, q.half_extents);
    case SetPath::sparse:
      return sparse(
          set.items.count, set.bounds, bound,
          [&](std::uint64_t i) { return capsule_vs_cuboid(capsule_row(set.items, i), q); }, scope);
    case SetPath::skip: break;
  }
  return false;
}

[[gnu::always_inline]] inline
bool cylinders_set(const Cuboid& q, const Sphere& bound, const CapsuleSet& set, RowScope scope) {
  switch (density_path(set.items.count, set.bounds, bound, scope)) {
    case SetPath::dense: {
      float xs[kAxisSamples], ys[kAxisSamples], zs[kAxisSamples];
      cuboid_corner_columns(q, xs, ys, zs);
      if (!lanewright::dispatch(cylinders_vs_cuboid_instances, set, bound, q.axes, q.half_extents, xs, ys, zs))
        return false;
      for (std::uint64_t i = 0; i < set.items.count; ++i)
        if (cylinder_vs_cuboid_bounded(cylinder_row(set.items, i), q)) return true;
      return false;
    }
    case SetPath::sparse:
      return sparse(
          set.items.count, set.bounds, bound,
          [&](std::uint64_t i) { return cylinder_vs_cuboid(cylinder_row(set.items, i), q); }, scope);
    case SetPath::skip: break;
  }
  return false;
}

// The members against the box (`bound` its sphere) over the rows `near` gives, the clouds over
// `clouds`.
template <class Near>
[[gnu::always_inline]] inline
bool cuboid_vs_rows(const Cuboid& cuboid, const Sphere& bound, const Collider& col, const Near& near,
                    RowScope clouds) {
  const ShapeKindMask m = col.mask;
  // The member spheres' kernel reads the box along its axes as stored: within the box's reach only
  // while they are orthonormal.
  const RowScope spheres = near.every() || box_axes_orthonormal(cuboid.axes) ? near.of(kSphereRows) : kEveryRow;
  if ((m & kMaskSpheres) && over_rows(near, spheres_vs_cuboid_instances, col.spheres, spheres, cuboid.center,
                                      cuboid.axes, cuboid.half_extents))
    return true;
  if ((m & kMaskCuboids) && cuboids_vs_cuboid_collide(cuboid, col.cuboids, near.of(kCuboidRows))) return true;
  if ((m & kMaskPoints) &&
      prefiltered(
          col.points.items.size(), col.points.bounds, bound,
          [&](std::uint64_t i) { return 0.0f >= box_excess(cuboid, col.points.items[i]); }, near.of(kPointRows)))
    return true;
  if ((m & kMaskCapsules) && capsules_set(cuboid, bound, col.capsules, near.of(kCapsuleRows))) return true;
  if ((m & kMaskCylinders) && cylinders_set(cuboid, bound, col.cylinders, near.of(kCylinderRows))) return true;
  if ((m & kMaskSegments) &&
      prefiltered(
          col.segments.items.size(), col.segments.bounds, bound,
          [&](std::uint64_t i) { return segment_vs_cuboid(col.segments.items[i], cuboid); }, near.of(kSegmentRows)))
    return true;
  if ((m & kMaskPolygons) && prefiltered(
                                 col.polygons.items.size(), col.polygons.bounds, bound,
                                 [&](std::uint64_t i) {
                                   return polygon_vs_cuboid(polygon_ref(col.polygons.items[i]), cuboid);
                                 },
                                 near.of(kPolygonRows)))
    return true;
  if ((m & kMaskPolytopes) && prefiltered(
                                  col.polytopes.items.size(), col.polytopes.bounds, bound,
                                  [&](std::uint64_t i) {
                                    return polytope_vs_cuboid(col.polytopes.items[i], cuboid);
                                  },
                                  near.of(kPolytopeRows)))
    return true;
  if (m & kMaskPlanes)
    for (const Plane& p : col.planes) {
      const Vec3f n = p.normal;
      const Vec3f h = cuboid.half_extents;
      const float support = (__builtin_fabsf(dot(n, cuboid.axes[0])) * h.x +
                             __builtin_fabsf(dot(n, cuboid.axes[1])) * h.y) +
                            __builtin_fabsf(dot(n, cuboid.axes[2])) * h.z;
      if (p.d >= dot(n, cuboid.center) - support) return true;
    }
  if (m & kMaskLines)
    for (const Line& l : col.lines)
      if (line_from_vs_cuboid(l.origin, l.dir, cuboid, -kInf)) return true;
  if (m & kMaskRays)
    for (const Ray& r : col.rays)
      if (line_from_vs_cuboid(r.origin, r.dir, cuboid, 0.0f)) return true;
  if ((m & kMaskPointclouds) && pointclouds_vs_cuboid(col.pointclouds, cuboid, clouds)) return true;
  return false;
}

// The walk of a collider whose tree serves the query, apart, so that the walk of one without a tree
// sets up nothing of it.
[[gnu::noinline]] bool cuboid_in_tree(const Cuboid& cuboid, const Collider& col, const Sphere& bound,
                                      const NearRows* picked) {
  const QueryRows rows(col, box_reach(cuboid), bound, kItemSphereSlack, picked);
  return cuboid_vs_rows(cuboid, bound, col, rows.near(), rows.clouds());
}

}  // namespace

bool collider_vs_cuboid(const Cuboid& cuboid, const Collider& col, const NearRows* picked) {
  if (col.mask == 0) return false;
  if (!held_by_item_sphere(cuboid)) return odd_query_touches(cuboid, col);
  const Sphere bound = item_bounding_sphere(cuboid);
  if (!picked && !member_tree_walks(col.tree, col)) return cuboid_vs_rows(cuboid, bound, col, EveryRow{}, kEveryRow);
  return cuboid_in_tree(cuboid, col, bound, picked);
}

}  // namespace vrell
