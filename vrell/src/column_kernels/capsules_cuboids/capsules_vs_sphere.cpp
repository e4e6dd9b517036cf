// The scalar members of capsules_vs_sphere and capsules_vs_spheres (baseline code).
#include "column_kernels/capsules_cuboids/capsules_vs_sphere.h"

#include "member_sets/store_columns.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"
#include "column_kernels/column_loaders_scalar.h"

namespace vrell {

namespace {

// Finds the point of a capsule's axis nearest to the sphere centre and compares its squared
// distance with the squared sum of the radii. The set walk calls this only for rows that pass the
// bounds screen, and the sphere store walk repeats the set walk for one sphere after another until
// something touches.
bool capsule_touches_sphere(const CapsuleColumns& cols, std::size_t i, const Sphere& q) {
  float v[8];
  const ColumnSpan spans[8] = {{cols.c[0] + i, 1}, {cols.c[1] + i, 1}, {cols.c[2] + i, 1}, {cols.c[3] + i, 1},
                               {cols.c[4] + i, 1}, {cols.c[5] + i, 1}, {cols.c[6] + i, 1}, {cols.c[7] + i, 1}};
  lane_load_columns8_scalar(v, spans, 0.0f);
  const float wx = q.center.x - v[0], wy = q.center.y - v[1], wz = q.center.z - v[2];
  // The stored factor in v[7] saves a division: w = (2, 0, 0), dir = (4, 0, 0) and v[7] = 0.0625
  // give t = 0.5, the middle of the axis.
  float t = ((wx * v[3] + wy * v[4]) + wz * v[5]) * v[7];
  // The negated comparison also catches a NaN, which t < 0.0f would let through.
  if (!(0.0f <= t)) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  const float ex = q.center.x - (v[3] * t + v[0]);
  const float ey = q.center.y - (v[4] * t + v[1]);
  const float ez = q.center.z - (v[5] * t + v[2]);
  const float S = v[6] + q.radius;
  return S * S >= (ex * ex + ey * ey) + ez * ez;
}

}  // namespace

bool capsules_vs_sphere_scalar(const CapsuleSet& set, const Sphere& query) {
  const std::size_t n = std::size_t(set.items.count);
  if (n == 0) return false;
  const SphereColumns bounds = bounds_columns(set.bounds, n);
  CapsuleColumns caps;  // cut on first use
  bool checked = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!bounds_screen_passes(bounds, i, query)) continue;
    // The request must cover column 7, since the exact test reads it too.
    if (!checked) caps = capsule_columns(set.items, kCapsuleColumns), checked = true;
    if (capsule_touches_sphere(caps, i, query)) return true;
  }
  return false;
}

bool capsules_vs_spheres_scalar(const SphereSoa& spheres, const CapsuleSet& set) {
  const SphereColumns s = sphere_columns(spheres);
  // With no spheres the loop is skipped and the answer is false.
  for (std::size_t i = 0; i < s.n; ++i)
    if (capsules_vs_sphere_scalar(set, Sphere{{s.x[i], s.y[i], s.z[i]}, s.r[i]})) return true;
  return false;
}

}  // namespace vrell
