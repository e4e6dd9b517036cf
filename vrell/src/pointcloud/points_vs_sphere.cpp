// The scalar instance and the dispatcher of points_vs_sphere (baseline code).
#include "pointcloud/points_vs_sphere.h"

#include "varying/dispatch.h"
#include "varying/fault.h"

namespace vrell {

bool points_vs_sphere_scalar(const float* x, std::size_t nx, const float* y, std::size_t ny, const float* z,
                             std::size_t nz, const Vec3f& q, float rsq) {
  // Longer y and z columns pass and their extra rows go unread; with nx = 0 the loop reads nothing
  // and the answer is false.
  if (ny < nx || nz < nx) lanewright::internal_fault("index out of range");
  for (std::size_t i = 0; i < nx; ++i) {
    const float dx = q.x - x[i];
    const float dy = q.y - y[i];
    const float dz = q.z - z[i];
    // Touching counts: with q at the origin and rsq = 25, the row (3, 4, 0) gives 25 and hits.
    if ((dx * dx + dy * dy) + dz * dz <= rsq) return true;
  }
  return false;
}

bool points_vs_sphere_dispatch(const float* x, std::size_t nx, const float* y, std::size_t ny, const float* z,
                               std::size_t nz, const Vec3f& q, float rsq) {
  return lanewright::dispatch(points_vs_sphere_instances, x, nx, y, ny, z, nz, q, rsq);
}

}  // namespace vrell
