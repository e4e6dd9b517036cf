// The point cloud record: its search tree, its points as a sphere store whose r column holds
// the common point radius, the range of reaches the tree answers exactly, and an optional map
// that carries every query shape into the cloud's own frame (the points and the tree never
// move).
#pragma once

#include <optional>
#include <span>
#include <variant>

#include "geom/vec3f.h"
#include "varying/poll.h"
#include "pointcloud/capt.h"
#include "column_kernels/spheres/sphere_soa.h"

namespace vrell {

struct RadiusRange {
  float min = 0.0f;
  float max = 0.0f;
};

struct Pointcloud {
  CaptTree tree;  // over the points of `spheres`, for r_range, with r_point = point_radius
  SphereSoa spheres;  // one row per point in input order, stride 32 * ceil(n / 32)
  float point_radius = 0.0f;
  RadiusRange r_range;
  std::optional<Affine3f> inverse_transform;  // world to the points' frame; absent: identity
};

// Builds the tree over the points (in their order) for r_range (r_min, r_max) and
// point_radius, then the sphere store; fails with the tree build's error, making nothing.
// The values are taken as they are (a negative, reversed or NaN range included). Both steps
// ask the meter's poll (a stop ends the build with WorkStopped, making nothing).
std::variant<Pointcloud, CaptFailure> pointcloud_new(std::span<const Vec3f> points, float r_min, float r_max,
                                                     float point_radius, lanewright::PollMeter& meter);
inline std::variant<Pointcloud, CaptFailure> pointcloud_new(std::span<const Vec3f> points, float r_min, float r_max,
                                                            float point_radius) {
  lanewright::PollMeter never;
  return pointcloud_new(points, r_min, r_max, point_radius, never);
}

}  // namespace vrell
