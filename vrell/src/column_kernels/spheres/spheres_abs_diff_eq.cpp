// The scalar instance and the dispatcher of spheres_abs_diff_eq (baseline code).
#include "column_kernels/spheres/spheres_abs_diff_eq.h"

#include <cmath>

#include "column_kernels/sphere_columns.h"
#include "column_kernels/spheres/sphere_soa.h"
#include "varying/dispatch.h"

namespace vrell {

bool spheres_abs_diff_eq_scalar(const float* ax, const float* bx, const float* ay, const float* by, const float* az,
                                const float* bz, const float* ar, const float* br, std::size_t n,
                                float max_abs_diff) {
  for (std::size_t i = 0; i < n; ++i) {
    // The negated <= makes a NaN difference unequal, where a plain > would let it pass. Equal
    // infinities also fail, because their difference is NaN.
    if (!(std::fabs(ax[i] - bx[i]) <= max_abs_diff)) return false;
    if (!(std::fabs(ay[i] - by[i]) <= max_abs_diff)) return false;
    if (!(std::fabs(az[i] - bz[i]) <= max_abs_diff)) return false;
    if (!(std::fabs(ar[i] - br[i]) <= max_abs_diff)) return false;
  }
  // With n = 0 no row is compared, so the answer is true even for a NaN tolerance.
  return true;
}

bool spheres_abs_diff_eq_dispatch(const SphereSoa& first, const SphereSoa& second, float max_abs_diff) {
  // Only a.n is passed on for both sets, so without equal counts the instance could read past the
  // second set's rows.
  if (first.count != second.count) return false;
  const SphereColumns a = sphere_columns(first);
  const SphereColumns b = sphere_columns(second);
  return lanewright::dispatch(spheres_abs_diff_eq_instances, a.x, b.x, a.y, b.y, a.z, b.z, a.r, b.r, a.n, max_abs_diff);
}

}  // namespace vrell
