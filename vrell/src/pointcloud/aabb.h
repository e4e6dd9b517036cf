// An axis-aligned box: `lo` then `hi`, three f32 each. The leaf boxes of the point search tree
// and the bounding box of a point cloud's points.
#pragma once

#include "geom/vec3f.h"

namespace vrell {

struct Aabb {
  Vec3f lo;
  Vec3f hi;
};

}  // namespace vrell
