// The scalar instance of spheres_vs_cuboid (baseline code).
#include "column_kernels/spheres/spheres_vs_cuboid.h"

#include <cmath>

namespace vrell {

namespace {

// How far the centre lies beyond the slab of one axis: |p| - h when that is >= 0, else 0.
float slab_excess(const Vec3f& axis, float h, float dx, float dy, float dz) {
  const float e = std::fabs((axis.x * dx + axis.y * dy) + axis.z * dz) - h;
  return e >= 0.0f ? e : 0.0f;
}

}  // namespace

bool spheres_vs_cuboid_scalar(const float* x, const float* y, const float* z, const float* r, std::size_t n,
                              const Vec3f& center, const Vec3f (&axes)[3], const Vec3f& half_extents) {
  for (std::size_t i = 0; i < n; ++i) {
    const float dx = x[i] - center.x;
    const float dy = y[i] - center.y;
    const float dz = z[i] - center.z;
    const float e0 = slab_excess(axes[0], half_extents.x, dx, dy, dz);
    const float e1 = slab_excess(axes[1], half_extents.y, dx, dy, dz);
    const float e2 = slab_excess(axes[2], half_extents.z, dx, dy, dz);
    if (r[i] * r[i] >= (e0 * e0 + e1 * e1) + e2 * e2) return true;
  }
  return false;
}

}  // namespace vrell
