#include "pointcloud/compare.h"

#include <cmath>

#include "soa/sphere_columns.h"

namespace vrell {

bool pointcloud_abs_diff_eq(const Pointcloud& a, const Pointcloud& b, float t) {
  if (!(t >= std::fabs(a.point_radius - b.point_radius))) return false;
  if (a.spheres.count != b.spheres.count) return false;
  const SphereColumns ca = sphere_columns(a.spheres), cb = sphere_columns(b.spheres);
  const float* const xa[4] = {ca.x, ca.y, ca.z, ca.r};
  const float* const xb[4] = {cb.x, cb.y, cb.z, cb.r};
  for (std::size_t i = 0; i < ca.n; ++i)
    for (int c = 0; c < 4; ++c)
      if (!(t >= std::fabs(xa[c][i] - xb[c][i]))) return false;
  return true;
}

}  // namespace vrell
