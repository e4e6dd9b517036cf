#include "collider/pointclouds.h"

#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/query_steps.h"
#include "pointcloud/bounds.h"
#include "pointcloud/pointcloud_vs_pointcloud.h"
#include "pointcloud/pointcloud_vs_sphere.h"
#include "shapes/bounding.h"

namespace vrell {

namespace {

template <class Test>
bool clouds_near(const PointcloudSet& set, const Sphere& bound, Test&& test) {
  if (!spheres_vs_sphere_dispatch(set.bounds, bound)) return false;
  const BoundRows rows = bound_rows(set.bounds);
  for (std::size_t i = 0; i < set.items.size(); ++i)
    if (rows.passes(i, bound) && test(set.items[i])) return true;
  return false;
}

}  // namespace

bool pointclouds_vs_sphere(const PointcloudSet& set, const Sphere& sphere) {
  return clouds_near(set, sphere, [&](const Pointcloud& p) { return pointcloud_vs_sphere(p, sphere); });
}

bool pointclouds_vs_capsule(const PointcloudSet& set, const Capsule& capsule) {
  return clouds_near(set, item_bounding_sphere(capsule),
                     [&](const Pointcloud& p) { return pointcloud_vs_capsule(p, capsule); });
}

bool pointclouds_vs_cuboid(const PointcloudSet& set, const Cuboid& cuboid) {
  return clouds_near(set, item_bounding_sphere(cuboid),
                     [&](const Pointcloud& p) { return pointcloud_vs_cuboid(p, cuboid); });
}

bool pointclouds_vs_cylinder(const PointcloudSet& set, const Cylinder& cylinder) {
  return clouds_near(set, item_bounding_sphere(cylinder),
                     [&](const Pointcloud& p) { return pointcloud_vs_cylinder(p, cylinder); });
}

bool pointclouds_vs_polytope(const PointcloudSet& set, const ConvexPolytope& polytope) {
  return clouds_near(set, item_bounding_sphere(polytope),
                     [&](const Pointcloud& p) { return pointcloud_vs_polytope(p, polytope); });
}

bool pointclouds_vs_polygon(const PointcloudSet& set, const ConvexPolygon& polygon) {
  return clouds_near(set, item_bounding_sphere(polygon),
                     [&](const Pointcloud& p) { return pointcloud_vs_polygon(p, polygon); });
}

bool pointclouds_vs_pointcloud(const PointcloudSet& set, const Pointcloud& cloud) {
  return clouds_near(set, member_bounding_sphere(cloud), [&](const Pointcloud& p) {
    if (p.spheres.count == 0 || cloud.spheres.count == 0) return false;
    return pointcloud_vs_pointcloud(cloud, p);  // ties search the member's tree
  });
}

}  // namespace vrell
