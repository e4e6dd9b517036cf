// The collider record: twelve member sets in a fixed order, each bounded one with the reach of its
// rows, the bounding sphere of all bounded members, and the mask of the member kinds present.
#pragma once

#include <cstdint>
#include <vector>

#include "collider/member_tree.h"
#include "shape_soa/bounded_set.h"
#include "shapes/records.h"
#include "soa/spheres/sphere_soa.h"

namespace vrell {

// One bit per member set, in the member order.
using ShapeKindMask = std::uint16_t;
inline constexpr ShapeKindMask kMaskCapsules = 0x001;
inline constexpr ShapeKindMask kMaskCuboids = 0x002;
inline constexpr ShapeKindMask kMaskCylinders = 0x004;
inline constexpr ShapeKindMask kMaskPlanes = 0x008;
inline constexpr ShapeKindMask kMaskPolygons = 0x010;
inline constexpr ShapeKindMask kMaskPolytopes = 0x020;
inline constexpr ShapeKindMask kMaskPoints = 0x040;
inline constexpr ShapeKindMask kMaskSpheres = 0x080;
inline constexpr ShapeKindMask kMaskLines = 0x100;
inline constexpr ShapeKindMask kMaskRays = 0x200;
inline constexpr ShapeKindMask kMaskSegments = 0x400;
inline constexpr ShapeKindMask kMaskPointclouds = 0x800;

struct Collider {
  CapsuleSet capsules;
  CuboidSet cuboids;
  CapsuleSet cylinders;
  std::vector<Plane> planes;
  PolygonSet polygons;
  PolytopeSet polytopes;
  PointListSet points;
  SphereSoa spheres;  // a sphere is its own bound
  RowsReach spheres_reach;  // the reach of the sphere rows, as each set keeps its own
  std::vector<Line> lines;
  std::vector<Ray> rays;
  SegmentSet segments;
  PointcloudSet pointclouds;
  // Encloses the bounds row of every bounded member; radius +infinity once the collider holds
  // a plane, a line or a ray, or a member whose row is not finite (a point cloud whose pose is not
  // rigid among them). Its value means nothing while the collider has no bounded member
  // (collider_has_bounded_member).
  Sphere bounding_sphere{{0, 0, 0}, 0.0f};
  ShapeKindMask mask = 0;
  // The boxes over the bounds rows that the queries walk instead of every row, while it covers
  // them (member_tree_covers); every writer of rows keeps it so.
  MemberTree tree;
};

// Each bounded set's bounds rows (the member spheres themselves for kSphereRows) with its RowSet
// (collider/member_tree.h), in that order, to `visit(set, rows)`: the one list of the nine that
// every walk over them reads.
template <class Visit>
void for_each_bounds_table(const Collider& c, Visit&& visit) {
  visit(kSphereRows, c.spheres);
  visit(kCapsuleRows, c.capsules.bounds);
  visit(kCuboidRows, c.cuboids.bounds);
  visit(kCylinderRows, c.cylinders.bounds);
  visit(kPolytopeRows, c.polytopes.bounds);
  visit(kPolygonRows, c.polygons.bounds);
  visit(kPointRows, c.points.bounds);
  visit(kSegmentRows, c.segments.bounds);
  visit(kCloudRows, c.pointclouds.bounds);
}

// Some member set with bounds (or the spheres) has a row.
inline bool collider_has_bounded_member(const Collider& c) {
  bool any = false;
  for_each_bounds_table(c, [&](int, const SphereSoa& t) { any = any || t.count != 0; });
  return any;
}

// Whether no bounds row of any set has a radius below 0 (RowsReach, shape_soa/rows_slack.h). The
// nine flags are and-ed together, not asked one by one: almost always all are set, and reading
// them all costs less than a branch for each.
inline bool collider_radii_nonnegative(const Collider& c) {
  return (c.spheres_reach.radii_nonnegative & c.capsules.reach.radii_nonnegative &
          c.cuboids.reach.radii_nonnegative & c.cylinders.reach.radii_nonnegative &
          c.polytopes.reach.radii_nonnegative & c.polygons.reach.radii_nonnegative &
          c.points.reach.radii_nonnegative & c.segments.reach.radii_nonnegative &
          c.pointclouds.slack.reach.radii_nonnegative) != 0;
}

// Every bounds row as (centre, radius), the tables of for_each_bounds_table in turn, each in row
// order.
template <class Visit>
void for_each_bounds_row(const Collider& c, Visit&& visit) {
  for_each_bounds_table(c, [&](int, const SphereSoa& t) {
    const std::vector<float>& b = t.buffer;
    for (std::uint64_t i = 0; i < t.count; ++i)
      visit(Vec3f{b[i], b[t.stride + i], b[2 * t.stride + i]}, b[3 * t.stride + i]);
  });
}

}  // namespace vrell
