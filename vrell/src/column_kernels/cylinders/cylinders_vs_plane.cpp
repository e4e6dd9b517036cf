// The scalar member of cylinders_vs_plane (baseline code).
#include "column_kernels/cylinders/cylinders_vs_plane.h"

#include <cmath>

#include "geom/minmax.h"
#include "member_sets/store_columns.h"
#include "shapes/derive.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"
#include "column_kernels/plane_screen.h"
#include "column_kernels/column_loaders_scalar.h"

namespace vrell {

namespace {

bool cylinder_reaches_plane(const CapsuleColumns& cols, std::size_t i, const Plane& plane) {
  float v[7];
  const ColumnSpan spans[7] = {{cols.c[0] + i, 1}, {cols.c[1] + i, 1}, {cols.c[2] + i, 1}, {cols.c[3] + i, 1},
                               {cols.c[4] + i, 1}, {cols.c[5] + i, 1}, {cols.c[6] + i, 1}};
  lane_load_columns7_scalar(v, spans, 0.0f);
  const Vec3f n = plane.normal, P{v[0], v[1], v[2]}, D{v[3], v[4], v[5]};
  const float a = dot(n, P);
  const float b = dot(n, {P.x + D.x, P.y + D.y, P.z + D.z});
  // The axis height varies linearly between the ends, so the lower end is the lowest point of the
  // whole axis.
  const float m = min_ignoring_nan(b, a);  // a NaN end leaves the other; a on a tie
  const float W = dot(D, D), nd = dot(n, D);
  float k = 1.0f;
  // A tiny W would make the division below meaningless. Such a row, or one whose W is NaN, keeps k
  // = 1 and subtracts the full radius.
  if (W > kDegenerate) {
    // For n = (0, 0, 1) and D = (3, 0, 4), nd = 4 and W = 25, so q = 1 - 16 / 25 = 0.36 and k =
    // 0.6; a radius of 2 then lowers m by 1.2.
    const float q = 1.0f - (nd * nd) / W;
    k = std::sqrt(q >= 0.0f ? q : 0.0f);
  }
  return m - k * v[6] <= plane.d;
}

}  // namespace

bool cylinders_vs_plane_scalar(const CapsuleSet& set, const Plane& plane) {
  const std::size_t n = std::size_t(set.items.count);
  if (n == 0) return false;
  const SphereColumns bounds = bounds_columns(set.bounds, n);
  const Plane screen = plane_screen_form(plane);
  CapsuleColumns cyl;  // cut on first use
  bool checked = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!bounds_plane_screen_passes(bounds, i, screen)) continue;
    // Seven columns are cut here, so cylinder_reaches_plane must not read c[7].
    if (!checked) cyl = capsule_columns(set.items, 7), checked = true;
    // The exact test takes the plane as given; the scaled form serves the screen alone.
    if (cylinder_reaches_plane(cyl, i, plane)) return true;
  }
  return false;
}

}  // namespace vrell
