// The scalar instance and the dispatcher of spheres_vs_spheres (baseline code).
#include "column_kernels/spheres/spheres_vs_spheres.h"

#include "column_kernels/sphere_columns.h"
#include "column_kernels/spheres/sphere_soa.h"
#include "varying/dispatch.h"

namespace vrell {

// Tests pairs row by row, each sphere of the first set against the second set, and stops at the
// first overlap, so a miss costs na * nb tests.
bool spheres_vs_spheres_scalar(const float* ax, const float* ay, const float* az, const float* ar, std::size_t na,
                               const float* bx, const float* by, const float* bz, const float* br, std::size_t nb) {
  for (std::size_t i = 0; i < na; ++i) {
    for (std::size_t j = 0; j < nb; ++j) {
      // Swapping the sets only flips the sign of the differences, which squaring removes.
      const float dx = ax[i] - bx[j];
      const float dy = ay[i] - by[j];
      const float dz = az[i] - bz[j];
      const float s = ar[i] + br[j];
      if ((dx * dx + dy * dy) + dz * dz <= s * s) return true;
    }
  }
  return false;
}

bool spheres_vs_spheres_dispatch(const SphereSoa& first, const SphereSoa& second) {
  // This also keeps the instances' rule that na is at least 1.
  if (first.count == 0 || second.count == 0) return false;
  const SphereColumns a = sphere_columns(first);
  const SphereColumns b = sphere_columns(second);
  return lanewright::dispatch(spheres_vs_spheres_instances, a.x, a.y, a.z, a.r, a.n, b.x, b.y, b.z, b.r, b.n);
}

}  // namespace vrell
