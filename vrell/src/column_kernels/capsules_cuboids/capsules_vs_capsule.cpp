// The scalar members of capsules_vs_capsule and capsules_vs_capsules (baseline code).
#include "column_kernels/capsules_cuboids/capsules_vs_capsule.h"

#include <cmath>

#include "member_sets/store_columns.h"
#include "shapes/derive.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"
#include "column_kernels/capsules_cuboids/capsule_pair_closest_scalar.h"
#include "column_kernels/column_loaders_scalar.h"

namespace vrell {

// Walks a capsule set row by row, screening each bounding sphere before the exact axis distance
// test, and stops at the first hit. The set-against-set form turns each walked row into a query
// with its own bounding sphere and runs the single-query walk on it, so its cost grows with the
// product of both counts.
bool capsules_vs_capsule_scalar(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                                float radius, float dir_len_sq) {
  const std::size_t n = std::size_t(set.items.count);
  if (n == 0) return false;
  const SphereColumns bounds = bounds_columns(set.bounds, n);
  const CapsulePairQueryScalar q{p1, dir, radius, dir_len_sq, 1.0f / dir_len_sq};
  CapsuleColumns caps;  // cut on first use
  bool checked = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!bounds_screen_passes(bounds, i, query_bounds)) continue;
    // Cut and checked once, at the first row that passes the screen; when none passes, the item
    // columns are never touched.
    if (!checked) caps = capsule_columns(set.items, 7), checked = true;
    float v[7];
    const ColumnSpan spans[7] = {{caps.c[0] + i, 1}, {caps.c[1] + i, 1}, {caps.c[2] + i, 1}, {caps.c[3] + i, 1},
                                 {caps.c[4] + i, 1}, {caps.c[5] + i, 1}, {caps.c[6] + i, 1}};
    // Each span is one element long, so this gathers row i's seven values into v.
    lane_load_columns7_scalar(v, spans, 0.0f);
    if (capsule_pair_closest_scalar(q, {v[0], v[1], v[2]}, {v[3], v[4], v[5]}, v[6])) return true;
  }
  return false;
}

bool capsules_vs_capsules_scalar(const CapsuleSoa& walked, const CapsuleSet& set) {
  if (walked.count == 0) return false;
  const CapsuleColumns cols = capsule_columns(walked, 7);
  for (std::size_t j = 0; j < cols.n; ++j) {
    const Vec3f p{cols.c[0][j], cols.c[1][j], cols.c[2][j]};
    const Vec3f d{cols.c[3][j], cols.c[4][j], cols.c[5][j]};
    const float r = cols.c[6][j];
    const float v = (d.x * d.x + d.y * d.y) + d.z * d.z;
    // Half the axis length plus the radius reaches past both caps: d = (0, 3, 4) and r = 1 give v
    // = 25 and radius 3.5. A smaller sphere would let the screen drop real contacts.
    const Sphere bounds{{p.x + d.x * 0.5f, p.y + d.y * 0.5f, p.z + d.z * 0.5f}, std::sqrt(v) * 0.5f + r};
    // v is passed on as dir_len_sq, so it must stay the squared length of this same d.
    if (capsules_vs_capsule_scalar(set, bounds, p, d, r, v)) return true;
  }
  return false;
}

}  // namespace vrell
