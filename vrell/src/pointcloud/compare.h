// Tolerance comparison of two point clouds: their point radii and every stored sphere row, row i
// against row i. The range, the pose and the tree are not compared.
#pragma once

#include "pointcloud/pointcloud.h"

namespace vrell {

// t >= |a.point_radius - b.point_radius|, the same number of rows, and t >= |a - b| for x, y, z
// and r of every row (ordered: a NaN on either side gives false).
bool pointcloud_abs_diff_eq(const Pointcloud& a, const Pointcloud& b, float t);

}  // namespace vrell
