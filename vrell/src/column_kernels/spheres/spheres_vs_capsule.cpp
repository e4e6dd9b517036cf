// The scalar instance of spheres_vs_capsule (baseline code).
#include "column_kernels/spheres/spheres_vs_capsule.h"

namespace vrell {

bool spheres_vs_capsule_scalar(const float* x, const float* y, const float* z, const float* r, std::size_t n,
                               const Vec3f& p1, const Vec3f& dir, float rdv, float radius) {
  for (std::size_t i = 0; i < n; ++i) {
    const float dx = x[i] - p1.x;
    const float dy = y[i] - p1.y;
    const float dz = z[i] - p1.z;
    const float t = ((dx * dir.x + dy * dir.y) + dz * dir.z) * rdv;
    // A NaN t fails this comparison and becomes 0, selecting p1. With p1.x = 0, dir = (2, 0, 0)
    // and rdv = 0.25, a centre at x = 3 gives t = 1.5, clamped to s = 1, so the distance is
    // measured from x = 2.
    const float t0 = t >= 0.0f ? t : 0.0f;
    const float s = t0 > 1.0f ? 1.0f : t0;
    const float ex = x[i] - (dir.x * s + p1.x);
    const float ey = y[i] - (dir.y * s + p1.y);
    const float ez = z[i] - (dir.z * s + p1.z);
    const float reach = r[i] + radius;
    if (reach * reach >= (ex * ex + ey * ey) + ez * ez) return true;
  }
  return false;
}

}  // namespace vrell
