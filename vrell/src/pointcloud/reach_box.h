// The boxes that hold every point the point tests of a capsule, a cylinder and a cuboid accept
// (the kernels of pointcloud_vs_shape.cpp, in the frame of the points), so that a box screen
// (points_in_box, pointcloud/points_screen.h) may leave out the points outside one: a point
// outside the box with no coordinate of magnitude above `far` is one the test rejects. The boxes
// cover the tests' f32 arithmetic, not only their geometry (reach_box.cpp says by how much and
// why). A box is made only for a record whose values are finite and of magnitude at most
// kReachModerate, the sizes the bounds are worked out for; otherwise there is none, and the test
// reads every point.
#pragma once

#include <optional>

#include "pointcloud/aabb.h"
#include "shapes/records.h"

namespace vrell {

inline constexpr float kReachModerate = 0x1p24f;

struct ReachBox {
  Aabb box;
  float far;
};

// The capsule's test with the summed radius `radius` (point radius plus the capsule's, as the
// kernel is given it).
std::optional<ReachBox> capsule_reach_box(const Capsule& capsule, float radius);

// The cylinder's test of points of radius point_radius; none when its rdv is not the one its dir
// derives.
std::optional<ReachBox> cylinder_reach_box(const Cylinder& cylinder, float point_radius);

// The cuboid's test of points of radius point_radius; none when its axes are not orthonormal to
// within a gram excess of 2^-10 (the test's set is then not the box's neighbourhood).
std::optional<ReachBox> cuboid_reach_box(const Cuboid& cuboid, float point_radius);

}  // namespace vrell
