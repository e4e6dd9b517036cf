#include "pointcloud/pointcloud_vs_sphere.h"

#include <span>

#include "pointcloud/points_vs_sphere.h"
#include "varying/columns.h"

namespace vrell {

bool pointcloud_vs_sphere(const Pointcloud& cloud, const Sphere& sphere) {
  const Vec3f center = cloud.inverse_transform ? apply_point(*cloud.inverse_transform, sphere.center) : sphere.center;
  const float reach = cloud.point_radius + sphere.radius;
  if (capt_range_covers(cloud.r_range.min, cloud.r_range.max, reach))
    return capt_query_sphere(cloud.tree, center, sphere.radius);
  const SphereSoa& s = cloud.spheres;
  const std::span<const float> buffer(s.buffer);
  const float* x = lanewright::column_slice(buffer, s.stride, s.count, 0).data();
  const float* y = lanewright::column_slice(buffer, s.stride, s.count, 1).data();
  const float* z = lanewright::column_slice(buffer, s.stride, s.count, 2).data();
  const std::size_t n = std::size_t(s.count);
  return points_vs_sphere_dispatch(x, n, y, n, z, n, center, reach * reach);
}

}  // namespace vrell
