/*
 * Builds the tree first and returns its failure before any sphere storage is allocated; on success
 * the points are copied into padded columns of one shared buffer.
 */
#include "pointcloud/pointcloud.h"

#include <utility>

#include "column_kernels/column_buffer.h"

namespace vrell {

std::variant<Pointcloud, CaptFailure> pointcloud_new(std::span<const Vec3f> points, float r_min, float r_max,
                                                     float point_radius, lanewright::PollMeter& meter) {
  std::variant<CaptTree, CaptFailure> built = capt_build(points, r_min, r_max, point_radius, meter);
  if (auto* failure = std::get_if<CaptFailure>(&built)) return *failure;
  Pointcloud cloud;
  cloud.tree = std::move(std::get<CaptTree>(built));
  SphereSoa& s = cloud.spheres;
  // The stride, not the count, separates columns: 33 points give stride 64, so y starts at 64 and
  // r at 192.
  s.stride = round_up_32(points.size());
  s.count = points.size();
  // The zero fill also sets the padding rows from count up to the stride, which the loop below
  // does not write.
  s.buffer.assign(column_buffer_size(4, s.stride), 0.0f);
  lanewright::poll_chunks(meter, points.size(), 2, [&](std::uint64_t begin, std::uint64_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      s.buffer[i] = points[i].x;
      s.buffer[s.stride + i] = points[i].y;
      s.buffer[2 * s.stride + i] = points[i].z;
      s.buffer[3 * s.stride + i] = point_radius;
    }
    return true;
  });
  cloud.point_radius = point_radius;
  cloud.r_range = {r_min, r_max};
  return cloud;
}

}  // namespace vrell
