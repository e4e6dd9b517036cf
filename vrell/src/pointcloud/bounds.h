// The bounds of a point cloud where it is placed: its stored points carried by its pose (the
// inverse of its inverse transform), so a moved cloud's box and spheres follow it.
#pragma once

#include "pointcloud/aabb.h"
#include "pointcloud/pointcloud.h"
#include "shapes/records.h"

namespace vrell {

// The box of the placed points, NaN coordinates ignored (an axis of only NaN gives +inf, -inf);
// the stored box (points_aabb_dispatch) for a cloud without a transform; all zeros without
// points.
Aabb pointcloud_placed_aabb(const Pointcloud& cloud);

// The placed box widened by the point radius p: centre ((lo - p) + (hi + p)) * 0.5 and half
// extents ((hi + p) - (lo - p)) * 0.5 per axis, identity axes; the zero box without points.
Cuboid pointcloud_aabb(const Pointcloud& cloud);

// Centre (lo + hi) * 0.5 of the placed box, radius sqrt(dz^2 + (dy^2 + dx^2)) * 0.5 + p with
// d = hi - lo; the zero sphere without points.
Sphere pointcloud_broadphase(const Pointcloud& cloud);

// A collider's item sphere of the cloud: the placed box's middle, half its diagonal
// (sqrt((dx^2 + dy^2) + dz^2)) plus the point radius; the zero sphere without points.
Sphere item_bounding_sphere(const Pointcloud& cloud);

}  // namespace vrell
