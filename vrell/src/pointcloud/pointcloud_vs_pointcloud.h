// Whether two point clouds touch: some point of one within t = (the sum of the two point radii)
// of some point of the other, each cloud's points where its inverse transform places them.
//
// One cloud, C, is searched; the other's points are carried into C's frame one by one. C is the
// cloud with more points (ties: `other`) when its tree may answer, else the other one when that
// one's tree may, else the larger cloud by testing every point. A tree may answer when
// r_max >= point_radius + t and t is not below its r_min. Tree and every-point test use the one
// contact distance t (the tree is asked with the iterated cloud's radius and adds its own), so
// the answer does not depend on the ranges.
#pragma once

#include "pointcloud/pointcloud.h"

namespace vrell {

bool pointcloud_vs_pointcloud(const Pointcloud& self, const Pointcloud& other);

}  // namespace vrell
