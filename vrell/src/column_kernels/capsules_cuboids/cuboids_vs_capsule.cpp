// The scalar members of cuboids_vs_capsule and cuboids_vs_capsules (baseline code).
#include "column_kernels/capsules_cuboids/cuboids_vs_capsule.h"

#include "member_sets/store_columns.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"
#include "column_kernels/capsules_cuboids/capsule_queries.h"
#include "column_kernels/capsules_cuboids/segment_box_samples_scalar.h"

namespace vrell {

namespace {

// Moves the capsule's axis into a cuboid's own frame and leaves the decision to the segment
// sampling test. The set walk reaches this step only for cuboids whose bounding sphere passes the
// screen, and the store walk derives one query from each capsule row and runs the set walk on it
// until a hit.
bool cuboid_touches_capsule(const CuboidColumns& b, std::size_t i, Vec3f p1, Vec3f dir, float radius_sq) {
  const float dx = p1.x - b.c[0][i], dy = p1.y - b.c[1][i], dz = p1.z - b.c[2][i];
  float s[3], u[3], h[3];
  for (int k = 0; k < 3; ++k) {
    // Columns 3 to 11 hold the axes one after another and 12 to 14 the half extents, so k = 1
    // reads 6, 7 and 8, then 13.
    const float ax = b.c[3 + 3 * k][i], ay = b.c[4 + 3 * k][i], az = b.c[5 + 3 * k][i];
    s[k] = (dx * ax + dy * ay) + dz * az;
    u[k] = (dir.x * ax + dir.y * ay) + dir.z * az;
    h[k] = b.c[12 + k][i];
  }
  return segment_box_samples_scalar(s, u, h, radius_sq);
}

}  // namespace

// query_bounds must enclose the capsule that p1, dir and radius_sq describe, because a cuboid it
// rejects is never tested exactly.
bool cuboids_vs_capsule_scalar(const CuboidSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                               float radius_sq) {
  const std::size_t n = std::size_t(set.items.count);
  if (n == 0) return false;
  const SphereColumns bounds = bounds_columns(set.bounds, n);
  CuboidColumns boxes;  // cut on first use
  bool checked = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!bounds_screen_passes(bounds, i, query_bounds)) continue;
    if (!checked) boxes = cuboid_columns(set.items), checked = true;
    if (cuboid_touches_capsule(boxes, i, p1, dir, radius_sq)) return true;
  }
  return false;
}

bool cuboids_vs_capsules_scalar(const CapsuleSoa& capsules, const CuboidSet& set) {
  if (capsules.count == 0) return false;
  const CapsuleColumns cols = capsule_columns(capsules, 7);
  for (std::size_t i = 0; i < cols.n; ++i) {
    // Deriving the query once per row lets its bounds and squared radius serve the whole set walk.
    const CapsuleQuery q = capsule_query_of_row(cols, i);
    if (cuboids_vs_capsule_scalar(set, q.bounds, q.p1, q.dir, q.radius_sq)) return true;
  }
  return false;
}

}  // namespace vrell
