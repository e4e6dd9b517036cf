// The sphere query: the collider's members against one sphere.
#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/pointclouds.h"
#include "collider/odd_query.h"
#include "collider/query.h"
#include "collider/query_kernels.h"
#include "collider/member_tests.h"
#include "collider/near_rows.h"
#include "collider/query_steps.h"
#include "pairs/convex_pairs.h"
#include "column_kernels/capsules_cuboids/capsule_cuboid_entries.h"
#include "column_kernels/cylinders/cylinder_entries.h"
#include "geom/minmax.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_ref.h"

namespace vrell {

namespace {

// Projects c onto the segment, clamps the parameter to [0, 1] and measures from the point found
// there. For start (0, 0, 0), end (4, 0, 0), c (6, 0, 0) and r = 2, t is 24 / 16 = 1.5, clamped to
// 1; the nearest point (4, 0, 0) lies at squared distance 4, which equals r * r, so they touch.
bool segment_touches_sphere(const LineSegment& g, Vec3f c, float r) {
  const Vec3f u = sub(g.end, g.start);
  const float len_sq = length_squared(u);
  // A segment too short to divide by gets inv = 0, hence t = 0, and is tested as its start point.
  const float inv = len_sq > kParallel ? 1.0f / len_sq : 0.0f;
  const float t = min_ignoring_nan(1.0f, max_ignoring_nan(0.0f, dot(sub(c, g.start), u) * inv));
  return r * r >= length_squared(sub(add(g.start, scale(u, t)), c));
}

// o + u s with s = dot(c - o, u) * inv, lower-bounded by `lower` for a ray.
template <bool kRay>
bool path_touches_sphere(Vec3f o, Vec3f u, Vec3f c, float r) {
  const float len_sq = length_squared(u);
  const float inv = len_sq > kParallel ? 1.0f / len_sq : 0.0f;
  // The direction need not have unit length, since inv divides by its square. With o at the
  // origin, u = (2, 0, 0), c = (-3, 0, 0) and r = 1, s is -6 / 4 = -1.5: a line reaches c itself
  // and touches, while a ray is held at s = 0, where 1 >= 9 fails.
  float s = dot(sub(c, o), u) * inv;
  if constexpr (kRay) s = s != s ? s : (s < 0.0f ? 0.0f : s);
  // A NaN s passes the clamp unchanged and makes this comparison false, so it counts as no touch.
  return r * r >= length_squared(sub(add(o, scale(u, s)), c));
}

// The sphere against the members of one kind over the rows `near` gives, the clouds over
// `clouds`: an overload for each kind.
template <class Near>
struct SphereRows {
  // The struct holds references, so it must not outlive the call that fills it; c and r are copies
  // of this sphere's centre and radius.
  const Sphere& sphere;
  const Collider& col;
  const Near& near;
  RowScope clouds;
  Vec3f c;
  float r;
};

template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SphereRows<Near>& q, SphereMembers) {
  // A sphere row is the member itself, so the row test is already the answer and no exact test
  // follows.
  return over_rows(q.near, spheres_vs_sphere_instances, q.col.spheres, q.near.of(kSphereRows), q.c, q.r);
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SphereRows<Near>& q, PointMembers) {
  // Points are tested through their bounds rows with the same kernel as the spheres, again without
  // a second test.
  return over_rows(q.near, spheres_vs_sphere_instances, q.col.points.bounds, q.near.of(kPointRows), q.c, q.r);
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SphereRows<Near>& q, CapsuleMembers) {
  return capsules_vs_sphere_collide(q.sphere, q.col.capsules, q.near.of(kCapsuleRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SphereRows<Near>& q, CuboidMembers) {
  const CuboidSet& set = q.col.cuboids;
  const RowScope scope = q.near.of(kCuboidRows);
  // by_density gets the same question in two forms: a kernel over the whole set, which is not
  // given the scope, and a test of a single row. Both must agree, or the answer would depend on
  // which one runs.
  return by_density(
      set, q.sphere, scope, [&] { return lanewright::dispatch(cuboids_vs_sphere_instances, set, q.sphere); },
      [&](std::uint64_t i) { return q.r * q.r >= box_excess(cuboid_soa_get(set.items, i), q.c); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SphereRows<Near>& q, CylinderMembers) {
  // Cylinders share the capsules' store type, so nothing in the set's type tells them apart; the
  // row has to be read with cylinder_row.
  const CapsuleSet& set = q.col.cylinders;
  const RowScope scope = q.near.of(kCylinderRows);
  return by_density(
      set, q.sphere, scope, [&] { return lanewright::dispatch(cylinders_vs_sphere_instances, set, q.sphere); },
      [&](std::uint64_t i) { return cylinder_touches_sphere(cylinder_row(set.items, i), q.c, q.r); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SphereRows<Near>& q, SegmentMembers) {
  const SegmentSet& set = q.col.segments;
  // The bounds rows screen the items and the lambda decides exactly. This relies on bounds row i
  // belonging to item i.
  return prefiltered(
      set.items.size(), set.bounds, q.sphere,
      [&](std::uint64_t i) { return segment_touches_sphere(set.items[i], q.c, q.r); }, q.near.of(kSegmentRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SphereRows<Near>& q, PolygonMembers) {
  const PolygonSet& set = q.col.polygons;
  return prefiltered(
      set.items.size(), set.bounds, q.sphere,
      [&](std::uint64_t i) { return sphere_touches_polygon(polygon_ref(set.items[i]), q.c, q.r); },
      q.near.of(kPolygonRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SphereRows<Near>& q, PolytopeMembers) {
  const PolytopeSet& set = q.col.polytopes;
  return prefiltered(
      set.items.size(), set.bounds, q.sphere,
      [&](std::uint64_t i) { return polytope_vs_sphere(set.items[i], q.sphere); }, q.near.of(kPolytopeRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SphereRows<Near>& q, PlaneMembers) {
  // The signed distance is compared, not its absolute value, so a plane acts as a solid
  // half-space. With normal (0, 0, 1), d = 0 and r = 1, a centre at z = -10 gives 1 >= -10 and
  // counts as touching, though the sphere is far from the surface.
  for (const Plane& p : q.col.planes)
    if (q.r >= dot(p.normal, q.c) - p.d) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SphereRows<Near>& q, LineMembers) {
  // Lines have no bounds rows, so each one is tested directly, whatever rows `near` gives.
  for (const Line& l : q.col.lines)
    if (path_touches_sphere<false>(l.origin, l.dir, q.c, q.r)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SphereRows<Near>& q, RayMembers) {
  for (const Ray& ray : q.col.rays)
    if (path_touches_sphere<true>(ray.origin, ray.dir, q.c, q.r)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SphereRows<Near>& q, PointcloudMembers) {
  // Clouds take their own scope from q.clouds, not one from `near`.
  return pointclouds_vs_sphere(q.col.pointclouds, q.sphere, q.clouds);
}

// The order in which the sphere visits the sets.
using SphereVisits = KindList<SphereMembers, PointMembers, CapsuleMembers, CuboidMembers, CylinderMembers,
                              SegmentMembers, PolygonMembers, PolytopeMembers, PlaneMembers, LineMembers, RayMembers,
                              PointcloudMembers>;

// The members against the sphere over the rows `near` gives, the clouds over `clouds`.
template <class Near>
[[gnu::always_inline]] inline
bool sphere_vs_rows(const Sphere& sphere, const Collider& col, const Near& near, RowScope clouds) {
  const SphereRows<Near> q{sphere, col, near, clouds, sphere.center, sphere.radius};
  // The kind tag selects the rows_vs overload at compile time, so a kind added to SphereVisits
  // needs an overload here.
  return visit_kinds<SphereVisits>(col.mask, [&](auto kind) { return rows_vs(q, kind); });
}

// The walk of a collider whose tree serves the query, apart, so that the walk of one without a tree
// sets up nothing of it.
[[gnu::noinline]] bool sphere_in_tree(const Sphere& sphere, const Collider& col, const NearRows* picked) {
  // The sphere is its own bounding sphere and is passed for both; the slack is the default one,
  // where the segment query passes kItemSphereSlack for a bound it had to compute.
  const QueryRows rows(col, sphere, sphere, BoundSlack{}, picked);
  return sphere_vs_rows(sphere, col, rows.near(), rows.clouds());
}

}  // namespace

bool collider_vs_sphere(const Sphere& sphere, const Collider& col, const NearRows* picked) {
  if (col.mask == 0) return false;
  // This comes before the row walks because they screen members against the query sphere, which
  // must therefore be one that held_by_item_sphere accepts.
  if (!held_by_item_sphere(sphere)) return odd_query_touches(sphere, col);
  // Rows picked by the caller take the other path even when the tree would not be walked, since
  // EveryRow would ignore them.
  if (!picked && !member_tree_walks(col.tree, col)) return sphere_vs_rows(sphere, col, EveryRow{}, kEveryRow);
  return sphere_in_tree(sphere, col, picked);
}

}  // namespace vrell
