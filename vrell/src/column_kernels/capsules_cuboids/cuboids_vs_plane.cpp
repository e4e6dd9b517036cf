// The scalar member of cuboids_vs_plane (baseline code).
#include "column_kernels/capsules_cuboids/cuboids_vs_plane.h"

#include <cmath>

#include "member_sets/store_columns.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"
#include "column_kernels/plane_screen.h"

namespace vrell {

namespace {

// Screens each cuboid's bounding sphere against a plane, then compares the cuboid's lowest point
// along the normal with the plane's offset. The first cuboid that reaches the half-space ends the
// walk.
float dot_normal(Vec3f n, float x, float y, float z) { return (n.x * x + n.y * y) + n.z * z; }

bool cuboid_reaches_plane(const CuboidColumns& b, std::size_t i, const Plane& plane) {
  const Vec3f n = plane.normal;
  float support = 0.0f;
  // The absolute value picks the corner furthest against the normal, whichever way an axis points.
  // With n = (0, 1, 0), world axes and half extents (1, 2, 3), support is 2, so a centre at y = 5
  // has its lowest point at 3.
  for (int k = 0; k < 3; ++k)
    support = support + std::fabs(dot_normal(n, b.c[3 + 3 * k][i], b.c[4 + 3 * k][i], b.c[5 + 3 * k][i])) *
                            b.c[12 + k][i];
  return dot_normal(n, b.c[0][i], b.c[1][i], b.c[2][i]) - support <= plane.d;
}

}  // namespace

bool cuboids_vs_plane_scalar(const CuboidSet& set, const Plane& plane) {
  const std::size_t n = std::size_t(set.items.count);
  if (n == 0) return false;
  const SphereColumns bounds = bounds_columns(set.bounds, n);
  const Plane screen = plane_screen_form(plane);
  CuboidColumns boxes;  // cut on first use
  bool checked = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!bounds_plane_screen_passes(bounds, i, screen)) continue;
    if (!checked) boxes = cuboid_columns(set.items), checked = true;
    if (cuboid_reaches_plane(boxes, i, plane)) return true;
  }
  return false;
}

}  // namespace vrell
