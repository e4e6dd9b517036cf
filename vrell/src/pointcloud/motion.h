// Moving and scaling a point cloud. A motion T of the world keeps the points and the tree and
// folds T^-1 into the inverse transform (inverse_transform after T^-1; absent counts as the
// identity, and afterwards it is always present). Scaling rebuilds the tree.
#pragma once

#include <variant>

#include "geom/vec3f.h"
#include "varying/poll.h"
#include "pointcloud/pointcloud.h"

namespace vrell {

// x -> x + offset: (A, b - A offset), or (identity, -offset) without a transform.
Pointcloud pointcloud_translated(const Pointcloud& cloud, Vec3f offset);
// x -> M x about the origin: inverse_transform after (M^-1, 0).
Pointcloud pointcloud_rotated(const Pointcloud& cloud, const Mat3f& m);
// x -> R x with R the matrix of the (unnormalised) quaternion.
Pointcloud pointcloud_rotated(const Pointcloud& cloud, const Quatf& q);
// x -> M x + t: inverse_transform after (M^-1, -(M^-1 t)).
Pointcloud pointcloud_transformed(const Pointcloud& cloud, const Affine3f& a);

// Every stored row's x, y, z and r times the factor, the point radius and both ends of r_range
// too; a cloud with a transform (A, b) then has each scaled point y mapped to A^-1 y - A^-1 b (its
// pose, applied after the scaling) and loses the transform; the tree is built again. Fails as the
// tree build does (NonFinite for a coordinate the factor makes NaN or infinite). The rows and the
// build ask the meter's poll (a stop ends it with WorkStopped; `cloud` is only read).
std::variant<Pointcloud, CaptFailure> pointcloud_scaled(const Pointcloud& cloud, float factor,
                                                        lanewright::PollMeter& meter);
inline std::variant<Pointcloud, CaptFailure> pointcloud_scaled(const Pointcloud& cloud, float factor) {
  lanewright::PollMeter never;
  return pointcloud_scaled(cloud, factor, never);
}

}  // namespace vrell
