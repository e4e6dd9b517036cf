/*
 * Derives a placed cloud's box, the bounding shapes made from it, and the slack by which the
 * cloud's own tests may reach past its bounds row. The cuboid and both spheres start from
 * pointcloud_placed_aabb, so they agree on where the points lie. The slack of a set of rows is
 * folded one cloud at a time into a single RowsSlack.
 */
#include "pointcloud/bounds.h"

#include <algorithm>
#include <cmath>

#include "geom/affine_inverse.h"
#include "geom/stretch.h"
#include "pointcloud/points_aabb.h"
#include "shapes/bounding.h"
#include "column_kernels/sphere_columns.h"
#include "varying/fault.h"

namespace vrell {

Aabb pointcloud_placed_aabb(const Pointcloud& cloud) {
  if (!cloud.inverse_transform || cloud.spheres.count == 0) return points_aabb_dispatch(cloud);
  const Affine3f pose = affine_inverse(*cloud.inverse_transform);
  const PointColumns c = point_columns(cloud.spheres);
  const float inf = INFINITY;
  // Starting inverted lets the first number on an axis set both bounds: 3 is below +inf and above
  // -inf.
  Aabb box{{inf, inf, inf}, {-inf, -inf, -inf}};
  // Each point is mapped before the box grows, since mapping only the stored box's two corners
  // would lose its extent under a rotation.
  for (std::size_t i = 0; i < c.n; ++i) aabb_extend(box, apply_point(pose, {c.x[i], c.y[i], c.z[i]}));
  return box;
}

Cuboid pointcloud_aabb(const Pointcloud& cloud) {
  Cuboid out{{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}, true};
  if (cloud.spheres.count == 0) return out;
  const Aabb b = pointcloud_placed_aabb(cloud);
  const float p = cloud.point_radius;
  const Vec3f lo{b.lo.x - p, b.lo.y - p, b.lo.z - p}, hi{b.hi.x + p, b.hi.y + p, b.hi.z + p};
  out.center = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
  out.half_extents = {(hi.x - lo.x) * 0.5f, (hi.y - lo.y) * 0.5f, (hi.z - lo.z) * 0.5f};
  return out;
}

Sphere pointcloud_broadphase(const Pointcloud& cloud) {
  if (cloud.spheres.count == 0) return {{0, 0, 0}, 0.0f};
  const Aabb b = pointcloud_placed_aabb(cloud);
  const float dx = b.hi.x - b.lo.x, dy = b.hi.y - b.lo.y, dz = b.hi.z - b.lo.z;
  return {{(b.lo.x + b.hi.x) * 0.5f, (b.lo.y + b.hi.y) * 0.5f, (b.lo.z + b.hi.z) * 0.5f},
          std::sqrt(dz * dz + (dy * dy + dx * dx)) * 0.5f + cloud.point_radius};
}

Sphere item_bounding_sphere(const Pointcloud& cloud) {
  const Aabb b = pointcloud_placed_aabb(cloud);
  return pointcloud_box_sphere(b.lo, b.hi, cloud.point_radius, cloud.spheres.count);
}

bool pointcloud_pose_rigid(const Pointcloud& cloud) {
  return !cloud.inverse_transform || keeps_lengths(cloud.inverse_transform->m);
}

Sphere member_bounding_sphere(const Pointcloud& cloud) {
  // Clouds without points are let through first, or a non-rigid pose would give them a sphere that
  // every query passes.
  if (cloud.spheres.count == 0 || pointcloud_pose_rigid(cloud)) return item_bounding_sphere(cloud);
  return {{0, 0, 0}, INFINITY};
}

namespace {

constexpr double kRowRate = 0x1p-19;
constexpr double kMostExcess = 0x1p-10;

}  // namespace

BoundSlack pointcloud_row_slack(const Pointcloud& cloud) {
  if (pointcloud_row_exact(cloud)) return {};
  if (!cloud.inverse_transform) return {kRowRate, 0.0};
  const double e = gram_excess(cloud.inverse_transform->m);
  // Negated so that a NaN excess leaves here too; an excess of exactly 2^-10 still gets a finite
  // rate, 2^-19 + 2^-9.
  if (!(e <= kMostExcess)) return {INFINITY, 0.0};
  return {kRowRate + 2.0 * e, length_f64(cloud.inverse_transform->t)};
}

void add_row_slack(RowsSlack& slack, const Pointcloud& cloud, const Sphere& row) {
  const bool exact = pointcloud_row_exact(cloud);
  // Cleared before the early returns below, so a row that ends the fold early still marks the set
  // as inexact.
  if (!exact) slack.exact = false;
  // A row whose radius is not finite passes or fails every bound as it is (bound_slack), and one
  // whose slack is NaN fails every bound. A query's slack reaches exact rows too.
  if (!add_row_reach(slack.reach, row)) {
    slack.complete = false;
    return;
  }
  if (exact) return;
  const BoundSlack s = pointcloud_row_slack(cloud);
  if (s.rate == INFINITY) {
    slack.most.rate = INFINITY;
    return;
  }
  // std::max(offset, NaN) would return the old offset and lose the NaN, so it is recorded in
  // `complete` instead.
  if (std::isnan(s.offset)) {
    slack.complete = false;
    return;
  }
  // The two maxima may come from different clouds: (2^-19, 5) and (2^-18, 1) fold to (2^-18, 5),
  // which covers both.
  slack.most.rate = std::max(slack.most.rate, s.rate);
  slack.most.offset = std::max(slack.most.offset, s.offset);
}

RowsSlack pointcloud_rows_slack(std::span<const Pointcloud> clouds, const SphereSoa& rows) {
  RowsSlack slack;
  if (clouds.empty()) return slack;
  const SphereColumns c = sphere_columns(rows);
  if (c.n != clouds.size()) lanewright::internal_fault("point-cloud rows and clouds differ in count");
  for (std::size_t i = 0; i < clouds.size(); ++i) add_row_slack(slack, clouds[i], {{c.x[i], c.y[i], c.z[i]}, c.r[i]});
  return slack;
}

}  // namespace vrell
