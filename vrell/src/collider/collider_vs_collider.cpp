// Collider against collider: cheap rejects, one store-against-store operation for two
// single-kind colliders of column-store kinds, else every member of other against self.
#include <algorithm>
#include <cmath>

#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/pointclouds.h"
#include "collider/query.h"
#include "collider/query_steps.h"
#include "soa/capsules_cuboids/capsule_cuboid_entries.h"
#include "soa/cylinders/cylinder_entries.h"
#include "collider/query_kernels.h"
#include "cylinder/cylinder_vs_cylinder.h"
#include "pointcloud/bounds.h"
#include "shape_soa/rows_slack.h"
#include "soa/spheres/spheres_vs_spheres.h"

namespace vrell {

namespace {

constexpr ShapeKindMask kColumnKinds = kMaskSpheres | kMaskCapsules | kMaskCuboids | kMaskCylinders;
constexpr ShapeKindMask kUnboundedKinds = kMaskPlanes | kMaskLines | kMaskRays;

bool multi_kind(ShapeKindMask m) { return (m & (m - 1)) != 0; }

// A zero-length axis among self's cylinders sends each of them, from the first, to the
// one-against-store decider; otherwise the store pair filter, then every pair exactly.
bool cylinder_pair(const CapsuleSet& a, const CapsuleSet& b) {
  const std::uint64_t n = a.items.count;
  if (n == 0 || b.items.count == 0) return false;
  for (std::uint64_t i = 0; i < n; ++i) {
    const Cylinder c = cylinder_row(a.items, i);
    if (length_squared(c.dir) <= kParallel) {
      for (std::uint64_t k = 0; k < n; ++k)
        if (cylinders_vs_cylinder_collide(cylinder_row(a.items, k), b)) return true;
      return false;
    }
  }
  if (!lanewright::dispatch(cylinders_vs_cylinders_instances, a.items, b)) return false;
  for (std::uint64_t i = 0; i < n; ++i)
    for (std::uint64_t j = 0; j < b.items.count; ++j)
      if (cylinder_vs_cylinder_bounded(cylinder_row(a.items, i), cylinder_row(b.items, j))) return true;
  return false;
}

bool pairwise(const Collider& self, const Collider& other) {
  const ShapeKindMask a = self.mask, b = other.mask;
  if (a == kMaskSpheres) {
    if (b == kMaskSpheres) return spheres_vs_spheres_dispatch(self.spheres, other.spheres);
    if (b == kMaskCapsules) return capsules_vs_spheres_dispatch(self.spheres, other.capsules);
    if (b == kMaskCuboids) return cuboids_vs_spheres_dispatch(self.spheres, other.cuboids);
    return cylinders_vs_spheres_dispatch(self.spheres, other.cylinders);
  }
  if (a == kMaskCapsules) {
    if (b == kMaskSpheres) return capsules_vs_spheres_dispatch(other.spheres, self.capsules);
    if (b == kMaskCapsules) {
      if (self.capsules.items.count == 0 || other.capsules.items.count == 0) return false;
      return lanewright::dispatch(capsules_vs_capsules_instances, self.capsules.items, other.capsules);
    }
    if (b == kMaskCuboids) return cuboids_vs_capsules_dispatch(self.capsules, other.cuboids);
    return cylinders_vs_capsules_collide(self.capsules, other.cylinders);
  }
  if (a == kMaskCuboids) {
    if (b == kMaskSpheres) return cuboids_vs_spheres_dispatch(other.spheres, self.cuboids);
    if (b == kMaskCapsules) return cuboids_vs_capsules_dispatch(other.capsules, self.cuboids);
    if (b == kMaskCuboids) {
      for (std::uint64_t j = 0; j < other.cuboids.items.count; ++j)
        if (cuboids_vs_cuboid_collide(cuboid_soa_get(other.cuboids.items, j), self.cuboids)) return true;
      return false;
    }
    return cuboids_vs_cylinders_collide(other.cylinders, self.cuboids);
  }
  if (b == kMaskSpheres) return cylinders_vs_spheres_dispatch(other.spheres, self.cylinders);
  if (b == kMaskCapsules) return cylinders_vs_capsules_collide(other.capsules, self.cylinders);
  if (b == kMaskCuboids) return cuboids_vs_cylinders_collide(self.cylinders, other.cuboids);
  return cylinder_pair(self.cylinders, other.cylinders);
}

bool members_vs(const Collider& self, const Collider& other) {
  const ShapeKindMask m = other.mask;
  if (m & kMaskSpheres) {
    if (spheres_vs_spheres_dispatch(self.spheres, other.spheres)) return true;
    if (other.spheres.count != 0) {
      const SphereColumns c = sphere_columns(other.spheres);
      for (std::uint64_t j = 0; j < c.n; ++j)
        if (collider_vs_sphere(sphere_row(c, j), self)) return true;
    }
  }
  if (m & kMaskPoints)
    for (const Vec3f& p : other.points.items)
      if (collider_vs_point(p, self)) return true;
  if (m & kMaskCapsules)
    for (std::uint64_t j = 0; j < other.capsules.items.count; ++j)
      if (collider_vs_capsule(capsule_row(other.capsules.items, j), self)) return true;
  if (m & kMaskCuboids)
    for (std::uint64_t j = 0; j < other.cuboids.items.count; ++j)
      if (collider_vs_cuboid(cuboid_soa_get(other.cuboids.items, j), self)) return true;
  if ((m & kMaskCylinders) && cylinders_vs_collider(0, other.cylinders.items.count, self, other.cylinders.items))
    return true;
  if (m & kMaskSegments)
    for (const LineSegment& g : other.segments.items)
      if (collider_vs_segment(g, self)) return true;
  if (m & kMaskPolygons)
    for (const ConvexPolygon& g : other.polygons.items)
      if (collider_vs_polygon(g, self)) return true;
  if (m & kMaskPolytopes)
    for (const ConvexPolytope& p : other.polytopes.items)
      if (collider_vs_polytope(p, self)) return true;
  if (m & kMaskPlanes)
    for (const Plane& p : other.planes)
      if (collider_vs_plane(p, self)) return true;
  if (m & kMaskLines)
    for (const Line& l : other.lines)
      if (collider_vs_line(l, self)) return true;
  if (m & kMaskRays)
    for (const Ray& r : other.rays)
      if (collider_vs_ray(r, self)) return true;
  if (m & kMaskPointclouds) {
    const std::vector<Pointcloud>& clouds = other.pointclouds.items;
    const SphereColumns rows = sphere_columns(other.pointclouds.bounds);
    for (std::size_t i = 0; i < clouds.size(); ++i)
      if (collider_vs_pointcloud(clouds[i], sphere_row(rows, i), self)) return true;
  }
  return false;
}

// How far the tests of the collider's point clouds can reach past their rows toward members
// inside `other` (the other collider's sphere, whose members may reach past their own rows by
// kItemSphereSlack): the largest sum of the two slacks over the cloud rows, 0 without clouds.
float clouds_slack_of_rows(const Collider& col, const Sphere& other) {
  const std::vector<Pointcloud>& clouds = col.pointclouds.items;
  const SphereColumns rows = sphere_columns(col.pointclouds.bounds);
  float most = 0.0f;
  for (std::size_t i = 0; i < clouds.size(); ++i) {
    const Sphere row = sphere_row(rows, i);
    const float s = bound_slack(pointcloud_row_slack(clouds[i]), row, other) + bound_slack(kItemSphereSlack, other, row);
    if (std::isnan(s)) return s;  // fails the screens
    most = std::max(most, s);
  }
  return most;
}

// Whether every screen of the two colliders passes more for a larger growth of their spheres: no
// radius below 0 in either, their spheres' included.
bool screens_monotonic(const Collider& a, const Collider& b) {
  return a.bounding_sphere.radius >= 0.0f && b.bounding_sphere.radius >= 0.0f && collider_radii_nonnegative(a) &&
         collider_radii_nonnegative(b);
}

// The slack that `col`'s sphere is grown by toward `other`, `other_col`'s sphere: the largest sum
// above, or, where the set's slack (RowsSlack) bounds every row's sum (no row left out, `other`
// finite) and the screens are monotonic, the bound from its maxima (most_slack), which the screens
// pass wherever they pass the largest sum.
float clouds_slack(const Collider& col, const Sphere& other, const Collider& other_col) {
  if (!(col.mask & kMaskPointclouds)) return 0.0f;
  const RowsSlack& slack = col.pointclouds.slack;
  const bool finite = std::isfinite(other.radius) && !std::isnan(other.center.x) && !std::isnan(other.center.y) &&
                      !std::isnan(other.center.z);
  if (slack.complete && finite && screens_monotonic(col, other_col))
    return most_slack(slack.most, slack.reach, other, kItemSphereSlack);
  return clouds_slack_of_rows(col, other);
}

}  // namespace

bool collider_bounds_touch_sphere(const Collider& col, const Sphere& s) {
  const ShapeKindMask m = col.mask;
  if (m == 0) return false;
  if (m & kUnboundedKinds) return true;
  return ((m & kMaskSpheres) && spheres_vs_sphere_dispatch(col.spheres, s)) ||
         ((m & kMaskCapsules) && spheres_vs_sphere_dispatch(col.capsules.bounds, s)) ||
         ((m & kMaskCuboids) && spheres_vs_sphere_dispatch(col.cuboids.bounds, s)) ||
         ((m & kMaskCylinders) && spheres_vs_sphere_dispatch(col.cylinders.bounds, s)) ||
         ((m & kMaskPolygons) && spheres_vs_sphere_dispatch(col.polygons.bounds, s)) ||
         ((m & kMaskPolytopes) && spheres_vs_sphere_dispatch(col.polytopes.bounds, s)) ||
         ((m & kMaskPoints) && spheres_vs_sphere_dispatch(col.points.bounds, s)) ||
         ((m & kMaskSegments) && spheres_vs_sphere_dispatch(col.segments.bounds, s)) ||
         ((m & kMaskPointclouds) && pointcloud_rows_touch(col.pointclouds, s, kItemSphereSlack));
}

bool collider_vs_collider(const Collider& self, const Collider& other) {
  if (self.mask == 0 || other.mask == 0) return false;
  // Each sphere grown by how far its own clouds can reach past it toward the other's.
  const Sphere a = grown(self.bounding_sphere, clouds_slack(self, other.bounding_sphere, other));
  const Sphere b = grown(other.bounding_sphere, clouds_slack(other, self.bounding_sphere, self));
  const Vec3f d = sub(a.center, b.center);
  const float s = a.radius + b.radius;
  if (!(s * s >= length_squared(d))) return false;
  if (multi_kind(self.mask) || multi_kind(other.mask)) {
    if (!collider_bounds_touch_sphere(other, a) && !collider_bounds_touch_sphere(self, b)) return false;
    return members_vs(self, other);
  }
  if (((self.mask | other.mask) & ~kColumnKinds) != 0) return members_vs(self, other);
  return pairwise(self, other);
}

}  // namespace vrell
