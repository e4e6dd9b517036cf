// The scalar members of cylinders_vs_sphere and cylinders_vs_spheres (baseline code).
#include "column_kernels/cylinders/cylinders_vs_sphere.h"

#include "geom/minmax.h"
#include "member_sets/store_columns.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"
#include "column_kernels/column_loaders_scalar.h"

namespace vrell {

namespace {

bool cylinder_touches_sphere(const CapsuleColumns& cols, std::size_t i, const Sphere& q) {
  float v[8];
  const ColumnSpan spans[8] = {{cols.c[0] + i, 1}, {cols.c[1] + i, 1}, {cols.c[2] + i, 1}, {cols.c[3] + i, 1},
                               {cols.c[4] + i, 1}, {cols.c[5] + i, 1}, {cols.c[6] + i, 1}, {cols.c[7] + i, 1}};
  lane_load_columns8_scalar(v, spans, 0.0f);
  const Vec3f d{v[3], v[4], v[5]};
  const Vec3f w = sub(q.center, {v[0], v[1], v[2]});
  const float s = dot(w, d) * v[7];
  const Vec3f p = sub(w, scale(d, s));
  const float q2 = dot(p, p), dd = dot(d, d);
  const float R = v[6], R2 = R * R, r2 = q.radius * q.radius;
  // Between the caps only the distance from the axis counts, so the radii are summed before
  // squaring. A NaN s fails this test and makes x2 and W NaN, so the comparisons below fail as
  // well.
  if (0.0f <= s && s <= 1.0f) return (q.radius + R) * (q.radius + R) >= q2;
  const float beyond = s - clamp01_nan_zero(s);
  const float x2 = (beyond * beyond) * dd;
  // Here the centre projects onto the cap disc, so the nearest point is on the cap's face and the
  // axial gap alone decides.
  if (q2 <= R2 && x2 <= r2) return true;
  const float W = ((R2 + q2) + x2) - r2;
  // With R = 1, q2 = 4, x2 = 0.25 and r = 1.5, W = 3 and 9 <= 16 is a hit; r = 1 gives W = 4.25
  // and 18.06 > 16, a miss. W <= 0 needs its own test because squaring loses the sign: r = 4 gives
  // W = -10.75, whose square exceeds 16 although the sphere touches.
  return W <= 0.0f || W * W <= (R2 * q2) * 4.0f;
}

}  // namespace

bool cylinders_vs_sphere_scalar(const CapsuleSet& set, const Sphere& query) {
  const std::size_t n = std::size_t(set.items.count);
  if (n == 0) return false;
  const SphereColumns bounds = bounds_columns(set.bounds, n);
  CapsuleColumns cyl;  // cut on first use
  bool checked = false;
  for (std::size_t i = 0; i < n; ++i) {
    // The query sphere itself serves as the screening sphere, so no separate bounds are needed.
    if (!bounds_screen_passes(bounds, i, query)) continue;
    if (!checked) cyl = capsule_columns(set.items, kCapsuleColumns), checked = true;
    if (cylinder_touches_sphere(cyl, i, query)) return true;
  }
  return false;
}

bool cylinders_vs_spheres_scalar(const SphereSoa& spheres, const CapsuleSet& set) {
  // The cut comes before the loop even for an empty store, which then makes no pass and gives
  // false.
  const SphereColumns s = sphere_columns(spheres);
  for (std::size_t i = 0; i < s.n; ++i)
    if (cylinders_vs_sphere_scalar(set, Sphere{{s.x[i], s.y[i], s.z[i]}, s.r[i]})) return true;
  return false;
}

}  // namespace vrell
