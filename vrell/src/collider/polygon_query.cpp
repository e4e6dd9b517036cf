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

// The polygon (`bound` its sphere) against the members of one kind over the rows `near` gives, the
// clouds over `clouds`: an overload for each kind.
template <class Near>
struct PolygonRows {
  const ConvexPolygon& polygon;
  const Sphere& bound;
  const Collider& col;
  const Near& near;
  RowScope clouds;
  ConvexPolygonRef view;
};

// A member sphere's test compares it with the polygon's sphere first.
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolygonRows<Near>& q, SphereMembers) {
  if (q.col.spheres.count == 0) return false;
  const SphereColumns c = sphere_columns(q.col.spheres);
  return scope_rows(c.n, q.near.of(kSphereRows), [&](std::uint64_t i) {
    const Sphere s = sphere_row(c, i);
    return sphere_touches_polygon(q.view, s.center, s.radius);
  });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolygonRows<Near>&, PointMembers) {
  return false;  // a bare point never touches a polygon
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolygonRows<Near>& q, CapsuleMembers) {
  const CapsuleSet& set = q.col.capsules;
  return prefiltered(
      set.items.count, set.bounds, q.bound,
      [&](std::uint64_t i) {
        const Capsule c = capsule_row(set.items, i);
        const Sphere cb = item_bounding_sphere(c);
        const float reach = cb.radius + q.bound.radius;
        if (length_squared(sub(cb.center, q.bound.center)) > reach * reach) return false;
        return c.radius * c.radius >= polygon_segment_dist_sq(q.view, c.p1, c.dir);
      },
      q.near.of(kCapsuleRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolygonRows<Near>& q, CuboidMembers) {
  const CuboidSet& set = q.col.cuboids;
  return prefiltered(
      set.items.count, set.bounds, q.bound,
      [&](std::uint64_t i) { return polygon_vs_cuboid(q.view, cuboid_soa_get(set.items, i)); },
      q.near.of(kCuboidRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolygonRows<Near>& q, CylinderMembers) {
  const CapsuleSet& set = q.col.cylinders;
  return prefiltered(
      set.items.count, set.bounds, q.bound,
      [&](std::uint64_t i) { return cylinder_vs_polygon(cylinder_row(set.items, i), q.polygon); },
      q.near.of(kCylinderRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolygonRows<Near>& q, SegmentMembers) {
  const SegmentSet& set = q.col.segments;
  return prefiltered(
      set.items.size(), set.bounds, q.bound,
      [&](std::uint64_t i) {
        const LineSegment& g = set.items[i];
        return polygon_line_dist_sq(q.view, g.start, sub(g.end, g.start), 0.0f, 1.0f) <= 0.0f;
      },
      q.near.of(kSegmentRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolygonRows<Near>& q, PolygonMembers) {
  const PolygonSet& set = q.col.polygons;
  return prefiltered(
      set.items.size(), set.bounds, q.bound,
      [&](std::uint64_t i) { return polygon_vs_polygon(q.view, polygon_ref(set.items[i])); }, q.near.of(kPolygonRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolygonRows<Near>& q, PolytopeMembers) {
  const PolytopeSet& set = q.col.polytopes;
  return prefiltered(
      set.items.size(), set.bounds, q.bound,
      [&](std::uint64_t i) {
        const ConvexPolytope& p = set.items[i];
        return polygon_vs_polytope(q.view, p.planes.data(), p.planes.size(), p.vertices.data(), p.vertices.size(),
                                   p.obb);
      },
      q.near.of(kPolytopeRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolygonRows<Near>& q, PlaneMembers) {
  for (const Plane& p : q.col.planes)
    if (plane_vs_polygon(q.polygon.vertices_3d.data(), q.polygon.vertices_3d.size(), p)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolygonRows<Near>& q, LineMembers) {
  for (const Line& l : q.col.lines)
    if (polygon_line_dist_sq(q.view, l.origin, l.dir, -kInf, kInf) <= 0.0f) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolygonRows<Near>& q, RayMembers) {
  for (const Ray& r : q.col.rays)
    if (polygon_line_dist_sq(q.view, r.origin, r.dir, 0.0f, kInf) <= 0.0f) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolygonRows<Near>& q, PointcloudMembers) {
  return pointclouds_vs_polygon(q.col.pointclouds, q.polygon, q.clouds);
}

// The order in which the polygon visits the sets.
using PolygonVisits = KindList<SphereMembers, PointMembers, CapsuleMembers, CuboidMembers, CylinderMembers,
                               SegmentMembers, PolygonMembers, PolytopeMembers, PlaneMembers, LineMembers, RayMembers,
                               PointcloudMembers>;

// The members against the polygon (`bound` its sphere) over the rows `near` gives, the clouds over
// `clouds`.
template <class Near>
[[gnu::always_inline]] inline
bool polygon_vs_rows(const ConvexPolygon& polygon, const Sphere& bound, const Collider& col, const Near& near,
                     RowScope clouds) {
  const PolygonRows<Near> q{polygon, bound, col, near, clouds, polygon_ref(polygon)};
  return visit_kinds<PolygonVisits>(col.mask, [&](auto kind) { return rows_vs(q, kind); });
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
