// The segment query: the collider's members against start + s u, s in [0, 1], u = end - start,
// every bounded set behind the segment's bounding sphere.
#include "pairs/path_pairs.h"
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

// The segment (`bound` its sphere) against the members of one kind over the rows `near` gives, the
// clouds over `clouds`: an overload for each kind.
template <class Near>
struct SegmentRows {
  const LineSegment& segment;
  const Sphere& bound;
  const Collider& col;
  const Near& near;
  RowScope clouds;
  Vec3f o, u;
};

template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SegmentRows<Near>& q, SphereMembers) {
  if (!over_rows(q.near, spheres_vs_sphere_instances, q.col.spheres, q.near.of(kSphereRows), q.bound.center,
                 q.bound.radius))
    return false;
  const float len_sq = length_squared(q.u);
  const float inv = len_sq > kParallel ? 1.0f / len_sq : 0.0f;
  return over_rows(q.near, spheres_vs_linear_instances, q.col.spheres, q.near.of(kSphereRows), q.o, q.u, inv, 0.0f,
                   1.0f);
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SegmentRows<Near>& q, CapsuleMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near, [&](const Capsule& c) { return segment_vs_capsule(q.segment, c); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SegmentRows<Near>& q, CuboidMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near, [&](const Cuboid& b) { return segment_vs_cuboid(q.segment, b); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SegmentRows<Near>& q, CylinderMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near,
                               [&](const Cylinder& c) { return line_range_vs_cylinder(q.o, q.u, c, 0.0f, 1.0f); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SegmentRows<Near>& q, PolygonMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near, [&](const ConvexPolygon& g) {
    return polygon_line_dist_sq(polygon_ref(g), q.o, q.u, 0.0f, 1.0f) <= 0.0f;
  });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SegmentRows<Near>& q, PolytopeMembers k) {
  return screened<decltype(k)>(q.col, q.bound, q.near, [&](const ConvexPolytope& p) {
    return path_range_vs_polytope(q.o, q.u, 0.0f, 1.0f, p);
  });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SegmentRows<Near>& q, PlaneMembers) {
  for (const Plane& p : q.col.planes)
    if (segment_meets_plane(q.segment, p)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const SegmentRows<Near>& q, PointcloudMembers) {
  return pointclouds_vs_segment(q.col.pointclouds, q.segment, q.clouds);
}
// A segment never touches a bare point, another segment, a line or a ray.
template <class Near, class K>
  requires(std::is_same_v<K, PointMembers> || std::is_same_v<K, SegmentMembers> || std::is_same_v<K, LineMembers> ||
           std::is_same_v<K, RayMembers>)
[[gnu::always_inline]] inline bool rows_vs(const SegmentRows<Near>&, K) {
  return false;
}

// The order in which the segment visits the sets.
using SegmentVisits = KindList<SphereMembers, CapsuleMembers, CuboidMembers, CylinderMembers, PolygonMembers,
                               PolytopeMembers, PlaneMembers, PointcloudMembers, PointMembers, SegmentMembers,
                               LineMembers, RayMembers>;

// The members against the segment (`bound` its sphere) over the rows `near` gives, the clouds over
// `clouds`.
template <class Near>
[[gnu::always_inline]] inline
bool segment_vs_rows(const LineSegment& segment, const Sphere& bound, const Collider& col, const Near& near,
                     RowScope clouds) {
  const SegmentRows<Near> q{segment, bound, col, near, clouds, segment.start, sub(segment.end, segment.start)};
  return visit_kinds<SegmentVisits>(col.mask, [&](auto kind) { return rows_vs(q, kind); });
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
