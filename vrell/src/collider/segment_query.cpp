// The segment query: the collider's members against start + s u, s in [0, 1], u = end - start,
// every bounded set behind the segment's bounding sphere.
#include "collides/path_pairs.h"
#include "collider/member_tests.h"
#include "collider/pointclouds.h"
#include "collider/near_rows.h"
#include "collider/odd_query.h"
#include "collider/query.h"
#include "collider/query_kernels.h"
#include "collider/query_steps.h"
#include "cylinder/line_range_vs_cylinder.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_ref.h"
#include "segment/pair_tests.h"
#include "shapes/bounding.h"

namespace vrell {

namespace {

// The members against the segment (`bound` its sphere) over the rows `near` gives, the clouds over
// `clouds`.
template <class Near>
[[gnu::always_inline]] inline
bool segment_vs_rows(const LineSegment& segment, const Sphere& bound, const Collider& col, const Near& near,
                     RowScope clouds) {
  const ShapeKindMask m = col.mask;
  const Vec3f o = segment.start;
  const Vec3f u = sub(segment.end, segment.start);
  if ((m & kMaskSpheres) && over_rows(near, spheres_vs_sphere_instances, col.spheres, near.of(kSphereRows),
                                      bound.center, bound.radius)) {
    const float len_sq = length_squared(u);
    const float inv = len_sq > kParallel ? 1.0f / len_sq : 0.0f;
    if (over_rows(near, spheres_vs_linear_instances, col.spheres, near.of(kSphereRows), o, u, inv, 0.0f, 1.0f))
      return true;
  }
  if ((m & kMaskCapsules) &&
      prefiltered(
          col.capsules.items.count, col.capsules.bounds, bound,
          [&](std::uint64_t i) { return segment_vs_capsule(segment, capsule_row(col.capsules.items, i)); },
          near.of(kCapsuleRows)))
    return true;
  if ((m & kMaskCuboids) &&
      prefiltered(
          col.cuboids.items.count, col.cuboids.bounds, bound,
          [&](std::uint64_t i) { return segment_vs_cuboid(segment, cuboid_soa_get(col.cuboids.items, i)); },
          near.of(kCuboidRows)))
    return true;
  if ((m & kMaskCylinders) &&
      prefiltered(
          col.cylinders.items.count, col.cylinders.bounds, bound,
          [&](std::uint64_t i) { return line_range_vs_cylinder(o, u, cylinder_row(col.cylinders.items, i), 0.0f, 1.0f); },
          near.of(kCylinderRows)))
    return true;
  if ((m & kMaskPolygons) &&
      prefiltered(
          col.polygons.items.size(), col.polygons.bounds, bound,
          [&](std::uint64_t i) { return polygon_line_dist_sq(polygon_ref(col.polygons.items[i]), o, u, 0.0f, 1.0f) <= 0.0f; },
          near.of(kPolygonRows)))
    return true;
  if ((m & kMaskPolytopes) &&
      prefiltered(
          col.polytopes.items.size(), col.polytopes.bounds, bound,
          [&](std::uint64_t i) { return path_range_vs_polytope(o, u, 0.0f, 1.0f, col.polytopes.items[i]); },
          near.of(kPolytopeRows)))
    return true;
  if (m & kMaskPlanes)
    for (const Plane& p : col.planes)
      if (segment_meets_plane(segment, p)) return true;
  if ((m & kMaskPointclouds) && pointclouds_vs_segment(col.pointclouds, segment, clouds)) return true;
  return false;
}

// The walk of a collider whose tree serves the query, apart, so that the walk of one without a tree
// sets up nothing of it.
[[gnu::noinline]] bool segment_in_tree(const LineSegment& segment, const Collider& col, const Sphere& bound,
                                       const NearRows* picked) {
  const QueryRows rows(col, bound, bound, kItemSphereSlack, picked);
  return segment_vs_rows(segment, bound, col, rows.near(), rows.clouds());
}

}  // namespace

bool collider_vs_segment(const LineSegment& segment, const Collider& col, const NearRows* picked) {
  if (col.mask == 0) return false;
  if (!held_by_item_sphere(segment)) return odd_query_touches(segment, col);
  const Sphere bound = item_bounding_sphere(segment);
  if (!picked && !member_tree_walks(col.tree, col))
    return segment_vs_rows(segment, bound, col, EveryRow{}, kEveryRow);
  return segment_in_tree(segment, col, bound, picked);
}

}  // namespace vrell
