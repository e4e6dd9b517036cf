// The scalar instance and the dispatcher of spheres_vs_linear (baseline code).
#include "column_kernels/spheres/spheres_vs_linear.h"

#include <limits>

#include "geom/minmax.h"
#include "column_kernels/sphere_columns.h"
#include "column_kernels/spheres/sphere_soa.h"
#include "varying/dispatch.h"

namespace vrell {

// Projects each centre onto the line, holds the parameter s within [tmin, tmax] and compares the
// squared distance to that point with the squared radius, returning at the first touch. The
// dispatcher fixes tmax at infinity, so it serves lines and rays.
bool spheres_vs_linear_scalar(const float* x, const float* y, const float* z, const float* r, std::size_t n,
                              const Vec3f& origin, const Vec3f& dir, float inv_len_sq, float tmin, float tmax) {
  for (std::size_t i = 0; i < n; ++i) {
    const float dx = x[i] - origin.x;
    const float dy = y[i] - origin.y;
    const float dz = z[i] - origin.z;
    const float u = ((dx * dir.x + dy * dir.y) + dz * dir.z) * inv_len_sq;
    // The lower bound comes first, so a NaN u becomes tmin; with (0, 1), u = 1.5 gives s = 1, the
    // segment's far end.
    const float s = min_ignoring_nan(max_ignoring_nan(u, tmin), tmax);
    const float ex = x[i] - (dir.x * s + origin.x);
    const float ey = y[i] - (dir.y * s + origin.y);
    const float ez = z[i] - (dir.z * s + origin.z);
    if (r[i] * r[i] >= (ex * ex + ey * ey) + ez * ez) return true;
  }
  return false;
}

bool spheres_vs_linear_dispatch(const Vec3f& origin, const Vec3f& dir, float inv_len_sq, float tmin,
                                const SphereSoa& spheres) {
  if (spheres.count == 0) return false;
  const SphereColumns c = sphere_columns(spheres);
  // Only tmin can clamp here: 0 for a ray, minus infinity for a line.
  return lanewright::dispatch(spheres_vs_linear_instances, c.x, c.y, c.z, c.r, c.n, origin, dir, inv_len_sq, tmin,
                              std::numeric_limits<float>::infinity());
}

}  // namespace vrell
