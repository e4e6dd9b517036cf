// The scalar instance of points_vs_cuboid (baseline code).
#include "column_kernels/points/points_vs_cuboid.h"

#include <cmath>

namespace vrell {

namespace {

float slab_excess(const Vec3f& a, float h, float dx, float dy, float dz) {
  // The absolute value folds both faces of the slab into one test: with a = (1, 0, 0) and h = 2,
  // dx = -5 gives 3, while dx = 1 gives -1 and so 0.
  const float e = std::fabs((a.x * dx + a.y * dy) + a.z * dz) - h;
  return 0.0f <= e ? e : 0.0f;
}

}  // namespace

bool points_vs_cuboid_scalar(const float* x, const float* y, const float* z, std::size_t n, const Vec3f& center,
                             const Vec3f (&axes)[3], const Vec3f& half_extents, float radius_sq) {
  for (std::size_t i = 0; i < n; ++i) {
    const float dx = x[i] - center.x;
    const float dy = y[i] - center.y;
    const float dz = z[i] - center.z;
    const float e0 = slab_excess(axes[0], half_extents.x, dx, dy, dz);
    const float e1 = slab_excess(axes[1], half_extents.y, dx, dy, dz);
    const float e2 = slab_excess(axes[2], half_extents.z, dx, dy, dz);
    // With orthonormal axes the excesses are the components of the offset from the nearest box
    // point, so 3, 4 and 0 give 25. A point inside gives 0.
    if ((e0 * e0 + e1 * e1) + e2 * e2 <= radius_sq) return true;
  }
  return false;
}

}  // namespace vrell
