// The polytope query: the collider's members against one convex polytope, behind the bounding
// sphere of its box. No set takes a whole-set kernel; member spheres are each screened by the
// box and the planes first, a chunk of them at a time by the lane kernel of that box test.
#include <algorithm>

#include "collides/convex_pairs.h"
#include "collides/path_pairs.h"
#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/near_rows.h"
#include "collider/pointclouds.h"
#include "collider/polytope_tests.h"
#include "collider/odd_query.h"
#include "collider/query.h"
#include "collider/query_kernels.h"
#include "collider/query_steps.h"
#include "convex_polytope/plane_tests.h"
#include "convex_polytope/polytope_vs_polytope.h"
#include "cylinder/cylinder_vs_polytope.h"
#include "plane/polygon_pairs.h"
#include "plane/polygon_ref.h"
#include "shapes/bounding.h"
#include "soa/spheres/spheres_vs_cuboid.h"

namespace vrell {

namespace {

// Member spheres are screened by the box in chunks of this many rows before any row is tested.
constexpr std::uint64_t kSphereChunk = 64;

// Each chunk of member spheres goes first to the lane kernel of spheres against the polytope's
// box; only a chunk where some sphere reaches the box has its rows tested one by one. The kernel
// sums the box excess of the row test in the same order (an axis-aligned box handed to it with
// the identity axes, which is what the row test reads then); only a centre with a coordinate that
// is not finite gives it NaN terms in the other axes, which it drops where the row test counts
// them. So it accepts every sphere that the row test accepts, and no answer changes; the rows of
// a scope go to the row test alone.
// Inlined into both walks of the sets, so that a scope of every row folds away in the walk of a
// collider without a tree.
[[gnu::always_inline]] inline bool spheres_touch(const ConvexPolytope& q, const SphereSoa& spheres, RowScope scope) {
  const SphereColumns c = sphere_columns(spheres);
  if (!scope.every()) {
    for (std::size_t j = 0; j < scope.count; ++j) {
      const Sphere s = sphere_row(c, scope.rows[j]);
      if (polytope_vs_sphere(q, s)) return true;
    }
    return false;
  }
  const Cuboid& box = q.obb;
  const Vec3f identity[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
  const Vec3f(&axes)[3] = box.axis_aligned ? identity : box.axes;
  for (std::uint64_t start = 0; start < c.n; start += kSphereChunk) {
    const std::uint64_t end = std::min(c.n, start + kSphereChunk);
    if (!lanewright::dispatch(spheres_vs_cuboid_instances, c.x + start, c.y + start, c.z + start, c.r + start,
                              end - start, box.center, axes, box.half_extents))
      continue;
    for (std::uint64_t i = start; i < end; ++i) {
      const Sphere s = sphere_row(c, i);
      if (polytope_vs_sphere(q, s)) return true;
    }
  }
  return false;
}

// The members against the polytope (`bound` its sphere) over the rows `near` gives, the clouds
// over `clouds`.
template <class Near>
[[gnu::always_inline]] inline
bool polytope_vs_rows(const ConvexPolytope& polytope, const Sphere& bound, const Collider& col, const Near& near,
                      RowScope clouds) {
  const ShapeKindMask m = col.mask;
  // A member sphere is tested against the box first, read along its axes as stored (or the world's
  // for a box marked axis-aligned): within the box's reach only while they are orthonormal.
  const RowScope spheres = near.every() || polytope.obb.axis_aligned || box_axes_orthonormal(polytope.obb.axes)
                               ? near.of(kSphereRows)
                               : kEveryRow;
  if ((m & kMaskSpheres) && col.spheres.count != 0 && spheres_touch(polytope, col.spheres, spheres)) return true;
  if ((m & kMaskPoints) && prefiltered(
                               col.points.items.size(), col.points.bounds, bound,
                               [&](std::uint64_t i) { return polytope_contains_point(col.points.items[i], polytope); },
                               near.of(kPointRows)))
    return true;
  if ((m & kMaskCapsules) && prefiltered(
                                 col.capsules.items.count, col.capsules.bounds, bound,
                                 [&](std::uint64_t i) {
                                   return capsule_vs_polytope(capsule_row(col.capsules.items, i), polytope);
                                 },
                                 near.of(kCapsuleRows)))
    return true;
  if ((m & kMaskCuboids) && prefiltered(
                                col.cuboids.items.count, col.cuboids.bounds, bound,
                                [&](std::uint64_t i) {
                                  return polytope_vs_cuboid(polytope, cuboid_soa_get(col.cuboids.items, i));
                                },
                                near.of(kCuboidRows)))
    return true;
  if ((m & kMaskCylinders) && prefiltered(
                                  col.cylinders.items.count, col.cylinders.bounds, bound,
                                  [&](std::uint64_t i) {
                                    return cylinder_vs_polytope(cylinder_row(col.cylinders.items, i), polytope);
                                  },
                                  near.of(kCylinderRows)))
    return true;
  if ((m & kMaskSegments) && prefiltered(
                                 col.segments.items.size(), col.segments.bounds, bound,
                                 [&](std::uint64_t i) {
                                   const LineSegment& g = col.segments.items[i];
                                   return path_range_vs_polytope(g.start, sub(g.end, g.start), 0.0f, 1.0f, polytope);
                                 },
                                 near.of(kSegmentRows)))
    return true;
  if ((m & kMaskPolygons) && prefiltered(
                                 col.polygons.items.size(), col.polygons.bounds, bound,
                                 [&](std::uint64_t i) {
                                   return polygon_vs_polytope(polygon_ref(col.polygons.items[i]),
                                                              polytope.planes.data(), polytope.planes.size(),
                                                              polytope.vertices.data(), polytope.vertices.size(),
                                                              polytope.obb);
                                 },
                                 near.of(kPolygonRows)))
    return true;
  if ((m & kMaskPolytopes) &&
      prefiltered(
          col.polytopes.items.size(), col.polytopes.bounds, bound,
          [&](std::uint64_t i) { return polytope_vs_polytope(col.polytopes.items[i], polytope); }, near.of(kPolytopeRows)))
    return true;
  if (m & kMaskPlanes)
    for (const Plane& p : col.planes)
      if (plane_vs_polytope(p, polytope.vertices.data(), polytope.vertices.size(), polytope.obb)) return true;
  if (m & kMaskLines)
    for (const Line& l : col.lines)
      if (path_range_vs_polytope(l.origin, l.dir, -kInf, kInf, polytope)) return true;
  if (m & kMaskRays)
    for (const Ray& r : col.rays)
      if (path_range_vs_polytope(r.origin, r.dir, 0.0f, kInf, polytope)) return true;
  if ((m & kMaskPointclouds) && pointclouds_vs_polytope(col.pointclouds, polytope, clouds)) return true;
  return false;
}

// The walk of a collider whose tree serves the query, apart, so that the walk of one without a tree
// sets up nothing of it.
[[gnu::noinline]] bool polytope_in_tree(const ConvexPolytope& polytope, const Collider& col, const Sphere& bound,
                                        const NearRows* picked) {
  const QueryRows rows(col, box_reach(polytope.obb), bound, kItemSphereSlack, picked);
  return polytope_vs_rows(polytope, bound, col, rows.near(), rows.clouds());
}

}  // namespace

bool collider_vs_polytope(const ConvexPolytope& polytope, const Collider& col, const NearRows* picked) {
  if (col.mask == 0) return false;
  if (!held_by_item_sphere(polytope)) return odd_query_touches(polytope, col);
  const Sphere bound = item_bounding_sphere(polytope);
  if (!picked && !member_tree_walks(col.tree, col))
    return polytope_vs_rows(polytope, bound, col, EveryRow{}, kEveryRow);
  return polytope_in_tree(polytope, col, bound, picked);
}

}  // namespace vrell
