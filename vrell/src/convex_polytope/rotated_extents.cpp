// The scalar instance and the dispatcher of rotated_extents (baseline code).
#include "convex_polytope/rotated_extents.h"

#include "varying/dispatch.h"

namespace vrell {

RotatedExtents rotated_extents_scalar(const Vec3f* vertices, std::size_t n, const Vec3f* axes) {
  RotatedExtents out;
  for (int k = 0; k < 3; ++k) out.min[k] = __builtin_inff(), out.max[k] = -__builtin_inff();
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3f v = vertices[i];
    for (int k = 0; k < 3; ++k) {
      const float e = (v.x * axes[k].x + v.y * axes[k].y) + v.z * axes[k].z;
      if (e < out.min[k]) out.min[k] = e;  // a NaN projection changes neither extreme
      if (e > out.max[k]) out.max[k] = e;
    }
  }
  return out;
}

RotatedExtents rotated_extents_dispatch(const Vec3f* vertices, std::size_t n, const Vec3f* axes) {
  return lanewright::dispatch(rotated_extents_instances, vertices, n, axes);
}

}  // namespace vrell
