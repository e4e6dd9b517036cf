// The scalar member of cuboids_vs_cuboid (baseline code).
#include "column_kernels/capsules_cuboids/cuboids_vs_cuboid.h"

#include <cmath>

#include "member_sets/store_columns.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"
#include "geom/minmax.h"
#include "shapes/derive.h"

namespace vrell {

namespace {

constexpr float kSlack = 1e-6f;

bool cuboid_touches_cuboid(const CuboidColumns& b, std::size_t e, const Sphere& q, const Vec3f (&B)[3],
                           const Vec3f& half, bool query_aligned) {
  const float bq[3] = {half.x, half.y, half.z};
  float a[3], R[3][3], AbsR[3][3], t[3], u[3];
  Vec3f A[3];
  for (int j = 0; j < 3; ++j) {
    A[j] = {b.c[3 + 3 * j][e], b.c[4 + 3 * j][e], b.c[5 + 3 * j][e]};
    a[j] = b.c[12 + j][e];
  }
  const Vec3f T{b.c[0][e] - q.center.x, b.c[1][e] - q.center.y, b.c[2][e] - q.center.z};
  if (query_aligned && derive_axis_aligned(A)) {
    const float d[3] = {T.x, T.y, T.z};
    for (int k = 0; k < 3; ++k)
      if (!(bq[k] + a[k] >= std::fabs(d[k]))) return false;
    return true;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) R[i][j] = dot(B[i], A[j]), AbsR[i][j] = std::fabs(R[i][j]) + kSlack;
  for (int i = 0; i < 3; ++i) t[i] = dot(T, B[i]);
  // The distances along the element's axes, measured once an axis needs them.
  bool measured = false;
  const auto measure = [&] {
    if (!measured)
      for (int j = 0; j < 3; ++j) u[j] = dot(T, A[j]);
    measured = true;
  };

  // The crossings B_i x A_j first, then the query faces, then the element faces; the first
  // separating axis decides.
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float by_query = std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]);
      const float ra = bq[i1] * AbsR[i2][j] + bq[i2] * AbsR[i1][j];
      const float rb = a[j1] * AbsR[i][j2] + a[j2] * AbsR[i][j1];
      const float reach = ra + rb;
      // Within the reach from the query's side (and not NaN), the axis cannot separate: the
      // smaller of the two sides' distances is no larger.
      if (by_query <= reach) continue;
      measure();
      if (min_ignoring_nan(by_query, std::fabs(u[j2] * R[i][j1] - u[j1] * R[i][j2])) > reach) return false;
    }
  }
  for (int i = 0; i < 3; ++i) {
    const float rb = (a[0] * AbsR[i][0] + a[1] * AbsR[i][1]) + a[2] * AbsR[i][2];
    if (std::fabs(t[i]) > bq[i] + rb) return false;
  }
  measure();
  for (int j = 0; j < 3; ++j) {
    const float ra = (bq[0] * AbsR[0][j] + bq[1] * AbsR[1][j]) + bq[2] * AbsR[2][j];
    if (std::fabs(u[j]) > ra + a[j]) return false;
  }
  return true;
}

}  // namespace

bool cuboids_vs_cuboid_scalar(const CuboidSet& set, const Sphere& query_bounds, const Vec3f (&axes)[3],
                              const Vec3f& half_extents) {
  const std::size_t n = std::size_t(set.items.count);
  if (n == 0) return false;
  const SphereColumns bounds = bounds_columns(set.bounds, n);
  const bool aligned = derive_axis_aligned(axes);
  CuboidColumns boxes;  // cut on first use
  bool checked = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (!bounds_screen_passes(bounds, i, query_bounds)) continue;
    if (!checked) boxes = cuboid_columns(set.items), checked = true;
    if (cuboid_touches_cuboid(boxes, i, query_bounds, axes, half_extents, aligned)) return true;
  }
  return false;
}

}  // namespace vrell
