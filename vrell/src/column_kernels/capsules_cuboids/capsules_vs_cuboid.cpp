// The scalar member of capsules_vs_cuboid (baseline code).
#include "column_kernels/capsules_cuboids/capsules_vs_cuboid.h"

#include "member_sets/store_columns.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"
#include "column_kernels/column_loaders_scalar.h"
#include "column_kernels/capsules_cuboids/segment_box_samples_scalar.h"

namespace vrell {

// Walks the set row by row, drops rows whose bounding sphere fails the screen against box_bounds,
// and turns each survivor into box coordinates for the segment sampling test. The first touching
// capsule ends the walk, so row order changes the cost but not the answer. One index reads both
// stores, so bounds row i must describe item row i.
bool capsules_vs_cuboid_scalar(const CapsuleSet& set, const Sphere& box_bounds, const Vec3f (&axes)[3],
                               const Vec3f& half_extents) {
  const std::size_t n = std::size_t(set.items.count);
  if (n == 0) return false;
  const SphereColumns bounds = bounds_columns(set.bounds, n);
  const float h[3] = {half_extents.x, half_extents.y, half_extents.z};
  CapsuleColumns caps;  // cut on first use
  bool checked = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!bounds_screen_passes(bounds, i, box_bounds)) continue;
    // Cutting the item columns waits for a row that passes the screen, so a query that rejects
    // every row never needs them.
    if (!checked) caps = capsule_columns(set.items, 7), checked = true;
    float v[7];
    const ColumnSpan spans[7] = {{caps.c[0] + i, 1}, {caps.c[1] + i, 1}, {caps.c[2] + i, 1}, {caps.c[3] + i, 1},
                                 {caps.c[4] + i, 1}, {caps.c[5] + i, 1}, {caps.c[6] + i, 1}};
    lane_load_columns7_scalar(v, spans, 0.0f);
    const Vec3f w = sub({v[0], v[1], v[2]}, box_bounds.center), dir{v[3], v[4], v[5]};
    float s[3], u[3];
    // With world axes, a capsule starting at x = 5 and a box centred at x = 3 give s[0] = 2.
    for (int k = 0; k < 3; ++k) s[k] = dot(axes[k], w), u[k] = dot(axes[k], dir);
    if (segment_box_samples_scalar(s, u, h, v[6] * v[6])) return true;
  }
  return false;
}

}  // namespace vrell
