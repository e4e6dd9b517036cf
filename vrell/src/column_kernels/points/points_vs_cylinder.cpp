// The scalar instance of points_vs_cylinder (baseline code).
#include "column_kernels/points/points_vs_cylinder.h"

#include "column_kernels/cylinder_touch.h"

namespace vrell {

bool points_vs_cylinder_scalar(const float* x, const float* y, const float* z, std::size_t n, const Vec3f& p1,
                               const Vec3f& dir, float rdv, float radius, float point_radius, float axis_len_sq) {
  // The axis record takes the squared radius, not the radius.
  const CylinderAxis axis{p1, dir, rdv, radius * radius, axis_len_sq};
  const float reach = radius + point_radius;
  // This is the square of the sum, not a sum of squares: radius 2 and point radius 1 give 9, not
  // 5. The touch test needs r2 separately as well.
  const float reach2 = reach * reach;
  const float r2 = point_radius * point_radius;
  for (std::size_t i = 0; i < n; ++i)
    if (cylinder_touches(axis, x[i], y[i], z[i], reach2, r2)) return true;
  return false;
}

}  // namespace vrell
