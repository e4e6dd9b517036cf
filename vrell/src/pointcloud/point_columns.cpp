/*
 * Slices out three columns with checks, then keeps raw pointers into the cloud's own buffer, valid
 * only while that buffer is neither freed nor reallocated.
 */
#include "pointcloud/point_columns.h"

#include <span>

#include "varying/columns.h"

namespace vrell {

PointColumns point_columns(const Pointcloud& cloud) {
  const SphereSoa& s = cloud.spheres;
  const std::span<const float> buffer(s.buffer);
  const float* x = lanewright::column_slice(buffer, s.stride, s.count, 0).data();
  const float* y = lanewright::column_slice(buffer, s.stride, s.count, 1).data();
  const float* z = lanewright::column_slice(buffer, s.stride, s.count, 2).data();
  return {x, y, z, std::size_t(s.count)};
}

}  // namespace vrell
