#include "collider/adds.h"

#include <cmath>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

#include "pointcloud/bounds.h"
#include "shape_soa/capsule_soa.h"
#include "shape_soa/cuboid_soa.h"
#include "shape_soa/rows_slack.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"
#include "soa/spheres/sphere_soa.h"

namespace vrell {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

template <class Items>
void append_list(Items& a, Items& b) {
  a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
  b.clear();
}

template <class Items>
void merge_list_set(BoundedSet<Items>& a, BoundedSet<Items>& b) {
  append_list(a.items, b.items);
  append_bounds_rows(a, b);
}

void merge_pointcloud_set(PointcloudSet& a, PointcloudSet& b) {
  append_list(a.items, b.items);
  sphere_soa_append(a.bounds, b.bounds);
  a.slack = pointcloud_rows_slack(a.items, a.bounds);
}

void merge_capsule_set(CapsuleSet& a, CapsuleSet& b) {
  for (std::uint64_t i = 0; i < b.items.count; ++i) capsule_soa_push(a.items, capsule_soa_get<CapsuleKind>(b.items, i));
  b.items.count = 0;
  append_bounds_rows(a, b);
}

void merge_cuboid_set(CuboidSet& a, CuboidSet& b) {
  for (std::uint64_t i = 0; i < b.items.count; ++i) cuboid_soa_push(a.items, cuboid_soa_get(b.items, i));
  b.items.count = 0;
  append_bounds_rows(a, b);
}

}  // namespace

void grow_bounding_sphere(Collider& collider, const Sphere& item) {
  grow_sphere(collider.bounding_sphere, collider_has_bounded_member(collider), item);
}

void collider_add_sphere(Collider& collider, const Sphere& sphere) {
  grow_bounding_sphere(collider, sphere);
  sphere_soa_push(collider.spheres, sphere);
  add_row_reach(collider.spheres_reach, sphere);
  collider.mask |= kMaskSpheres;
}

void collider_add_capsule(Collider& collider, const Capsule& capsule) {
  const Sphere item = member_bounding_sphere(capsule);
  grow_bounding_sphere(collider, item);
  push_bounds_row(collider.capsules, item);
  capsule_soa_push(collider.capsules.items, capsule);
  collider.mask |= kMaskCapsules;
}

void collider_add_cuboid(Collider& collider, const Cuboid& cuboid) {
  const Sphere item = member_bounding_sphere(cuboid);
  grow_bounding_sphere(collider, item);
  push_bounds_row(collider.cuboids, item);
  cuboid_soa_push(collider.cuboids.items, cuboid);
  collider.mask |= kMaskCuboids;
}

void collider_add_cylinder(Collider& collider, const Cylinder& cylinder) {
  const Sphere item = member_bounding_sphere(cylinder);
  grow_bounding_sphere(collider, item);
  push_bounds_row(collider.cylinders, item);
  capsule_soa_push(collider.cylinders.items, cylinder);
  collider.mask |= kMaskCylinders;
}

void collider_add_polygon(Collider& collider, ConvexPolygon polygon) {
  const Sphere item = member_bounding_sphere(polygon);
  grow_bounding_sphere(collider, item);
  push_bounds_row(collider.polygons, item);
  collider.polygons.items.push_back(std::move(polygon));
  collider.mask |= kMaskPolygons;
}

void collider_add_polytope(Collider& collider, ConvexPolytope polytope) {
  const Sphere item = member_bounding_sphere(polytope);
  grow_bounding_sphere(collider, item);
  push_bounds_row(collider.polytopes, item);
  collider.polytopes.items.push_back(std::move(polytope));
  collider.mask |= kMaskPolytopes;
}

void collider_add_segment(Collider& collider, const LineSegment& segment) {
  const Sphere item = member_bounding_sphere(segment);
  grow_bounding_sphere(collider, item);
  push_bounds_row(collider.segments, item);
  collider.segments.items.push_back(segment);
  collider.mask |= kMaskSegments;
}

void collider_add_pointcloud(Collider& collider, Pointcloud cloud) {
  const Sphere item = member_bounding_sphere(cloud);
  grow_bounding_sphere(collider, item);
  sphere_soa_push(collider.pointclouds.bounds, item);
  add_row_slack(collider.pointclouds.slack, cloud, item);
  collider.pointclouds.items.push_back(std::move(cloud));
  collider.mask |= kMaskPointclouds;
}

void collider_add_shape(Collider& collider, AnyShape shape) {
  std::visit(
      [&](auto&& record) {
        using R = std::remove_cvref_t<decltype(record)>;
        if constexpr (std::is_same_v<R, Sphere>) collider_add_sphere(collider, record);
        else if constexpr (std::is_same_v<R, Capsule>) collider_add_capsule(collider, record);
        else if constexpr (std::is_same_v<R, Cuboid>) collider_add_cuboid(collider, record);
        else if constexpr (std::is_same_v<R, Cylinder>) collider_add_cylinder(collider, record);
        else if constexpr (std::is_same_v<R, ConvexPolytope>) collider_add_polytope(collider, std::move(record));
        else if constexpr (std::is_same_v<R, ConvexPolygon>) collider_add_polygon(collider, std::move(record));
        else if constexpr (std::is_same_v<R, Line>) {
          collider.bounding_sphere.radius = kInfinity;
          collider.lines.push_back(record);
          collider.mask |= kMaskLines;
        } else if constexpr (std::is_same_v<R, Ray>) {
          collider.bounding_sphere.radius = kInfinity;
          collider.rays.push_back(record);
          collider.mask |= kMaskRays;
        } else if constexpr (std::is_same_v<R, LineSegment>) collider_add_segment(collider, record);
        else if constexpr (std::is_same_v<R, Plane>) {
          collider.bounding_sphere.radius = kInfinity;
          collider.planes.push_back(record);
          collider.mask |= kMaskPlanes;
        } else {
          static_assert(std::is_same_v<R, Pointcloud>);
          collider_add_pointcloud(collider, std::move(record));
        }
      },
      std::move(shape));
}

void collider_merge(Collider& a, Collider&& b) {
  const bool a_bounded = collider_has_bounded_member(a);
  const bool b_bounded = collider_has_bounded_member(b);
  merge_capsule_set(a.capsules, b.capsules);
  merge_cuboid_set(a.cuboids, b.cuboids);
  merge_capsule_set(a.cylinders, b.cylinders);
  merge_list_set(a.polygons, b.polygons);
  merge_list_set(a.polytopes, b.polytopes);
  merge_list_set(a.points, b.points);
  sphere_soa_append(a.spheres, b.spheres);
  add_rows_reach(a.spheres_reach, b.spheres_reach);
  merge_list_set(a.segments, b.segments);
  merge_pointcloud_set(a.pointclouds, b.pointclouds);
  append_list(a.planes, b.planes);
  append_list(a.lines, b.lines);
  append_list(a.rays, b.rays);
  a.mask |= b.mask;
  if (b.bounding_sphere.radius >= kInfinity)
    a.bounding_sphere.radius = kInfinity;
  else if (b_bounded)
    grow_sphere(a.bounding_sphere, a_bounded, b.bounding_sphere);
  b = Collider{};
}

}  // namespace vrell
