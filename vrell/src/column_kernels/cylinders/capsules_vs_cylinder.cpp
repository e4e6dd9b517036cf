// The scalar member of capsules_vs_cylinder (baseline code).
#include "column_kernels/cylinders/capsules_vs_cylinder.h"

#include "member_sets/store_columns.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"
#include "column_kernels/cylinders/capsule_samples_vs_cylinder_scalar.h"
#include "column_kernels/column_loaders_scalar.h"

namespace vrell {

// Walks the capsules in index order and returns true at the first one that passes both the bounds
// screen and the sample test. The cylinder's half of the shared sample input is filled once before
// the loop; each row that survives the screen then overwrites the capsule's half, so both are
// complete whenever the sample test runs.
bool capsules_vs_cylinder_scalar(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                                 float rdv, float radius, float dir_len_sq) {
  const std::size_t n = std::size_t(set.items.count);
  if (n == 0) return false;
  const SphereColumns bounds = bounds_columns(set.bounds, n);
  CapsuleCylinderSampleInput in{};
  in.zero = 0.0f, in.one = 1.0f, in.half = 0.5f, in.four = 4.0f, in.eps = 1.1920929e-7f;
  in.cyl_dir_len_sq = dir_len_sq, in.cyl_rdv = rdv;
  in.cyl_p1[0] = p1.x, in.cyl_p1[1] = p1.y, in.cyl_p1[2] = p1.z;
  in.cyl_dir[0] = dir.x, in.cyl_dir[1] = dir.y, in.cyl_dir[2] = dir.z;
  in.cyl_radius = radius, in.cyl_radius_sq = radius * radius;
  CapsuleColumns caps;  // cut on first use
  bool checked = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!bounds_screen_passes(bounds, i, query_bounds)) continue;
    // Seven columns cover p1, dir and radius. If no row passes the screen, the item columns are
    // not cut at all.
    if (!checked) caps = capsule_columns(set.items, 7), checked = true;
    float v[7];
    const ColumnSpan spans[7] = {{caps.c[0] + i, 1}, {caps.c[1] + i, 1}, {caps.c[2] + i, 1}, {caps.c[3] + i, 1},
                                 {caps.c[4] + i, 1}, {caps.c[5] + i, 1}, {caps.c[6] + i, 1}};
    lane_load_columns7_scalar(v, spans, 0.0f);
    // With k = 1 this copies v[1] and v[4], the y components of p1 and dir.
    for (int k = 0; k < 3; ++k) in.cap_p1[k] = v[k], in.cap_dir[k] = v[3 + k];
    in.cap_radius = v[6], in.cap_radius_sq = v[6] * v[6];
    if (capsule_samples_vs_cylinder_scalar(in)) return true;
  }
  return false;
}

}  // namespace vrell
