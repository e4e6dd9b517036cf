// The scalar member of capsules_vs_plane (baseline code).
#include "column_kernels/capsules_cuboids/capsules_vs_plane.h"

#include "geom/minmax.h"
#include "member_sets/store_columns.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"
#include "column_kernels/plane_screen.h"
#include "column_kernels/column_loaders_scalar.h"

namespace vrell {

namespace {

// Screens bounding spheres against a plane, then decides each survivor by the lower of its two
// axis ends. The screen takes the plane as plane_screen_form returns it while the exact test takes
// the caller's plane, so the two must not be swapped. The walk stops at the first hit, and an
// empty set gives false.
float dot_normal(Vec3f n, float x, float y, float z) { return (n.x * x + n.y * y) + n.z * z; }

bool capsule_reaches_plane(const CapsuleColumns& cols, std::size_t i, const Plane& plane) {
  float v[7];
  const ColumnSpan spans[7] = {{cols.c[0] + i, 1}, {cols.c[1] + i, 1}, {cols.c[2] + i, 1}, {cols.c[3] + i, 1},
                               {cols.c[4] + i, 1}, {cols.c[5] + i, 1}, {cols.c[6] + i, 1}};
  lane_load_columns7_scalar(v, spans, 0.0f);
  const Vec3f n = plane.normal;
  const float A = dot_normal(n, v[0], v[1], v[2]);
  const float B = dot_normal(n, v[0] + v[3], v[1] + v[4], v[2] + v[5]);
  const float m = min_ignoring_nan(B, A);  // a NaN end leaves the other; A on a tie
  // The distance is linear along the axis, so its minimum lies at an end. With A = 5, B = 2,
  // plane.d = 1 and radius 1, the test is 2 - 1 <= 1, a hit.
  return m - plane.d <= v[6];
}

}  // namespace

bool capsules_vs_plane_scalar(const CapsuleSet& set, const Plane& plane) {
  const std::size_t n = std::size_t(set.items.count);
  if (n == 0) return false;
  const SphereColumns bounds = bounds_columns(set.bounds, n);
  const Plane screen = plane_screen_form(plane);
  CapsuleColumns caps;  // cut on first use
  bool checked = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!bounds_plane_screen_passes(bounds, i, screen)) continue;
    // The flag keeps the columns from being cut again for later survivors.
    if (!checked) caps = capsule_columns(set.items, 7), checked = true;
    if (capsule_reaches_plane(caps, i, plane)) return true;
  }
  return false;
}

}  // namespace vrell
