// Whether a point cloud touches a sphere: some stored point within radius + point_radius of
// the sphere's centre, carried into the cloud's frame by its inverse transform. The tree
// answers when the cloud's range covers that reach; otherwise every point is tested.
#pragma once

#include "pointcloud/pointcloud.h"
#include "shapes/records.h"

namespace vrell {

bool pointcloud_vs_sphere(const Pointcloud& cloud, const Sphere& sphere);

}  // namespace vrell
