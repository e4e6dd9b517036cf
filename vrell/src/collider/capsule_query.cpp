// The capsule query: the collider's members against the points within `radius` of the axis
// segment p1 .. p1 + dir, behind the capsule's bounding sphere.
#include "collider/member_tests.h"
#include "collider/near_rows.h"
#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/pointclouds.h"
#include "pairs/convex_pairs.h"
#include "collider/odd_query.h"
#include "collider/query.h"
#include "collider/query_kernels.h"
#include "collider/query_steps.h"
#include "column_kernels/capsules_cuboids/capsule_cuboid_entries.h"
#include "column_kernels/cylinders/cylinder_entries.h"
#include "cuboid/capsule_vs_cuboid.h"
#include "geom/minmax.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_ref.h"
#include "segment/distance.h"
#include "segment/pair_tests.h"
#include "shapes/bounding.h"

namespace vrell {

namespace {

bool point_in_capsule(const Capsule& q, Vec3f x) {
  float s = dot(sub(x, q.p1), q.dir) * q.rdv;
  if (s == s) s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
  return q.radius * q.radius >= length_squared(sub(x, add(q.p1, scale(q.dir, s))));
}

// Inlined into both walks of the sets, so that a scope of every row folds away in the walk of a
// collider without a tree.
[[gnu::always_inline]] inline
bool capsules_set(const Capsule& q, const Sphere& bound, const CapsuleSet& set, RowScope scope) {
  return by_density(
      set, bound, scope,
      [&] { return capsules_vs_capsule_dispatch(set, bound, q.p1, q.dir, q.radius, length_squared(q.dir)); },
      [&](std::uint64_t i) {
        const Capsule c = capsule_row(set.items, i);
        const float reach = c.radius + q.radius;
        return reach * reach >= segment_segment_dist_sq(q.p1, q.dir, c.p1, c.dir);
      });
}

[[gnu::always_inline]] inline
bool cuboids_set(const Capsule& q, const Sphere& bound, const CuboidSet& set, RowScope scope) {
  return by_density(
      set, bound, scope,
      [&] { return lanewright::dispatch(cuboids_vs_capsule_instances, set, bound, q.p1, q.dir, q.radius * q.radius); },
      [&](std::uint64_t i) { return capsule_vs_cuboid(q, cuboid_soa_get(set.items, i)); });
}

// The ball a capsule's walk of a tree reaches: its bound, grown to what the member spheres' kernel,
// which reads the axis segment itself (whatever the record's z flag says), can reach; a radius of
// NaN (every row) for a radius below 0 or not finite.
Sphere capsule_reach(const Capsule& q, const Sphere& bound) {
  if (!(q.radius >= 0.0f) || !(q.radius < kInf)) return {bound.center, NAN};
  const float reach = length(q.dir) * 0.5f + q.radius;
  return {bound.center, reach > bound.radius ? reach : bound.radius};
}

// The capsule (`bound` its sphere) against the members of one kind over the rows `near` gives, the
// clouds over `clouds`: an overload for each kind.
template <class Near>
struct CapsuleRows {
  const Capsule& capsule;
  const Sphere& bound;
  const Collider& col;
  const Near& near;
  RowScope clouds;
  float r;
};

template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CapsuleRows<Near>& q, SphereMembers) {
  return over_rows(q.near, spheres_vs_capsule_instances, q.col.spheres, q.near.of(kSphereRows), q.capsule.p1,
                   q.capsule.dir, q.capsule.rdv, q.r);
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CapsuleRows<Near>& q, CapsuleMembers) {
  return capsules_set(q.capsule, q.bound, q.col.capsules, q.near.of(kCapsuleRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CapsuleRows<Near>& q, PointMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near, [&](Vec3f p) { return point_in_capsule(q.capsule, p); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CapsuleRows<Near>& q, CuboidMembers) {
  return cuboids_set(q.capsule, q.bound, q.col.cuboids, q.near.of(kCuboidRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CapsuleRows<Near>& q, CylinderMembers) {
  return cylinders_vs_capsule_collide(q.capsule, q.col.cylinders, q.near.of(kCylinderRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CapsuleRows<Near>& q, SegmentMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near,
                               [&](const LineSegment& g) { return segment_vs_capsule(g, q.capsule); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CapsuleRows<Near>& q, PolygonMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near, [&](const ConvexPolygon& g) {
    const float reach = g.bounding_radius + q.bound.radius;
    if (length_squared(sub(q.bound.center, g.center)) > reach * reach) return false;
    return q.r * q.r >= polygon_segment_dist_sq(polygon_ref(g), q.capsule.p1, q.capsule.dir);
  });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CapsuleRows<Near>& q, PolytopeMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near,
                               [&](const ConvexPolytope& p) { return capsule_vs_polytope(q.capsule, p); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CapsuleRows<Near>& q, PlaneMembers) {
  for (const Plane& p : q.col.planes) {
    const float a = dot(p.normal, q.capsule.p1);
    const float b = dot(p.normal, add(q.capsule.p1, q.capsule.dir));
    if (q.r >= min_ignoring_nan(a, b) - p.d) return true;
  }
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CapsuleRows<Near>& q, LineMembers) {
  for (const Line& l : q.col.lines)
    if (q.r * q.r >= line_range_segment_dist_sq(l.origin, l.dir, -kInf, kInf, q.capsule.p1, q.capsule.dir)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CapsuleRows<Near>& q, RayMembers) {
  for (const Ray& ray : q.col.rays)
    if (q.r * q.r >= line_range_segment_dist_sq(ray.origin, ray.dir, 0.0f, kInf, q.capsule.p1, q.capsule.dir))
      return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CapsuleRows<Near>& q, PointcloudMembers) {
  return pointclouds_vs_capsule(q.col.pointclouds, q.capsule, q.clouds);
}

// The order in which the capsule visits the sets.
using CapsuleVisits = KindList<SphereMembers, CapsuleMembers, PointMembers, CuboidMembers, CylinderMembers,
                               SegmentMembers, PolygonMembers, PolytopeMembers, PlaneMembers, LineMembers, RayMembers,
                               PointcloudMembers>;

// The members against the capsule (`bound` its sphere) over the rows `near` gives, the clouds over
// `clouds`.
template <class Near>
[[gnu::always_inline]] inline
bool capsule_vs_rows(const Capsule& capsule, const Sphere& bound, const Collider& col, const Near& near,
                     RowScope clouds) {
  const CapsuleRows<Near> q{capsule, bound, col, near, clouds, capsule.radius};
  return visit_kinds<CapsuleVisits>(col.mask, [&](auto kind) { return rows_vs(q, kind); });
}

// The walk of a collider whose tree serves the query, apart, so that the walk of one without a tree
// sets up nothing of it.
[[gnu::noinline]] bool capsule_in_tree(const Capsule& capsule, const Collider& col, const Sphere& bound,
                                       const NearRows* picked) {
  const QueryRows rows(col, capsule_reach(capsule, bound), bound, kItemSphereSlack, picked);
  return capsule_vs_rows(capsule, bound, col, rows.near(), rows.clouds());
}

}  // namespace

bool collider_vs_capsule(const Capsule& capsule, const Collider& col, const NearRows* picked) {
  if (col.mask == 0) return false;
  if (!held_by_item_sphere(capsule)) return odd_query_touches(capsule, col);
  const Sphere bound = item_bounding_sphere(capsule);
  if (!picked && !member_tree_walks(col.tree, col)) return capsule_vs_rows(capsule, bound, col, EveryRow{}, kEveryRow);
  return capsule_in_tree(capsule, col, bound, picked);
}

}  // namespace vrell
