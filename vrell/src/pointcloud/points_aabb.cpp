// The scalar instance and the dispatcher of points_aabb (baseline code).
#include "pointcloud/points_aabb.h"

#include <cmath>
#include <span>

#include "pointcloud/pointcloud.h"
#include "varying/columns.h"
#include "varying/dispatch.h"
#include "varying/fault.h"

namespace vrell {

namespace {

constexpr lanewright::KernelArms<PointsAabb> instances = {
    points_aabb_scalar,
    lanewright::arms_by_count<PointsAabb>(points_aabb_sse41, {{12, points_aabb_sse41_v12}}),
    lanewright::arms_by_count<PointsAabb>(points_aabb_avx, {{12, points_aabb_avx_v12}}),
    lanewright::arms_by_count<PointsAabb>(points_aabb_avx2, {{12, points_aabb_avx2_v12}}),
    lanewright::arms_by_count<PointsAabb>(points_aabb_avx512, {{12, points_aabb_avx512_v12}}),
};

// lo takes v when lo is NaN, keeps lo when v is NaN, else takes v when v < lo; hi likewise.
void extend_lo(float& lo, float v) {
  if (std::isnan(lo) || (!std::isnan(v) && v < lo)) lo = v;
}
void extend_hi(float& hi, float v) {
  if (std::isnan(hi) || (!std::isnan(v) && v > hi)) hi = v;
}

}  // namespace

void points_aabb_scalar(Aabb& out, const float* x, std::size_t nx, const float* y, std::size_t ny, const float* z,
                        std::size_t nz) {
  if (ny < nx || nz < nx) lanewright::internal_fault("index out of range");
  const float inf = INFINITY;
  Vec3f lo{inf, inf, inf}, hi{-inf, -inf, -inf};
  for (std::size_t i = 0; i < nx; ++i) {
    extend_lo(lo.x, x[i]), extend_lo(lo.y, y[i]), extend_lo(lo.z, z[i]);
    extend_hi(hi.x, x[i]), extend_hi(hi.y, y[i]), extend_hi(hi.z, z[i]);
  }
  out.lo = lo;
  out.hi = hi;
}

Aabb points_aabb_dispatch(const Pointcloud& cloud) {
  const SphereSoa& s = cloud.spheres;
  if (s.count == 0) return Aabb{{0, 0, 0}, {0, 0, 0}};
  const std::span<const float> buffer(s.buffer);
  const float* x = lanewright::column_slice(buffer, s.stride, s.count, 0).data();
  const float* y = lanewright::column_slice(buffer, s.stride, s.count, 1).data();
  const float* z = lanewright::column_slice(buffer, s.stride, s.count, 2).data();
  const std::size_t n = std::size_t(s.count);
  Aabb box;
  lanewright::dispatch(instances, box, x, n, y, n, z, n);
  return box;
}

}  // namespace vrell
