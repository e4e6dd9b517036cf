// The scalar instance of points_vs_polytope (baseline code).
#include "column_kernels/points/points_vs_polytope.h"

#include <limits>

namespace vrell {

bool points_vs_polytope_scalar(const float* x, const float* y, const float* z, std::size_t n, const Plane* planes,
                               std::size_t plane_count, float radius) {
  for (std::size_t i = 0; i < n; ++i) {
    float acc = -std::numeric_limits<float>::infinity();
    for (std::size_t k = 0; k < plane_count; ++k) {
      const Plane& p = planes[k];
      const float v = (((p.normal.x * x[i] + p.normal.y * y[i]) + p.normal.z * z[i]) - p.d) - radius;
      if (v > acc) acc = v;  // a NaN v compares false and leaves acc
    }
    if (acc <= 0.0f) return true;
  }
  return false;
}

}  // namespace vrell
