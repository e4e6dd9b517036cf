// The polygon query: the collider's members against one filled convex polygon, every bounded
// set behind the polygon's own sphere (centre, bounding_radius). Bare points never touch it.
#include "collider/member_tests.h"
#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/pointclouds.h"
#include "collider/near_rows.h"
#include "collider/odd_query.h"
#include "collider/query.h"
#include "collider/query_steps.h"
#include "convex_polytope/plane_tests.h"
#include "cylinder/cylinder_vs_polygon.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_pairs.h"
#include "plane/polygon_ref.h"
#include "shapes/bounding.h"

namespace vrell {

namespace {

// The members against the polygon (`bound` its sphere) over the rows `near` gives, the clouds over
// `clouds`.
template <class Near>
[[gnu::always_inline]] inline
bool polygon_vs_rows(const ConvexPolygon& polygon, const Sphere& bound, const Collider& col, const Near& near,
                     RowScope clouds) {
  const ShapeKindMask m = col.mask;
  const ConvexPolygonRef view = polygon_ref(polygon);
  // A member sphere's test compares it with the polygon's sphere first.
  if ((m & kMaskSpheres) && col.spheres.count != 0) {
    const SphereColumns c = sphere_columns(col.spheres);
    if (scope_rows(c.n, near.of(kSphereRows), [&](std::uint64_t i) {
          const Sphere s = sphere_row(c, i);
          return sphere_touches_polygon(view, s.center, s.radius);
        }))
      return true;
  }
  if ((m & kMaskCapsules) && prefiltered(
                                 col.capsules.items.count, col.capsules.bounds, bound,
                                 [&](std::uint64_t i) {
                                   const Capsule c = capsule_row(col.capsules.items, i);
                                   const Sphere cb = item_bounding_sphere(c);
                                   const float reach = cb.radius + bound.radius;
                                   if (length_squared(sub(cb.center, bound.center)) > reach * reach) return false;
                                   return c.radius * c.radius >= polygon_segment_dist_sq(view, c.p1, c.dir);
                                 },
                                 near.of(kCapsuleRows)))
    return true;
  if ((m & kMaskCuboids) &&
      prefiltered(
          col.cuboids.items.count, col.cuboids.bounds, bound,
          [&](std::uint64_t i) { return polygon_vs_cuboid(view, cuboid_soa_get(col.cuboids.items, i)); },
          near.of(kCuboidRows)))
    return true;
  if ((m & kMaskCylinders) &&
      prefiltered(
          col.cylinders.items.count, col.cylinders.bounds, bound,
          [&](std::uint64_t i) { return cylinder_vs_polygon(cylinder_row(col.cylinders.items, i), polygon); },
          near.of(kCylinderRows)))
    return true;
  if ((m & kMaskSegments) && prefiltered(
                                 col.segments.items.size(), col.segments.bounds, bound,
                                 [&](std::uint64_t i) {
                                   const LineSegment& g = col.segments.items[i];
                                   return polygon_line_dist_sq(view, g.start, sub(g.end, g.start), 0.0f, 1.0f) <= 0.0f;
                                 },
                                 near.of(kSegmentRows)))
    return true;
  if ((m & kMaskPolygons) &&
      prefiltered(
          col.polygons.items.size(), col.polygons.bounds, bound,
          [&](std::uint64_t i) { return polygon_vs_polygon(view, polygon_ref(col.polygons.items[i])); },
          near.of(kPolygonRows)))
    return true;
  if ((m & kMaskPolytopes) && prefiltered(
                                  col.polytopes.items.size(), col.polytopes.bounds, bound,
                                  [&](std::uint64_t i) {
                                    const ConvexPolytope& p = col.polytopes.items[i];
                                    return polygon_vs_polytope(view, p.planes.data(), p.planes.size(),
                                                               p.vertices.data(), p.vertices.size(), p.obb);
                                  },
                                  near.of(kPolytopeRows)))
    return true;
  if (m & kMaskPlanes)
    for (const Plane& p : col.planes)
      if (plane_vs_polygon(polygon.vertices_3d.data(), polygon.vertices_3d.size(), p)) return true;
  if (m & kMaskLines)
    for (const Line& l : col.lines)
      if (polygon_line_dist_sq(view, l.origin, l.dir, -kInf, kInf) <= 0.0f) return true;
  if (m & kMaskRays)
    for (const Ray& r : col.rays)
      if (polygon_line_dist_sq(view, r.origin, r.dir, 0.0f, kInf) <= 0.0f) return true;
  if ((m & kMaskPointclouds) && pointclouds_vs_polygon(col.pointclouds, polygon, clouds)) return true;
  return false;
}

// The walk of a collider whose tree serves the query, apart, so that the walk of one without a tree
// sets up nothing of it.
[[gnu::noinline]] bool polygon_in_tree(const ConvexPolygon& polygon, const Collider& col, const Sphere& bound,
                                       const NearRows* picked) {
  const QueryRows rows(col, bound, bound, kItemSphereSlack, picked);
  return polygon_vs_rows(polygon, bound, col, rows.near(), rows.clouds());
}

}  // namespace

bool collider_vs_polygon(const ConvexPolygon& polygon, const Collider& col, const NearRows* picked) {
  if (col.mask == 0) return false;
  if (!held_by_item_sphere(polygon)) return odd_query_touches(polygon, col);
  const Sphere bound = item_bounding_sphere(polygon);
  if (!picked && !member_tree_walks(col.tree, col))
    return polygon_vs_rows(polygon, bound, col, EveryRow{}, kEveryRow);
  return polygon_in_tree(polygon, col, bound, picked);
}

}  // namespace vrell
