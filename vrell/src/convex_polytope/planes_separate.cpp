// The scalar instances and the dispatchers of the plane-list separation families (baseline
// code).
#include "convex_polytope/planes_separate.h"

#include <cmath>

#include "geom/minmax.h"
#include "varying/dispatch.h"

namespace vrell {

bool planes_separate_point_scalar(const Plane* planes, std::size_t count, Vec3f point) {
  // A NaN compares false here, so the loop moves on to the next plane instead of reporting a
  // separation.
  for (std::size_t i = 0; i < count; ++i)
    if (dot(planes[i].normal, point) > planes[i].d) return true;
  return false;
}

// The radius is compared with dot - d as it stands, so it is a true distance only for unit
// normals. With dot 4 and d 1, radius 2 is separated (3 > 2), while radius 3 only touches and is
// not.
bool planes_separate_sphere_scalar(const Plane* planes, std::size_t count, Vec3f center, float radius) {
  for (std::size_t i = 0; i < count; ++i)
    if (dot(planes[i].normal, center) - planes[i].d > radius) return true;
  return false;
}

bool planes_separate_capsule_scalar(const Plane* planes, std::size_t count, Vec3f a, Vec3f b, float radius) {
  for (std::size_t i = 0; i < count; ++i) {
    // The nearer end, skipping a NaN side.
    const float m = min_ignoring_nan(dot(planes[i].normal, a), dot(planes[i].normal, b));
    // A projection is linear along the segment, so its least value lies at an end and one
    // comparison covers the whole capsule. Ends at 5 and 3 with d 1 and radius 1 give 3 - 1 = 2 >
    // 1, separated.
    if (m - planes[i].d > radius) return true;
  }
  return false;
}

bool planes_separate_cuboid_scalar(const Plane* planes, std::size_t count, Vec3f center, const Vec3f* axes,
                                   Vec3f half_extents) {
  for (std::size_t i = 0; i < count; ++i) {
    const Vec3f n = planes[i].normal;
    // The box's projection radius on n: its lowest point lies at dot(n, center) - e.
    const float e = (std::fabs(dot(n, axes[0])) * half_extents.x + std::fabs(dot(n, axes[1])) * half_extents.y) +
                    std::fabs(dot(n, axes[2])) * half_extents.z;
    // With the centre at 6 along n and e = 2, the lowest point is 4, so d = 3 separates and d = 4,
    // which touches, does not.
    if (dot(n, center) - e > planes[i].d) return true;
  }
  return false;
}

bool planes_separate_point_dispatch(const Plane* planes, std::size_t count, Vec3f point) {
  return lanewright::dispatch(planes_separate_point_instances, planes, count, point);
}

bool planes_separate_sphere_dispatch(const Plane* planes, std::size_t count, Vec3f center, float radius) {
  return lanewright::dispatch(planes_separate_sphere_instances, planes, count, center, radius);
}

bool planes_separate_capsule_dispatch(const Plane* planes, std::size_t count, Vec3f a, Vec3f b, float radius) {
  return lanewright::dispatch(planes_separate_capsule_instances, planes, count, a, b, radius);
}

bool planes_separate_cuboid_dispatch(const Plane* planes, std::size_t count, const Cuboid& cuboid) {
  // The cuboid is passed on as the three parts that the instances take.
  return lanewright::dispatch(planes_separate_cuboid_instances, planes, count, cuboid.center, cuboid.axes,
                              cuboid.half_extents);
}

}  // namespace vrell
