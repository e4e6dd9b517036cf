/*
 * Compares the two scalar radii first and leaves the sphere rows to the dispatched kernel.
 */
#include "pointcloud/compare.h"

#include <cmath>

#include "column_kernels/spheres/spheres_abs_diff_eq.h"

namespace vrell {

bool pointcloud_abs_diff_eq(const Pointcloud& a, const Pointcloud& b, float t) {
  // Negated so that a NaN difference fails, as two equal infinite radii give.
  if (!(t >= std::fabs(a.point_radius - b.point_radius))) return false;
  return spheres_abs_diff_eq_dispatch(a.spheres, b.spheres, t);
}

}  // namespace vrell
