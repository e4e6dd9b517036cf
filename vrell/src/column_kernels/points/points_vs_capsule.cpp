// The scalar instance and the dispatcher of points_vs_capsule (baseline code).
#include "column_kernels/points/points_vs_capsule.h"

#include "varying/dispatch.h"

namespace vrell {

bool points_vs_capsule_scalar(const float* x, const float* y, const float* z, std::size_t n, const Vec3f& p1,
                              const Vec3f& dir, float rdv, float radius) {
  const float r2 = radius * radius;
  for (std::size_t i = 0; i < n; ++i) {
    const float u = (((x[i] - p1.x) * dir.x + (y[i] - p1.y) * dir.y) + (z[i] - p1.z) * dir.z) * rdv;
    // A NaN u fails the comparison and takes the 0; testing u < 0 instead would let it through.
    float s = 0.0f <= u ? u : 0.0f;
    if (1.0f < s) s = 1.0f;
    // For p1 = (0, 0, 0), dir = (4, 0, 0) and rdv = 1/16, the point (6, 1, 0) has u = 1.5 and s =
    // 1. The offset from the end (4, 0, 0) is (2, 1, 0), squared 5, so radius 2 misses and radius
    // 3 hits.
    const float dx = x[i] - (dir.x * s + p1.x);
    const float dy = y[i] - (dir.y * s + p1.y);
    const float dz = z[i] - (dir.z * s + p1.z);
    if ((dx * dx + dy * dy) + dz * dz <= r2) return true;
  }
  return false;
}

// No empty-set shortcut, as points_vs_linear_dispatch.
bool points_vs_capsule_dispatch(const float* x, const float* y, const float* z, std::size_t n, const Vec3f& p1,
                                const Vec3f& dir, float rdv, float radius) {
  return lanewright::dispatch(points_vs_capsule_instances, x, y, z, n, p1, dir, rdv, radius);
}

}  // namespace vrell
