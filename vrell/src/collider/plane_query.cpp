// The plane query: the collider's members against the half-space dot(normal, x) <= d.
#include "collider/member_tests.h"
#include "collider/near_rows.h"
#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/odd_query.h"
#include "collider/query.h"
#include "collider/query_kernels.h"
#include "collider/query_steps.h"
#include "column_kernels/capsules_cuboids/capsule_cuboid_entries.h"
#include "column_kernels/cylinders/cylinder_entries.h"
#include "convex_polytope/plane_tests.h"

namespace vrell {

namespace {

// The half-space against the members of one kind over the rows `near` gives: an overload for each
// kind. Members whose tests reach past their rows' balls toward a plane (the polygons read their
// corners, which a state edited by hand may place anywhere, and the clouds their own frames) are
// tested whatever the tree says.
template <class Near>
struct PlaneRows {
  const Plane& plane;
  const Collider& col;
  const Near& near;
};

template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PlaneRows<Near>& q, SphereMembers) {
  return over_rows(q.near, spheres_vs_plane_instances, q.col.spheres, q.near.of(kSphereRows), q.plane.normal,
                   q.plane.d);
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PlaneRows<Near>& q, CapsuleMembers) {
  if (q.col.capsules.items.count == 0) return false;
  const CapsuleSet& set = q.near.gathered(q.col.capsules, q.near.of(kCapsuleRows));
  return set.items.count != 0 && lanewright::dispatch(capsules_vs_plane_instances, set, q.plane);
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PlaneRows<Near>& q, CuboidMembers) {
  if (q.col.cuboids.items.count == 0) return false;
  const CuboidSet& set = q.near.gathered(q.col.cuboids, q.near.of(kCuboidRows));
  return set.items.count != 0 && lanewright::dispatch(cuboids_vs_plane_instances, set, q.plane);
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PlaneRows<Near>& q, CylinderMembers) {
  if (q.col.cylinders.items.count == 0) return false;
  const CapsuleSet& set = q.near.gathered(q.col.cylinders, q.near.of(kCylinderRows));
  return set.items.count != 0 && lanewright::dispatch(cylinders_vs_plane_instances, set, q.plane);
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PlaneRows<Near>& q, SegmentMembers) {
  const std::vector<LineSegment>& items = q.col.segments.items;
  return scope_rows(items.size(), q.near.of(kSegmentRows),
                    [&](std::uint64_t i) { return segment_meets_plane(items[i], q.plane); });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PlaneRows<Near>& q, PolygonMembers) {
  for (const ConvexPolygon& g : q.col.polygons.items)
    if (plane_vs_polygon(g.vertices_3d.data(), g.vertices_3d.size(), q.plane)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PlaneRows<Near>& q, PolytopeMembers) {
  const std::vector<ConvexPolytope>& items = q.col.polytopes.items;
  return scope_rows(items.size(), q.near.of(kPolytopeRows), [&](std::uint64_t i) {
    const ConvexPolytope& p = items[i];
    return plane_vs_polytope(q.plane, p.vertices.data(), p.vertices.size(), p.obb);
  });
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PlaneRows<Near>& q, PlaneMembers) {
  for (const Plane& p : q.col.planes)
    if (plane_meets_plane(p, q.plane)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PlaneRows<Near>& q, LineMembers) {
  for (const Line& l : q.col.lines)
    if (line_meets_plane(l, q.plane)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PlaneRows<Near>& q, RayMembers) {
  for (const Ray& r : q.col.rays)
    if (ray_meets_plane(r, q.plane)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PlaneRows<Near>& q, PointcloudMembers) {
  for (const Pointcloud& cloud : q.col.pointclouds.items)
    if (pointcloud_vs_plane(cloud, q.plane)) return true;
  return false;
}
template <class Near>
[[gnu::always_inline]] inline bool rows_vs(const PlaneRows<Near>&, PointMembers) {
  return false;  // a bare point never touches a plane
}

// The order in which the half-space visits the sets.
using PlaneVisits = KindList<SphereMembers, CapsuleMembers, CuboidMembers, CylinderMembers, SegmentMembers,
                             PolygonMembers, PolytopeMembers, PlaneMembers, LineMembers, RayMembers, PointcloudMembers,
                             PointMembers>;

// The members against the half-space over the rows `near` gives.
template <class Near>
[[gnu::always_inline]] inline
bool plane_vs_rows(const Plane& plane, const Collider& col, const Near& near) {
  const PlaneRows<Near> q{plane, col, near};
  return visit_kinds<PlaneVisits>(col.mask, [&](auto kind) { return rows_vs(q, kind); });
}

// The walk of a collider whose queries walk its tree, apart, so that the walk of one without a tree
// sets up nothing of it.
[[gnu::noinline]] bool plane_in_tree(const Plane& plane, const Collider& col) {
  return plane_vs_rows(plane, col, near_half_space(col, plane));
}

}  // namespace

bool collider_vs_plane(const Plane& plane, const Collider& col) {
  if (col.mask == 0) return false;
  if (!held_by_item_sphere(plane)) return odd_query_touches(plane, col);
  if (!member_tree_walks(col.tree, col)) return plane_vs_rows(plane, col, EveryRow{});
  return plane_in_tree(plane, col);
}

}  // namespace vrell
