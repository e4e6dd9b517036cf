// The scalar instance of spheres_vs_plane (baseline code).
#include "column_kernels/spheres/spheres_vs_plane.h"

namespace vrell {

bool spheres_vs_plane_scalar(const float* x, const float* y, const float* z, const float* r, std::size_t n,
                             const Vec3f& normal, float d) {
  for (std::size_t i = 0; i < n; ++i) {
    if (((x[i] * normal.x + y[i] * normal.y) + z[i] * normal.z) - d <= r[i]) return true;
  }
  return false;
}

}  // namespace vrell
