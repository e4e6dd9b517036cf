#include "collider/rebuild.h"

#include <limits>

#include "pointcloud/bounds.h"
#include "shape_soa/capsule_soa.h"
#include "shape_soa/cuboid_soa.h"
#include "shapes/bounding.h"
#include "soa/sphere_columns.h"

namespace vrell {

namespace {

template <class Items>
void fold_list(SphereFold& fold, const Items& items) {
  for (const auto& item : items) fold.add(member_bounding_sphere(item));
}

template <class Kind>
void fold_axis_rows(SphereFold& fold, const CapsuleSoa& store) {
  for (std::uint64_t i = 0; i < store.count; ++i) fold.add(member_bounding_sphere(capsule_soa_get<Kind>(store, i)));
}

}  // namespace

ShapeKindMask collider_mask_of_sets(const Collider& c) {
  ShapeKindMask mask = 0;
  if (c.capsules.items.count != 0) mask |= kMaskCapsules;
  if (c.cuboids.items.count != 0) mask |= kMaskCuboids;
  if (c.cylinders.items.count != 0) mask |= kMaskCylinders;
  if (!c.planes.empty()) mask |= kMaskPlanes;
  if (!c.polygons.items.empty()) mask |= kMaskPolygons;
  if (!c.polytopes.items.empty()) mask |= kMaskPolytopes;
  if (!c.points.items.empty()) mask |= kMaskPoints;
  if (c.spheres.count != 0) mask |= kMaskSpheres;
  if (!c.lines.empty()) mask |= kMaskLines;
  if (!c.rays.empty()) mask |= kMaskRays;
  if (!c.segments.items.empty()) mask |= kMaskSegments;
  if (!c.pointclouds.items.empty()) mask |= kMaskPointclouds;
  return mask;
}

Sphere collider_sphere_of_sets(const Collider& c) {
  if (!c.planes.empty() || !c.lines.empty() || !c.rays.empty())
    return {{0, 0, 0}, std::numeric_limits<float>::infinity()};
  SphereFold fold;
  if (c.spheres.count != 0) {
    const SphereColumns s = sphere_columns(c.spheres);
    for (std::size_t i = 0; i < s.n; ++i) fold.add({{s.x[i], s.y[i], s.z[i]}, s.r[i]});
  }
  fold_axis_rows<CapsuleKind>(fold, c.capsules.items);
  for (std::uint64_t i = 0; i < c.cuboids.items.count; ++i)
    fold.add(member_bounding_sphere(cuboid_soa_get(c.cuboids.items, i)));
  fold_axis_rows<CylinderKind>(fold, c.cylinders.items);
  fold_list(fold, c.polytopes.items);
  fold_list(fold, c.polygons.items);
  fold_list(fold, c.points.items);
  fold_list(fold, c.segments.items);
  fold_list(fold, c.pointclouds.items);
  return fold.sphere;
}

Sphere collider_sphere_of_rows(const Collider& c) {
  if (!c.planes.empty() || !c.lines.empty() || !c.rays.empty())
    return {{0, 0, 0}, std::numeric_limits<float>::infinity()};
  SphereFold fold;
  for_each_bounds_row(c, [&](Vec3f center, float radius) { fold.add({center, radius}); });
  return fold.sphere;
}

void collider_rebuild_bounds(Collider& c) {
  c.mask = collider_mask_of_sets(c);
  c.bounding_sphere = collider_sphere_of_sets(c);
  c.tree = member_tree_of(c);
}

}  // namespace vrell
