// The polytope query: the collider's members against one convex polytope, behind the bounding
// sphere of its box. No set takes a whole-set kernel; member spheres are each screened by the
// box and the planes first, a chunk of them at a time by the lane kernel of that box test.
#include <algorithm>

#include "pairs/convex_pairs.h"
#include "pairs/path_pairs.h"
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
#include "column_kernels/spheres/spheres_vs_cuboid.h"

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

// The polytope (`bound` its sphere) against the members of one kind over the rows `near` gives, the
// clouds over `clouds`: an overload for each kind.
template <class Near>
struct PolytopeRows {
  const ConvexPolytope& polytope;
  const Sphere& bound;
  const Collider& col;
  const Near& near;
  RowScope clouds;
};

// A member sphere is tested against the box first, read along its axes as stored (or the world's
// for a box marked axis-aligned): within the box's reach only while they are orthonormal.
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolytopeRows<Near>& q, SphereMembers) {
  const ConvexPolytope& t = q.polytope;
  const RowScope spheres =
      q.near.every() || t.obb.axis_aligned || box_axes_orthonormal(t.obb.axes) ? q.near.of(kSphereRows) : kEveryRow;
  return q.col.spheres.count != 0 && spheres_touch(t, q.col.spheres, spheres);
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolytopeRows<Near>& q, PointMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near, [&](Vec3f p) { return polytope_contains_point(p, q.polytope); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolytopeRows<Near>& q, CapsuleMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near,
                               [&](const Capsule& c) { return capsule_vs_polytope(c, q.polytope); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolytopeRows<Near>& q, CuboidMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near,
                               [&](const Cuboid& b) { return polytope_vs_cuboid(q.polytope, b); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolytopeRows<Near>& q, CylinderMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near,
                               [&](const Cylinder& c) { return cylinder_vs_polytope(c, q.polytope); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolytopeRows<Near>& q, SegmentMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near, [&](const LineSegment& g) {
    return path_range_vs_polytope(g.start, sub(g.end, g.start), 0.0f, 1.0f, q.polytope);
  });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolytopeRows<Near>& q, PolygonMembers k) {
  const ConvexPolytope& t = q.polytope;
  return screened<decltype(k)>(q.col, q.bound, q.near, [&](const ConvexPolygon& g) {
    return polygon_vs_polytope(polygon_ref(g), t.planes.data(), t.planes.size(), t.vertices.data(), t.vertices.size(),
                               t.obb);
  });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolytopeRows<Near>& q, PolytopeMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near,
                               [&](const ConvexPolytope& p) { return polytope_vs_polytope(p, q.polytope); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolytopeRows<Near>& q, PlaneMembers) {
  const ConvexPolytope& t = q.polytope;
  for (const Plane& p : q.col.planes)
    if (plane_vs_polytope(p, t.vertices.data(), t.vertices.size(), t.obb)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolytopeRows<Near>& q, LineMembers) {
  for (const Line& l : q.col.lines)
    if (path_range_vs_polytope(l.origin, l.dir, -kInf, kInf, q.polytope)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolytopeRows<Near>& q, RayMembers) {
  for (const Ray& r : q.col.rays)
    if (path_range_vs_polytope(r.origin, r.dir, 0.0f, kInf, q.polytope)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PolytopeRows<Near>& q, PointcloudMembers) {
  return pointclouds_vs_polytope(q.col.pointclouds, q.polytope, q.clouds);
}

// The order in which the polytope visits the sets.
using PolytopeVisits = KindList<SphereMembers, PointMembers, CapsuleMembers, CuboidMembers, CylinderMembers,
                                SegmentMembers, PolygonMembers, PolytopeMembers, PlaneMembers, LineMembers,
                                RayMembers, PointcloudMembers>;

// The members against the polytope (`bound` its sphere) over the rows `near` gives, the clouds
// over `clouds`.
template <class Near>
[[gnu::always_inline]] inline
bool polytope_vs_rows(const ConvexPolytope& polytope, const Sphere& bound, const Collider& col, const Near& near,
                      RowScope clouds) {
  const PolytopeRows<Near> q{polytope, bound, col, near, clouds};
  return visit_kinds<PolytopeVisits>(col.mask, [&](auto kind) { return rows_vs(q, kind); });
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
