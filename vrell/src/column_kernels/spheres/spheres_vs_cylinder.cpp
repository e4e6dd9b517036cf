// The scalar instance of spheres_vs_cylinder (baseline code).
#include "column_kernels/spheres/spheres_vs_cylinder.h"

#include "column_kernels/cylinder_touch.h"

namespace vrell {

// Walks the rows in order and returns true at the first one cylinder_touches accepts, so the rows
// after it go unread; n = 0 gives false.
bool spheres_vs_cylinder_scalar(const float* x, const float* y, const float* z, const float* r, std::size_t n,
                                const Vec3f& p1, const Vec3f& dir, float rdv, float radius, float axis_len_sq) {
  const CylinderAxis axis{p1, dir, rdv, radius * radius, axis_len_sq};
  for (std::size_t i = 0; i < n; ++i) {
    // Radius 2 with r[i] = 1 passes 9 and 1 below.
    const float reach = radius + r[i];
    if (cylinder_touches(axis, x[i], y[i], z[i], reach * reach, r[i] * r[i])) return true;
  }
  return false;
}

}  // namespace vrell
