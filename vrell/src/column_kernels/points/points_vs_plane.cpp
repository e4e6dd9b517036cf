// The scalar instance of points_vs_plane (baseline code).
#include "column_kernels/points/points_vs_plane.h"

namespace vrell {

bool points_vs_plane_scalar(const float* x, const float* y, const float* z, std::size_t n, const Vec3f& normal,
                            float threshold) {
  for (std::size_t i = 0; i < n; ++i)
    if ((x[i] * normal.x + y[i] * normal.y) + z[i] * normal.z <= threshold) return true;
  return false;
}

}  // namespace vrell
