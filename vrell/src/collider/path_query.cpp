// The line and ray queries: the collider's members against origin + s dir, s in [s0, +inf),
// s0 = -inf for a line and 0 for a ray. Nothing has a finite bound, so every row is tested.
#include "pairs/path_pairs.h"
#include "collider/member_tests.h"
#include "collider/near_rows.h"
#include "collider/query_kernels.h"
#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/odd_query.h"
#include "collider/query.h"
#include "collider/query_steps.h"
#include "cuboid/pair_tests.h"
#include "cylinder/line_range_vs_cylinder.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_ref.h"
#include "segment/distance.h"
#include "column_kernels/spheres/spheres_vs_linear.h"

namespace vrell {

namespace {

// The path (a line or a ray, from s0 on) against the members of one kind over the rows `near`
// gives: an overload for each kind. The polygons, whose tests read their corners (which a state
// edited by hand may place anywhere), are tested whatever the tree says; the planes and the clouds,
// read in their own frames, too.
template <class Path, class Near>
struct PathRows {
  const Path& path;
  float s0;
  const Collider& col;
  const Near& near;
  Vec3f o, u;
};

template <class Path, class Near>
[[gnu::always_inline]] inline bool rows_vs(const PathRows<Path, Near>& q, SphereMembers) {
  const float len_sq = length_squared(q.u);
  const float inv = len_sq > kParallel ? 1.0f / len_sq : 0.0f;
  return over_rows(q.near, spheres_vs_linear_instances, q.col.spheres, q.near.of(kSphereRows), q.o, q.u, inv, q.s0,
                   kInf);
}
template <class Path, class Near>
[[gnu::always_inline]] inline bool rows_vs(const PathRows<Path, Near>& q, CapsuleMembers) {
  return scope_rows(q.col.capsules.items.count, q.near.of(kCapsuleRows), [&](std::uint64_t i) {
    const Capsule c = capsule_row(q.col.capsules.items, i);
    return c.radius * c.radius >= line_from_segment_dist_sq(q.o, q.u, q.s0, c.p1, c.dir);
  });
}
template <class Path, class Near>
[[gnu::always_inline]] inline bool rows_vs(const PathRows<Path, Near>& q, CuboidMembers) {
  return scope_rows(q.col.cuboids.items.count, q.near.of(kCuboidRows), [&](std::uint64_t i) {
    return line_range_vs_cuboid(q.o, q.u, cuboid_soa_get(q.col.cuboids.items, i), q.s0, kInf);
  });
}
template <class Path, class Near>
[[gnu::always_inline]] inline bool rows_vs(const PathRows<Path, Near>& q, CylinderMembers) {
  return scope_rows(q.col.cylinders.items.count, q.near.of(kCylinderRows), [&](std::uint64_t i) {
    return line_range_vs_cylinder(q.o, q.u, cylinder_row(q.col.cylinders.items, i), q.s0, kInf);
  });
}
template <class Path, class Near>
[[gnu::always_inline]] inline bool rows_vs(const PathRows<Path, Near>& q, PolygonMembers) {
  for (const ConvexPolygon& g : q.col.polygons.items)
    if (polygon_line_dist_sq(polygon_ref(g), q.o, q.u, q.s0, kInf) <= 0.0f) return true;
  return false;
}
template <class Path, class Near>
[[gnu::always_inline]] inline bool rows_vs(const PathRows<Path, Near>& q, PolytopeMembers) {
  return scope_rows(q.col.polytopes.items.size(), q.near.of(kPolytopeRows), [&](std::uint64_t i) {
    return path_range_vs_polytope(q.o, q.u, q.s0, kInf, q.col.polytopes.items[i]);
  });
}
template <class Path, class Near>
[[gnu::always_inline]] inline bool rows_vs(const PathRows<Path, Near>& q, PlaneMembers) {
  for (const Plane& p : q.col.planes) {
    if constexpr (std::is_same_v<Path, Line>) {
      if (line_meets_plane(q.path, p)) return true;
    } else {
      if (ray_meets_plane(q.path, p)) return true;
    }
  }
  return false;
}
template <class Path, class Near>
[[gnu::always_inline]] inline bool rows_vs(const PathRows<Path, Near>& q, PointcloudMembers) {
  for (const Pointcloud& cloud : q.col.pointclouds.items) {
    if constexpr (std::is_same_v<Path, Line>) {
      if (pointcloud_vs_line(cloud, q.path)) return true;
    } else {
      if (pointcloud_vs_ray(cloud, q.path)) return true;
    }
  }
  return false;
}
// A path never touches a bare point, a segment, a line or a ray.
template <class Path, class Near, class K>
  requires(std::is_same_v<K, PointMembers> || std::is_same_v<K, SegmentMembers> || std::is_same_v<K, LineMembers> ||
           std::is_same_v<K, RayMembers>)
[[gnu::always_inline]] inline bool rows_vs(const PathRows<Path, Near>&, K) {
  return false;
}

// The order in which the path visits the sets.
using PathVisits = KindList<SphereMembers, CapsuleMembers, CuboidMembers, CylinderMembers, PolygonMembers,
                            PolytopeMembers, PlaneMembers, PointcloudMembers, PointMembers, SegmentMembers,
                            LineMembers, RayMembers>;

// The members against the path over the rows `near` gives.
template <class Path, class Near>
[[gnu::always_inline]] inline
bool path_vs_rows(const Path& path, float s0, const Collider& col, const Near& near) {
  const PathRows<Path, Near> q{path, s0, col, near, path.origin, path.dir};
  return visit_kinds<PathVisits>(col.mask, [&](auto kind) { return rows_vs(q, kind); });
}

// The walk of a collider whose queries walk its tree, apart, so that the walk of one without a tree
// sets up nothing of it.
template <class Path>
[[gnu::noinline]] bool path_in_tree(const Path& path, float s0, const Collider& col) {
  return path_vs_rows(path, s0, col, near_path(col, path.origin, path.dir, s0));
}

template <class Path>
bool path_vs_collider(const Path& path, float s0, const Collider& col) {
  if (col.mask == 0) return false;
  if (!member_tree_walks(col.tree, col)) return path_vs_rows(path, s0, col, EveryRow{});
  return path_in_tree(path, s0, col);
}

}  // namespace

bool collider_vs_line(const Line& line, const Collider& col) {
  if (!held_by_item_sphere(line)) return odd_query_touches(line, col);
  return path_vs_collider(line, -kInf, col);
}

bool collider_vs_ray(const Ray& ray, const Collider& col) {
  if (!held_by_item_sphere(ray)) return odd_query_touches(ray, col);
  return path_vs_collider(ray, 0.0f, col);
}

}  // namespace vrell
