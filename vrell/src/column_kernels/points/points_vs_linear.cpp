// The scalar instance and the dispatcher of points_vs_linear (baseline code).
#include "column_kernels/points/points_vs_linear.h"

#include "geom/minmax.h"
#include "varying/dispatch.h"

namespace vrell {

bool points_vs_linear_scalar(const float* x, const float* y, const float* z, std::size_t n, const Vec3f& origin,
                             const Vec3f& dir, float inv_len_sq, float radius, float tmin, float tmax) {
  const float r2 = radius * radius;
  for (std::size_t i = 0; i < n; ++i) {
    const float u = (((x[i] - origin.x) * dir.x + (y[i] - origin.y) * dir.y) + (z[i] - origin.z) * dir.z) * inv_len_sq;
    const float s = min_ignoring_nan(max_ignoring_nan(u, tmin), tmax);
    const float dx = x[i] - (dir.x * s + origin.x);
    const float dy = y[i] - (dir.y * s + origin.y);
    const float dz = z[i] - (dir.z * s + origin.z);
    if ((dx * dx + dy * dy) + dz * dz <= r2) return true;
  }
  return false;
}

// No empty-set shortcut: an empty set still passes the level switch (and the calibration on
// first use), and the instance answers false.
bool points_vs_linear_dispatch(const float* x, const float* y, const float* z, std::size_t n, const Vec3f& origin,
                               const Vec3f& dir, float inv_len_sq, float radius, float tmin, float tmax) {
  return lanewright::dispatch(points_vs_linear_instances, x, y, z, n, origin, dir, inv_len_sq, radius, tmin, tmax);
}

}  // namespace vrell
