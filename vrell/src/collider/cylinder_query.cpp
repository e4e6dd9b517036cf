// The cylinder query: the collider's members against one flat-capped cylinder (caps of radius R
// at p1 and p1 + dir), behind the cylinder's bounding sphere.
#include <cmath>

#include "collider/near_rows.h"
#include "collider/pointclouds.h"
#include "collider/odd_query.h"
#include "collider/query.h"
#include "collider/query_kernels.h"
#include "collider/query_steps.h"
#include "cylinder/cylinder_vs_capsule.h"
#include "cylinder/cylinder_vs_cuboid.h"
#include "cylinder/cylinder_vs_polygon.h"
#include "cylinder/cylinder_vs_polytope.h"
#include "cylinder/line_range_vs_cylinder.h"
#include "geom/minmax.h"
#include "column_kernels/capsules_cuboids/capsule_cuboid_entries.h"
#include "column_kernels/cylinders/cylinder_entries.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"

namespace vrell {

namespace {

// P within the closed cylinder: its axis parameter in [0, 1] and its distance from the axis at
// most R; a NaN parameter fails.
bool point_in_query(const Cylinder& q, Vec3f x) {
  const Vec3f e = sub(x, q.p1);
  const float s = dot(e, q.dir) * q.rdv;
  if (!(s >= 0.0f && s <= 1.0f)) return false;
  return q.radius * q.radius >= length_squared(sub(e, scale(q.dir, s)));
}

// The capsule of the cylinder's axis and radius contains the cylinder, so a set that misses it
// misses the cylinder; a hit only leaves candidates, each tested behind its own bounding sphere.
bool capsules_dense(const Cylinder& q, const Sphere& bound, const CapsuleSet& set, float len_sq) {
  if (lanewright::dispatch(capsules_vs_cylinder_instances, set, bound, q.p1, q.dir, q.rdv, q.radius, len_sq))
    return true;
  if (len_sq > kParallel && !capsules_vs_capsule_dispatch(set, bound, q.p1, q.dir, q.radius, len_sq)) return false;
  for (std::uint64_t i = 0; i < set.items.count; ++i) {
    const Capsule c = capsule_row(set.items, i);
    const Sphere b = pair_bounding_sphere(c);
    const float reach = b.radius + bound.radius;
    if (length_squared(sub(b.center, bound.center)) > reach * reach) continue;
    if (cylinder_vs_capsule(q, c)) return true;
  }
  return false;
}

// Inlined into both walks of the sets, so that a scope of every row folds away in the walk of a
// collider without a tree.
[[gnu::always_inline]] inline
bool capsules_set(const Cylinder& q, const Sphere& bound, const CapsuleSet& set, float len_sq, RowScope scope) {
  return by_density(
      set, bound, scope, [&] { return capsules_dense(q, bound, set, len_sq); },
      [&](std::uint64_t i) { return cylinder_vs_capsule(q, capsule_row(set.items, i)); });
}

// The dense path's kernel only refutes; a true leaves every box to the exact test.
[[gnu::always_inline]] inline
bool cuboids_set(const Cylinder& q, const Sphere& bound, const CuboidSet& set, RowScope scope) {
  return by_density(
      set, bound, scope,
      [&] {
        if (!lanewright::dispatch(cuboids_vs_cylinder_instances, set, bound, q.p1, q.dir, q.rdv, q.radius * q.radius))
          return false;
        for (std::uint64_t i = 0; i < set.items.count; ++i)
          if (cylinder_vs_cuboid_bounded(q, cuboid_soa_get(set.items, i))) return true;
        return false;
      },
      [&](std::uint64_t i) { return cylinder_vs_cuboid(q, cuboid_soa_get(set.items, i)); });
}

// The lowest rim point along n: the lower cap centre less R times the sine of the angle between
// the axis and n (1 for a degenerate or NaN axis).
bool reaches_plane(const Cylinder& q, const Plane& p, float len_sq) {
  float k = 1.0f;
  if (len_sq > kParallel) {
    const float c = dot(q.dir, p.normal);
    const float w = 1.0f - c * c / len_sq;
    k = std::sqrt(w > 0.0f ? w : 0.0f);
  }
  const float m = min_ignoring_nan(dot(p.normal, q.p1), dot(p.normal, add(q.p1, q.dir)));
  return p.d >= m - q.radius * k;
}

// The ball a cylinder's walk of a tree reaches: its bound, grown to what the member spheres'
// kernel, which reads the axis through the stored rdv, can reach (the ball of the axis's middle and
// half its length plus the radius) while rdv is near the one its axis derives (rdv_near_its_axis;
// a state edited by hand may hold another: every sphere then, spheres_near); a radius of NaN
// (every row) for a radius below 0 or not finite.
Sphere cylinder_reach(const Cylinder& q, const Sphere& bound) {
  if (!(q.radius >= 0.0f) || !(q.radius < kInf)) return {bound.center, NAN};
  const float reach = length(q.dir) * 0.5f + q.radius;
  return {bound.center, reach > bound.radius ? reach : bound.radius};
}

bool spheres_near(const Cylinder& q) { return q.radius >= 0.0f && q.radius < kInf && rdv_near_its_axis(q.rdv, q.dir); }

}  // namespace

namespace {

// The cylinder (`bound` its sphere) against the members of one kind over the rows `near` gives, the
// member spheres over `spheres` and the clouds over `clouds`: an overload for each kind.
template <class Near>
struct CylinderRows {
  const Cylinder& q;
  const Sphere& bound;
  const Collider& col;
  const Near& near;
  RowScope spheres, clouds;
  float len_sq;
};

template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CylinderRows<Near>& w, SphereMembers) {
  const Cylinder& q = w.q;
  return over_rows(w.near, spheres_vs_cylinder_instances, w.col.spheres, w.spheres, q.p1, q.dir, q.rdv, q.radius,
                   w.len_sq);
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CylinderRows<Near>& w, CylinderMembers) {
  return cylinders_vs_cylinder_collide(w.q, w.col.cylinders, w.near.of(kCylinderRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CylinderRows<Near>& w, PointMembers k) {
  return screened<decltype(k)>(w.col, w.bound, w.near, [&](Vec3f p) { return point_in_query(w.q, p); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CylinderRows<Near>& w, CapsuleMembers) {
  return capsules_set(w.q, w.bound, w.col.capsules, w.len_sq, w.near.of(kCapsuleRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CylinderRows<Near>& w, CuboidMembers) {
  return cuboids_set(w.q, w.bound, w.col.cuboids, w.near.of(kCuboidRows));
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CylinderRows<Near>& w, SegmentMembers k) {
  return screened<decltype(k)>(w.col, w.bound, w.near, [&](const LineSegment& s) {
    return line_range_vs_cylinder(s.start, sub(s.end, s.start), w.q, 0.0f, 1.0f);
  });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CylinderRows<Near>& w, PolygonMembers k) {
  return screened<decltype(k)>(w.col, w.bound, w.near,
                               [&](const ConvexPolygon& g) { return cylinder_vs_polygon(w.q, g); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CylinderRows<Near>& w, PolytopeMembers k) {
  return screened<decltype(k)>(w.col, w.bound, w.near,
                               [&](const ConvexPolytope& p) { return cylinder_vs_polytope(w.q, p); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CylinderRows<Near>& w, PlaneMembers) {
  for (const Plane& p : w.col.planes)
    if (reaches_plane(w.q, p, w.len_sq)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CylinderRows<Near>& w, LineMembers) {
  for (const Line& l : w.col.lines)
    if (line_range_vs_cylinder(l.origin, l.dir, w.q, -kInf, kInf)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CylinderRows<Near>& w, RayMembers) {
  for (const Ray& r : w.col.rays)
    if (line_range_vs_cylinder(r.origin, r.dir, w.q, 0.0f, kInf)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const CylinderRows<Near>& w, PointcloudMembers) {
  return pointclouds_vs_cylinder(w.col.pointclouds, w.q, w.clouds);
}

// The order in which the cylinder visits the sets.
using CylinderVisits = KindList<SphereMembers, CylinderMembers, PointMembers, CapsuleMembers, CuboidMembers,
                                SegmentMembers, PolygonMembers, PolytopeMembers, PlaneMembers, LineMembers,
                                RayMembers, PointcloudMembers>;

// The members against the cylinder (`bound` its sphere) over the rows `near` gives, the member
// spheres over `spheres` and the clouds over `clouds`.
template <class Near>
[[gnu::always_inline]] inline
bool cylinder_vs_rows(const Cylinder& q, const Sphere& bound, const Collider& col, const Near& near, RowScope spheres,
                      RowScope clouds) {
  const CylinderRows<Near> w{q, bound, col, near, spheres, clouds, length_squared(q.dir)};
  return visit_kinds<CylinderVisits>(col.mask, [&](auto kind) { return rows_vs(w, kind); });
}

// The walk of a collider whose queries walk its tree, apart, so that the walk of one without a tree
// sets up nothing of it.
[[gnu::noinline]] bool cylinder_in_tree(const Cylinder& cylinder, const Collider& col, const Sphere& bound,
                                        const NearRows* picked) {
  const QueryRows rows(col, cylinder_reach(cylinder, bound), bound, kItemSphereSlack, picked);
  const NearRows& near = rows.near();
  return cylinder_vs_rows(cylinder, bound, col, near, spheres_near(cylinder) ? near.of(kSphereRows) : kEveryRow,
                          rows.clouds());
}

}  // namespace

bool collider_vs_cylinder(const Cylinder& cylinder, const Collider& col, const NearRows* picked) {
  if (col.mask == 0) return false;
  if (!held_by_item_sphere(cylinder)) return odd_query_touches(cylinder, col);
  const Sphere bound = item_bounding_sphere(cylinder);
  if (!picked && !member_tree_walks(col.tree, col))
    return cylinder_vs_rows(cylinder, bound, col, EveryRow{}, kEveryRow, kEveryRow);
  return cylinder_in_tree(cylinder, col, bound, picked);
}

bool cylinders_vs_collider(std::uint64_t start, std::uint64_t end, const Collider& col, const CapsuleSoa& cylinders) {
  if (start < end && end > cylinders.count) lanewright::internal_fault("row range past the store");
  for (std::uint64_t i = start; i < end; ++i)
    if (collider_vs_cylinder(cylinder_row(cylinders, i), col)) return true;
  return false;
}

}  // namespace vrell
