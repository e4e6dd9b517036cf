// The scalar members of cylinders_vs_capsule and cylinders_vs_capsules (baseline code).
#include "column_kernels/cylinders/cylinders_vs_capsule.h"

#include "member_sets/store_columns.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"
#include "column_kernels/capsules_cuboids/capsule_queries.h"
#include "column_kernels/cylinders/capsule_samples_vs_cylinder_scalar.h"
#include "column_kernels/column_loaders_scalar.h"

namespace vrell {

// Searches stored cylinders for one that the query capsule certainly touches, returning true at
// the first. The capsule's half of the sample input stays fixed during a scan, while each cylinder
// that passes the bounds screen supplies the other half. The store-against-store member turns each
// capsule row into a query and repeats that scan.
bool cylinders_vs_capsule_scalar(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                                 float radius) {
  const std::size_t n = std::size_t(set.items.count);
  if (n == 0) return false;
  const SphereColumns bounds = bounds_columns(set.bounds, n);
  CapsuleCylinderSampleInput in{};
  in.zero = 0.0f, in.one = 1.0f, in.half = 0.5f, in.four = 4.0f, in.eps = 1.1920929e-7f;
  in.cap_p1[0] = p1.x, in.cap_p1[1] = p1.y, in.cap_p1[2] = p1.z;
  in.cap_dir[0] = dir.x, in.cap_dir[1] = dir.y, in.cap_dir[2] = dir.z;
  in.cap_radius = radius, in.cap_radius_sq = radius * radius;
  CapsuleColumns cyl;  // cut on first use
  bool checked = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!bounds_screen_passes(bounds, i, query_bounds)) continue;
    // All the columns are needed here, because the sample test also takes the stored cylinder's
    // rdv.
    if (!checked) cyl = capsule_columns(set.items, kCapsuleColumns), checked = true;
    float v[8];
    const ColumnSpan spans[8] = {{cyl.c[0] + i, 1}, {cyl.c[1] + i, 1}, {cyl.c[2] + i, 1}, {cyl.c[3] + i, 1},
                                 {cyl.c[4] + i, 1}, {cyl.c[5] + i, 1}, {cyl.c[6] + i, 1}, {cyl.c[7] + i, 1}};
    lane_load_columns8_scalar(v, spans, 0.0f);
    for (int k = 0; k < 3; ++k) in.cyl_p1[k] = v[k], in.cyl_dir[k] = v[3 + k];
    in.cyl_radius = v[6], in.cyl_radius_sq = v[6] * v[6], in.cyl_rdv = v[7];
    // Addition commutes, so this keeps the grouping (x^2 + y^2) + z^2; regrouping could change the
    // rounding. For dir = (1, 2, 3) it gives 9 + (4 + 1) = 14.
    in.cyl_dir_len_sq = v[5] * v[5] + (v[4] * v[4] + v[3] * v[3]);
    if (capsule_samples_vs_cylinder_scalar(in)) return true;
  }
  return false;
}

bool cylinders_vs_capsules_scalar(const CapsuleSoa& capsules, const CapsuleSet& set) {
  if (capsules.count == 0) return false;
  // Seven columns suffice, as a query capsule's rdv is not used.
  const CapsuleColumns cols = capsule_columns(capsules, 7);
  for (std::size_t j = 0; j < cols.n; ++j) {
    const CapsuleQuery q = capsule_query_of_row(cols, j);
    // The radius comes straight from column 6; the other arguments come from the query built for
    // the row.
    if (cylinders_vs_capsule_scalar(set, q.bounds, q.p1, q.dir, cols.c[6][j])) return true;
  }
  return false;
}

}  // namespace vrell
