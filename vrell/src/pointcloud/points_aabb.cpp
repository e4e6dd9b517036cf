// The scalar instance and the dispatcher of points_aabb (baseline code).
#include "pointcloud/points_aabb.h"

#include <cmath>

#include "pointcloud/pointcloud.h"
#include "column_kernels/sphere_columns.h"
#include "varying/dispatch.h"
#include "varying/fault.h"

namespace vrell {

void points_aabb_scalar(Aabb& out, const float* x, std::size_t nx, const float* y, std::size_t ny, const float* z,
                        std::size_t nz) {
  // Only shorter y or z columns are a fault; longer ones pass, and their extra rows are never
  // read.
  if (ny < nx || nz < nx) lanewright::internal_fault("index out of range");
  const float inf = INFINITY;
  // Starts inverted so that the first point sets both bounds: a lone x of 3 gives lo = hi = 3.
  Aabb box{{inf, inf, inf}, {-inf, -inf, -inf}};
  for (std::size_t i = 0; i < nx; ++i) aabb_extend(box, {x[i], y[i], z[i]});
  out = box;
}

Aabb points_aabb_dispatch(const Pointcloud& cloud) {
  const SphereSoa& s = cloud.spheres;
  // Returns before dispatch because zero rows would leave the scalar instance's box inverted, from
  // +inf to -inf.
  if (s.count == 0) return Aabb{{0, 0, 0}, {0, 0, 0}};
  const PointColumns p = point_columns(s);
  Aabb box;
  lanewright::dispatch(points_aabb_arms, box, p.x, p.n, p.y, p.n, p.z, p.n);
  return box;
}

}  // namespace vrell
