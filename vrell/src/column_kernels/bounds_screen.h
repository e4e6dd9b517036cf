// The bounding-sphere screens of the scalar store kernels, element by element, on the bounds
// columns from bounds_columns. Baseline units only (the lane members screen whole chunks).
#pragma once

#if defined(LANEWRIGHT_SET)
#error "bounds_screen.h belongs to baseline units"
#endif

#include <cstddef>

#include "shapes/records.h"
#include "column_kernels/sphere_columns.h"

namespace vrell {

// Whether element i's bounding sphere reaches the query sphere: s = r_i + R, d = c - c_i and
// (dx * dx + dy * dy) + dz * dz <= s * s, ordered (a NaN fails), touching passes.
inline bool bounds_screen_passes(const SphereColumns& b, std::size_t i, const Sphere& q) {
  const float s = b.r[i] + q.radius;
  const float dx = q.center.x - b.x[i];
  const float dy = q.center.y - b.y[i];
  const float dz = q.center.z - b.z[i];
  return (dx * dx + dy * dy) + dz * dz <= s * s;
}

// The plane form of the screen for a half-space dot(n, x) <= d: (dot(n, c_i) - r_i) - d <= 0,
// ordered (a NaN fails). `plane` is the screen's plane, plane_screen_form of the query plane.
inline bool bounds_plane_screen_passes(const SphereColumns& b, std::size_t i, const Plane& plane) {
  const Vec3f n = plane.normal;
  const float reach = (n.x * b.x[i] + n.y * b.y[i]) + n.z * b.z[i];
  return (reach - b.r[i]) - plane.d <= 0.0f;
}

}  // namespace vrell
