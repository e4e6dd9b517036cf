// The scalar member of cylinders_vs_cuboid (baseline code).
#include "column_kernels/cylinders/cylinders_vs_cuboid.h"

#include "cylinder/point_in_cylinder.h"
#include "member_sets/store_columns.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"
#include "column_kernels/capsules_cuboids/segment_box_samples_scalar.h"

namespace vrell {

// Looks for a stored cylinder that may touch the box, in index order, and returns true at the
// first candidate. Rows that pass the bounds screen are projected into the box's frame for the
// capsule test, while the corner test stays in world space and uses the corners the caller has
// already built. The axes, half extents and corners must therefore describe the same box.
bool cylinders_vs_cuboid_scalar(const CapsuleSet& set, const Sphere& box_bounds, const Vec3f (&axes)[3],
                                const Vec3f& half_extents, const float (&corner_x)[kAxisSamples],
                                const float (&corner_y)[kAxisSamples], const float (&corner_z)[kAxisSamples]) {
  const std::size_t n = std::size_t(set.items.count);
  if (n == 0) return false;
  const SphereColumns bounds = bounds_columns(set.bounds, n);
  const float h[3] = {half_extents.x, half_extents.y, half_extents.z};
  CapsuleColumns cyl;  // cut on first use
  bool checked = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!bounds_screen_passes(bounds, i, box_bounds)) continue;
    if (!checked) cyl = capsule_columns(set.items, kCapsuleColumns), checked = true;
    const Vec3f p1{cyl.c[0][i], cyl.c[1][i], cyl.c[2][i]}, dir{cyl.c[3][i], cyl.c[4][i], cyl.c[5][i]};
    const float radius = cyl.c[6][i], rdv = cyl.c[7][i];
    const float r2 = radius * radius;
    // The sphere's centre serves as the origin of the box's frame, so a sphere centred elsewhere
    // would shift s.
    const Vec3f w = sub(p1, box_bounds.center);
    float s[3], u[3];
    for (int k = 0; k < 3; ++k) s[k] = dot(axes[k], w), u[k] = dot(axes[k], dir);
    bool hit = segment_box_samples_scalar(s, u, h, r2);
    // The corners in two groups of four.
    for (std::size_t group = 0; group < kAxisSamples; group += 4) {
      bool inside = false;
      // The second group covers corners 4 to 7. Reading four at a time requires kAxisSamples to be
      // a multiple of four.
      for (std::size_t c = group; c < group + 4; ++c)
        inside |= point_in_cylinder({corner_x[c], corner_y[c], corner_z[c]}, p1, dir, rdv, r2);
      hit |= inside;
    }
    if (hit) return true;
  }
  return false;
}

}  // namespace vrell
