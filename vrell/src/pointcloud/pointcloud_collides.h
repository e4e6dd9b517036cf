// Whether a point cloud touches another shape of any of the eleven kinds, switched in the fixed
// kind order: spheres and point clouds through the tree when the range allows it, capsules,
// cuboids, cylinders and polytopes by the standalone tests with their tree prefilter, the other
// kinds by their point kernels. Touching counts as contact.
#pragma once

#include "shapes/any_shape.h"

namespace vrell {

bool pointcloud_collides(const Pointcloud& cloud, const AnyShapeRef& other);

}  // namespace vrell
