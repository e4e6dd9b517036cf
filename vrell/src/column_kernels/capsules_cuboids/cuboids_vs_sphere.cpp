// The scalar members of cuboids_vs_sphere and cuboids_vs_spheres (baseline code).
#include "column_kernels/capsules_cuboids/cuboids_vs_sphere.h"

#include <cmath>

#include "member_sets/store_columns.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"

namespace vrell {

namespace {

// Measures the squared distance from a sphere's centre to a cuboid by adding up, axis by axis, how
// far the centre lies beyond the faces. The set walk squares the radius once and calls this for
// rows that pass the bounds screen; the store walk runs that whole walk for each sphere in turn
// until one hits.
bool cuboid_touches_sphere(const CuboidColumns& b, std::size_t i, const Sphere& q, float r2) {
  const float dx = q.center.x - b.c[0][i];
  const float dy = q.center.y - b.c[1][i];
  const float dz = q.center.z - b.c[2][i];
  float D = 0.0f;
  for (int k = 0; k < 3; ++k) {
    const float p = (b.c[3 + 3 * k][i] * dx + b.c[4 + 3 * k][i] * dy) + b.c[5 + 3 * k][i] * dz;
    float e = std::fabs(p) - b.c[12 + k][i];
    // A centre between two faces must add nothing: p = -1 with half extent 3 gives e = -2, which
    // squared would wrongly add 4. With p = 5, e is 2 and the 4 belongs.
    if (!(0.0f <= e)) e = 0.0f;
    D = D + e * e;
  }
  return r2 >= D;
}

}  // namespace

bool cuboids_vs_sphere_scalar(const CuboidSet& set, const Sphere& query) {
  const std::size_t n = std::size_t(set.items.count);
  if (n == 0) return false;
  const SphereColumns bounds = bounds_columns(set.bounds, n);
  const float r2 = query.radius * query.radius;
  CuboidColumns boxes;  // cut on first use
  bool checked = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!bounds_screen_passes(bounds, i, query)) continue;
    if (!checked) boxes = cuboid_columns(set.items), checked = true;
    if (cuboid_touches_sphere(boxes, i, query, r2)) return true;
  }
  return false;
}

bool cuboids_vs_spheres_scalar(const SphereSoa& spheres, const CuboidSet& set) {
  const SphereColumns s = sphere_columns(spheres);
  // An earlier hit leaves the remaining spheres unread.
  for (std::size_t i = 0; i < s.n; ++i)
    if (cuboids_vs_sphere_scalar(set, Sphere{{s.x[i], s.y[i], s.z[i]}, s.r[i]})) return true;
  return false;
}

}  // namespace vrell
