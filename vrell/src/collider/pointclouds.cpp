/*
 * Finds whether a cloud of a set touches a query, in two stages: the clouds' bounding rows are
 * screened against the query's bounding sphere, then the clouds that pass get the exact pair test.
 * The screen is shared, and each query supplies its bound, that bound's slack, the rows in scope
 * and the exact test. A separate function bounds how far the screen can reach, for callers that
 * pick rows from the tree first, so it has to cover the same slacks the screen adds.
 */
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
bool clouds_near(const PointcloudSet& set, const Sphere& bound, const BoundSlack& query, RowScope scope, Test&& test) {
  // Row i of `bounds` stands for cloud i of `items`, so the two must keep the same length and
  // order.
  const std::uint64_t n = set.items.size();
  const auto near = [&](std::uint64_t i) { return test(set.items[i]); };
  if (query.rate == 0.0 && set.slack.exact) return prefiltered(n, set.bounds, bound, near, scope);
  const auto slack = [&](const Sphere& row, std::uint64_t i) {
    // The sphere whose slack is taken comes first, so the two calls name the row and the bound in
    // opposite order.
    return bound_slack(pointcloud_row_slack(set.items[i]), row, bound) + bound_slack(query, bound, row);
  };
  return walk_with_slack(n, set.bounds, set.slack.reach, set.slack.most, bound, query, slack, near, scope);
}

}  // namespace

// The result is a distance, 0 where the rows are compared as they are, or NaN where no usable
// limit exists; callers must check for NaN before picking rows by it.
float clouds_reach_past(const Collider& col, const Sphere& bound, const BoundSlack& query) {
  const RowsSlack& s = col.pointclouds.slack;
  if (col.pointclouds.bounds.count == 0 || (query.rate == 0.0 && s.exact)) return 0.0f;
  // Written as a negated "less than" so that a NaN rate is turned away along with an infinite one.
  if (!s.complete || !(s.most.rate < INFINITY) || !(query.rate < INFINITY)) return NAN;
  const Vec3f c = bound.center;
  // Sums in double the sizes that the rates scale with: the bound's centre and radius, the tree's
  // reach and both offsets.
  const double m = (magnitude<double>(c) + std::fabs(double(bound.radius))) +
                   (double(col.tree.reach) + s.most.offset + query.offset);
  // With centre (5, 0, 0), radius 1, reach 10, no offsets and rates adding up to 0.001, m is 16
  // and the result just over 0.016. The extra 2^-20 outweighs the rounding to float below, which
  // might otherwise shorten the reach.
  const double past = (s.most.rate + query.rate) * m * (1.0 + 0x1p-20);
  // A NaN fails this comparison too, and the limit keeps the cast well inside float's range.
  return past < 0x1p60 ? static_cast<float>(past) : NAN;
}

bool pointclouds_vs_sphere(const PointcloudSet& set, const Sphere& sphere, RowScope scope) {
  // The sphere is its own bound, so it brings no slack.
  return clouds_near(set, sphere, BoundSlack{}, scope,
                     [&](const Pointcloud& p) { return pointcloud_vs_sphere(p, sphere); });
}

bool pointclouds_vs_capsule(const PointcloudSet& set, const Capsule& capsule, RowScope scope) {
  // Here the bound is computed from the shape, so it brings the item-sphere slack, as in the other
  // shape queries below.
  return clouds_near(set, item_bounding_sphere(capsule), kItemSphereSlack, scope,
                     [&](const Pointcloud& p) { return pointcloud_vs_capsule(p, capsule); });
}

bool pointclouds_vs_cuboid(const PointcloudSet& set, const Cuboid& cuboid, RowScope scope) {
  return clouds_near(set, item_bounding_sphere(cuboid), kItemSphereSlack, scope,
                     [&](const Pointcloud& p) { return pointcloud_vs_cuboid(p, cuboid); });
}

bool pointclouds_vs_cylinder(const PointcloudSet& set, const Cylinder& cylinder, RowScope scope) {
  return clouds_near(set, item_bounding_sphere(cylinder), kItemSphereSlack, scope,
                     [&](const Pointcloud& p) { return pointcloud_vs_cylinder(p, cylinder); });
}

bool pointclouds_vs_polytope(const PointcloudSet& set, const ConvexPolytope& polytope, RowScope scope) {
  return clouds_near(set, item_bounding_sphere(polytope), kItemSphereSlack, scope,
                     [&](const Pointcloud& p) { return pointcloud_vs_polytope(p, polytope); });
}

bool pointclouds_vs_polygon(const PointcloudSet& set, const ConvexPolygon& polygon, RowScope scope) {
  return clouds_near(set, item_bounding_sphere(polygon), kItemSphereSlack, scope,
                     [&](const Pointcloud& p) { return pointcloud_vs_polygon(p, polygon); });
}

bool pointclouds_vs_segment(const PointcloudSet& set, const LineSegment& segment, RowScope scope) {
  return clouds_near(set, item_bounding_sphere(segment), kItemSphereSlack, scope,
                     [&](const Pointcloud& p) { return pointcloud_vs_segment(p, segment); });
}

bool pointclouds_vs_pointcloud(const PointcloudSet& set, const Pointcloud& cloud, const Sphere& row, RowScope scope) {
  // `row` must be the bounding row of `cloud`, since the slack added to it is read from that
  // cloud.
  return clouds_near(set, row, pointcloud_row_slack(cloud), scope, [&](const Pointcloud& p) {
    if (p.spheres.count == 0 || cloud.spheres.count == 0) return false;
    return pointcloud_vs_pointcloud(cloud, p);  // ties search the member's tree
  });
}

// Stops after the screen: true says only that some row in scope comes within reach, not that its
// cloud touches the sphere.
bool pointcloud_rows_touch(const PointcloudSet& set, const Sphere& sphere, const BoundSlack& slack, RowScope scope) {
  return clouds_near(set, sphere, slack, scope, [](const Pointcloud&) { return true; });
}

}  // namespace vrell
