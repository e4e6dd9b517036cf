// The cuboid query: the collider's members against one oriented box, behind the box's bounding
// sphere (centre, |half_extents|).
#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/pointclouds.h"
#include "collider/near_rows.h"
#include "pairs/convex_pairs.h"
#include "collider/odd_query.h"
#include "collider/query.h"
#include "collider/query_kernels.h"
#include "collider/query_steps.h"
#include "column_kernels/capsules_cuboids/capsule_cuboid_entries.h"
#include "column_kernels/cylinders/cylinder_entries.h"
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
  return by_density(
      set, bound, scope,
      [&] { return lanewright::dispatch(capsules_vs_cuboid_instances, set, bound, q.axes, q.half_extents); },
      [&](std::uint64_t i) { return capsule_vs_cuboid(capsule_row(set.items, i), q); });
}

[[gnu::always_inline]] inline
bool cylinders_set(const Cuboid& q, const Sphere& bound, const CapsuleSet& set, RowScope scope) {
  return by_density(
      set, bound, scope,
      [&] {
        float xs[kAxisSamples], ys[kAxisSamples], zs[kAxisSamples];
        cuboid_corner_columns(q, xs, ys, zs);
        if (!lanewright::dispatch(cylinders_vs_cuboid_instances, set, bound, q.axes, q.half_extents, xs, ys, zs))
          return false;
        for (std::uint64_t i = 0; i < set.items.count; ++i)
          if (cylinder_vs_cuboid_bounded(cylinder_row(set.items, i), q)) return true;
        return false;
      },
      [&](std::uint64_t i) { return cylinder_vs_cuboid(cylinder_row(set.items, i), q); });
}

// The box (`bound` its sphere) against the members of one kind over the rows `near` gives, the
// clouds over `clouds`: an overload for each kind.
template <class Near>
struct CuboidRows {
  const Cuboid& cuboid;
  const Sphere& bound;
  const Collider& col;
  const Near& near;
  RowScope clouds;
};

// The member spheres' kernel reads the box along its axes as stored: within the box's reach only
// while they are orthonormal.
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CuboidRows<Near>& q, SphereMembers) {
  const Cuboid& b = q.cuboid;
  const RowScope spheres = q.near.every() || box_axes_orthonormal(b.axes) ? q.near.of(kSphereRows) : kEveryRow;
  return over_rows(q.near, spheres_vs_cuboid_instances, q.col.spheres, spheres, b.center, b.axes, b.half_extents);
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CuboidRows<Near>& q, CuboidMembers) {
  return cuboids_vs_cuboid_collide(q.cuboid, q.col.cuboids, q.near.of(kCuboidRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CuboidRows<Near>& q, PointMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near, [&](Vec3f p) { return 0.0f >= box_excess(q.cuboid, p); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CuboidRows<Near>& q, CapsuleMembers) {
  return capsules_set(q.cuboid, q.bound, q.col.capsules, q.near.of(kCapsuleRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CuboidRows<Near>& q, CylinderMembers) {
  return cylinders_set(q.cuboid, q.bound, q.col.cylinders, q.near.of(kCylinderRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CuboidRows<Near>& q, SegmentMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near,
                               [&](const LineSegment& g) { return segment_vs_cuboid(g, q.cuboid); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CuboidRows<Near>& q, PolygonMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near,
                               [&](const ConvexPolygon& g) { return polygon_vs_cuboid(polygon_ref(g), q.cuboid); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CuboidRows<Near>& q, PolytopeMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near,
                               [&](const ConvexPolytope& p) { return polytope_vs_cuboid(p, q.cuboid); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CuboidRows<Near>& q, PlaneMembers) {
  const Cuboid& b = q.cuboid;
  for (const Plane& p : q.col.planes) {
    const Vec3f n = p.normal;
    const Vec3f h = b.half_extents;
    const float support = (__builtin_fabsf(dot(n, b.axes[0])) * h.x + __builtin_fabsf(dot(n, b.axes[1])) * h.y) +
                          __builtin_fabsf(dot(n, b.axes[2])) * h.z;
    if (p.d >= dot(n, b.center) - support) return true;
  }
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CuboidRows<Near>& q, LineMembers) {
  for (const Line& l : q.col.lines)
    if (line_from_vs_cuboid(l.origin, l.dir, q.cuboid, -kInf)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CuboidRows<Near>& q, RayMembers) {
  for (const Ray& r : q.col.rays)
    if (line_from_vs_cuboid(r.origin, r.dir, q.cuboid, 0.0f)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CuboidRows<Near>& q, PointcloudMembers) {
  return pointclouds_vs_cuboid(q.col.pointclouds, q.cuboid, q.clouds);
}

// The order in which the box visits the sets.
using CuboidVisits = KindList<SphereMembers, CuboidMembers, PointMembers, CapsuleMembers, CylinderMembers,
                              SegmentMembers, PolygonMembers, PolytopeMembers, PlaneMembers, LineMembers, RayMembers,
                              PointcloudMembers>;

// The members against the box (`bound` its sphere) over the rows `near` gives, the clouds over
// `clouds`.
template <class Near>
[[gnu::always_inline]] inline
bool cuboid_vs_rows(const Cuboid& cuboid, const Sphere& bound, const Collider& col, const Near& near,
                    RowScope clouds) {
  const CuboidRows<Near> q{cuboid, bound, col, near, clouds};
  return visit_kinds<CuboidVisits>(col.mask, [&](auto kind) { return rows_vs(q, kind); });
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
