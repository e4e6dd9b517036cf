#include "pointcloud/pointcloud_vs_sphere.h"

#include "column_kernels/sphere_columns.h"
#include "column_kernels/points/points_vs_capsule.h"

namespace vrell {

bool pointcloud_vs_sphere(const Pointcloud& cloud, const Sphere& sphere) {
  const Vec3f center = cloud.inverse_transform ? apply_point(*cloud.inverse_transform, sphere.center) : sphere.center;
  const float reach = cloud.point_radius + sphere.radius;
  if (capt_range_covers(cloud.r_range.min, cloud.r_range.max, reach))
    return capt_query_sphere(cloud.tree, center, sphere.radius);
  // The capsule kernel with a zero axis is the test |p - center|^2 <= reach^2.
  const PointColumns p = point_columns(cloud.spheres);
  return points_vs_capsule_dispatch(p.x, p.y, p.z, p.n, center, Vec3f{0, 0, 0}, 0.0f, reach);
}

}  // namespace vrell
