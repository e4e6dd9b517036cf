// The sphere query: the collider's members against one sphere.
#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/pointclouds.h"
#include "collider/odd_query.h"
#include "collider/query.h"
#include "collider/query_kernels.h"
#include "collider/member_tests.h"
#include "collider/near_rows.h"
#include "collider/query_steps.h"
#include "collides/convex_pairs.h"
#include "soa/capsules_cuboids/capsule_cuboid_entries.h"
#include "soa/cylinders/cylinder_entries.h"
#include "geom/minmax.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_ref.h"

namespace vrell {

namespace {

bool segment_touches_sphere(const LineSegment& g, Vec3f c, float r) {
  const Vec3f u = sub(g.end, g.start);
  const float len_sq = length_squared(u);
  const float inv = len_sq > kParallel ? 1.0f / len_sq : 0.0f;
  const float t = min_ignoring_nan(1.0f, max_ignoring_nan(0.0f, dot(sub(c, g.start), u) * inv));
  return r * r >= length_squared(sub(add(g.start, scale(u, t)), c));
}

// o + u s with s = dot(c - o, u) * inv, lower-bounded by `lower` for a ray.
template <bool kRay>
bool path_touches_sphere(Vec3f o, Vec3f u, Vec3f c, float r) {
  const float len_sq = length_squared(u);
  const float inv = len_sq > kParallel ? 1.0f / len_sq : 0.0f;
  float s = dot(sub(c, o), u) * inv;
  if constexpr (kRay) s = s != s ? s : (s < 0.0f ? 0.0f : s);
  return r * r >= length_squared(sub(add(o, scale(u, s)), c));
}

// The members against the sphere over the rows `near` gives, the clouds over `clouds`.
template <class Near>
[[gnu::always_inline]] inline
bool sphere_vs_rows(const Sphere& sphere, const Collider& col, const Near& near, RowScope clouds) {
  const ShapeKindMask m = col.mask;
  const Vec3f c = sphere.center;
  const float r = sphere.radius;
  if ((m & kMaskSpheres) &&
      over_rows(near, spheres_vs_sphere_instances, col.spheres, near.of(kSphereRows), c, r))
    return true;
  if ((m & kMaskPoints) && over_rows(near, spheres_vs_sphere_instances, col.points.bounds, near.of(kPointRows), c, r))
    return true;
  if ((m & kMaskCapsules) && capsules_vs_sphere_collide(sphere, col.capsules, near.of(kCapsuleRows))) return true;
  if (m & kMaskCuboids) {
    const CuboidSet& set = col.cuboids;
    const RowScope scope = near.of(kCuboidRows);
    switch (density_path(set.items.count, set.bounds, sphere, scope)) {
      case SetPath::dense:
        if (lanewright::dispatch(cuboids_vs_sphere_instances, set, sphere)) return true;
        break;
      case SetPath::sparse:
        if (sparse(
                set.items.count, set.bounds, sphere,
                [&](std::uint64_t i) { return r * r >= box_excess(cuboid_soa_get(set.items, i), c); }, scope))
          return true;
        break;
      case SetPath::skip: break;
    }
  }
  if (m & kMaskCylinders) {
    const CapsuleSet& set = col.cylinders;
    const RowScope scope = near.of(kCylinderRows);
    switch (density_path(set.items.count, set.bounds, sphere, scope)) {
      case SetPath::dense:
        if (lanewright::dispatch(cylinders_vs_sphere_instances, set, sphere)) return true;
        break;
      case SetPath::sparse:
        if (sparse(
                set.items.count, set.bounds, sphere,
                [&](std::uint64_t i) { return cylinder_touches_sphere(cylinder_row(set.items, i), c, r); }, scope))
          return true;
        break;
      case SetPath::skip: break;
    }
  }
  if ((m & kMaskSegments) &&
      prefiltered(
          col.segments.items.size(), col.segments.bounds, sphere,
          [&](std::uint64_t i) { return segment_touches_sphere(col.segments.items[i], c, r); }, near.of(kSegmentRows)))
    return true;
  if ((m & kMaskPolygons) && prefiltered(
                                 col.polygons.items.size(), col.polygons.bounds, sphere,
                                 [&](std::uint64_t i) {
                                   return sphere_touches_polygon(polygon_ref(col.polygons.items[i]), c, r);
                                 },
                                 near.of(kPolygonRows)))
    return true;
  if ((m & kMaskPolytopes) &&
      prefiltered(
          col.polytopes.items.size(), col.polytopes.bounds, sphere,
          [&](std::uint64_t i) { return polytope_vs_sphere(col.polytopes.items[i], sphere); }, near.of(kPolytopeRows)))
    return true;
  if (m & kMaskPlanes)
    for (const Plane& p : col.planes)
      if (r >= dot(p.normal, c) - p.d) return true;
  if (m & kMaskLines)
    for (const Line& l : col.lines)
      if (path_touches_sphere<false>(l.origin, l.dir, c, r)) return true;
  if (m & kMaskRays)
    for (const Ray& ray : col.rays)
      if (path_touches_sphere<true>(ray.origin, ray.dir, c, r)) return true;
  if ((m & kMaskPointclouds) && pointclouds_vs_sphere(col.pointclouds, sphere, clouds)) return true;
  return false;
}

// The walk of a collider whose tree serves the query, apart, so that the walk of one without a tree
// sets up nothing of it.
[[gnu::noinline]] bool sphere_in_tree(const Sphere& sphere, const Collider& col, const NearRows* picked) {
  const QueryRows rows(col, sphere, sphere, BoundSlack{}, picked);
  return sphere_vs_rows(sphere, col, rows.near(), rows.clouds());
}

}  // namespace

bool collider_vs_sphere(const Sphere& sphere, const Collider& col, const NearRows* picked) {
  if (col.mask == 0) return false;
  if (!held_by_item_sphere(sphere)) return odd_query_touches(sphere, col);
  if (!picked && !member_tree_walks(col.tree, col)) return sphere_vs_rows(sphere, col, EveryRow{}, kEveryRow);
  return sphere_in_tree(sphere, col, picked);
}

}  // namespace vrell
