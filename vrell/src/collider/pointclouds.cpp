#include "collider/pointclouds.h"

#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/query_steps.h"
#include "pointcloud/bounds.h"
#include "pointcloud/pointcloud_vs_pointcloud.h"
#include "pointcloud/pointcloud_vs_sphere.h"
#include "shapes/bounding.h"

namespace vrell {

namespace {

// The clouds whose rows reach the query's bound, each row grown by its cloud's slack toward the
// bound and by the bound's own (`query`) toward the row (walk_with_slack: one pass over all rows
// with the most those can be first); while neither has any slack, the rows are compared as they
// are.
template <class Test>
bool clouds_near(const PointcloudSet& set, const Sphere& bound, const BoundSlack& query, Test&& test) {
  const std::uint64_t n = set.items.size();
  const auto near = [&](std::uint64_t i) { return test(set.items[i]); };
  if (query.rate == 0.0 && set.slack.exact) return prefiltered(n, set.bounds, bound, near);
  const auto slack = [&](const Sphere& row, std::uint64_t i) {
    return bound_slack(pointcloud_row_slack(set.items[i]), row, bound) + bound_slack(query, bound, row);
  };
  return walk_with_slack(n, set.bounds, set.slack.reach, set.slack.most, bound, query, slack, near);
}

}  // namespace

bool pointclouds_vs_sphere(const PointcloudSet& set, const Sphere& sphere) {
  return clouds_near(set, sphere, BoundSlack{}, [&](const Pointcloud& p) { return pointcloud_vs_sphere(p, sphere); });
}

bool pointclouds_vs_capsule(const PointcloudSet& set, const Capsule& capsule) {
  return clouds_near(set, item_bounding_sphere(capsule), kItemSphereSlack,
                     [&](const Pointcloud& p) { return pointcloud_vs_capsule(p, capsule); });
}

bool pointclouds_vs_cuboid(const PointcloudSet& set, const Cuboid& cuboid) {
  return clouds_near(set, item_bounding_sphere(cuboid), kItemSphereSlack,
                     [&](const Pointcloud& p) { return pointcloud_vs_cuboid(p, cuboid); });
}

bool pointclouds_vs_cylinder(const PointcloudSet& set, const Cylinder& cylinder) {
  return clouds_near(set, item_bounding_sphere(cylinder), kItemSphereSlack,
                     [&](const Pointcloud& p) { return pointcloud_vs_cylinder(p, cylinder); });
}

bool pointclouds_vs_polytope(const PointcloudSet& set, const ConvexPolytope& polytope) {
  return clouds_near(set, item_bounding_sphere(polytope), kItemSphereSlack,
                     [&](const Pointcloud& p) { return pointcloud_vs_polytope(p, polytope); });
}

bool pointclouds_vs_polygon(const PointcloudSet& set, const ConvexPolygon& polygon) {
  return clouds_near(set, item_bounding_sphere(polygon), kItemSphereSlack,
                     [&](const Pointcloud& p) { return pointcloud_vs_polygon(p, polygon); });
}

bool pointclouds_vs_segment(const PointcloudSet& set, const LineSegment& segment) {
  return clouds_near(set, item_bounding_sphere(segment), kItemSphereSlack,
                     [&](const Pointcloud& p) { return pointcloud_vs_segment(p, segment); });
}

bool pointclouds_vs_pointcloud(const PointcloudSet& set, const Pointcloud& cloud, const Sphere& row) {
  return clouds_near(set, row, pointcloud_row_slack(cloud), [&](const Pointcloud& p) {
    if (p.spheres.count == 0 || cloud.spheres.count == 0) return false;
    return pointcloud_vs_pointcloud(cloud, p);  // ties search the member's tree
  });
}

bool pointcloud_rows_touch(const PointcloudSet& set, const Sphere& sphere, const BoundSlack& slack) {
  return clouds_near(set, sphere, slack, [](const Pointcloud&) { return true; });
}

}  // namespace vrell
