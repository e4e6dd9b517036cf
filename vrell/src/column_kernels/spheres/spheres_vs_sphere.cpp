// The scalar instance and the dispatcher of spheres_vs_sphere (baseline code).
#include "column_kernels/spheres/spheres_vs_sphere.h"

#include "shapes/records.h"
#include "column_kernels/sphere_columns.h"
#include "column_kernels/spheres/sphere_soa.h"
#include "varying/dispatch.h"

namespace vrell {

// Compares the squared distance with the squared radius sum, so no square root is needed, and
// leaves at the first overlap; the dispatcher splits a Sphere into the centre and radius that an
// instance takes.
bool spheres_vs_sphere_scalar(const float* x, const float* y, const float* z, const float* r, std::size_t n,
                              const Vec3f& center, float radius) {
  for (std::size_t i = 0; i < n; ++i) {
    const float dx = center.x - x[i];
    const float dy = center.y - y[i];
    const float dz = center.z - z[i];
    const float s = r[i] + radius;
    // Offsets 3, 4, 0 with radii 2 and 3 give 25 <= 25, a touch that counts.
    if ((dx * dx + dy * dy) + dz * dz <= s * s) return true;
  }
  return false;
}

bool spheres_vs_sphere_dispatch(const SphereSoa& spheres, const Sphere& query) {
  if (spheres.count == 0) return false;
  const SphereColumns c = sphere_columns(spheres);
  return lanewright::dispatch(spheres_vs_sphere_instances, c.x, c.y, c.z, c.r, c.n, query.center, query.radius);
}

}  // namespace vrell
