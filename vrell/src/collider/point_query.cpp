// A bare point and a point cloud of another collider against this collider's members.
#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/near_rows.h"
#include "collider/pointclouds.h"
#include "collider/polytope_tests.h"
#include "collider/query.h"
#include "collider/query_kernels.h"
#include "collider/query_steps.h"
#include "pointcloud/bounds.h"
#include "pointcloud/pointcloud_vs_sphere.h"

namespace vrell {

namespace {

float clamp01_nan_kept(float t) { return t == t ? (t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t)) : t; }

bool point_in_capsule_row(const Capsule& c, Vec3f p) {
  Vec3f q;
  if (c.dir.x == 0.0f && c.dir.y == 0.0f) {
    const float t = clamp01_nan_kept(c.rdv * ((p.z - c.p1.z) * c.dir.z));
    q = {c.p1.x, c.p1.y, c.p1.z + c.dir.z * t};
  } else {
    const float t = clamp01_nan_kept(c.rdv * dot(sub(p, c.p1), c.dir));
    q = add(c.p1, scale(c.dir, t));
  }
  return c.radius * c.radius >= length_squared(sub(p, q));
}

bool point_in_cylinder_row(const Cylinder& c, Vec3f p) {
  const Vec3f d = sub(p, c.p1);
  const float t = dot(c.dir, d) * c.rdv;
  if (t < 0.0f || t > 1.0f) return false;
  return c.radius * c.radius >= length_squared(sub(d, scale(c.dir, t)));
}

// The members against the point (`bound` the ball of radius 0 at it) over the rows `near` gives,
// the clouds over `clouds`.
template <class Near>
[[gnu::always_inline]] inline
bool point_vs_rows(Vec3f p, const Sphere& bound, const Collider& col, const Near& near, RowScope clouds) {
  const ShapeKindMask m = col.mask;
  if ((m & kMaskSpheres) && over_rows(near, spheres_vs_sphere_instances, col.spheres, near.of(kSphereRows), p, 0.0f))
    return true;
  if ((m & kMaskPoints) && over_rows(near, spheres_vs_sphere_instances, col.points.bounds, near.of(kPointRows), p, 0.0f))
    return true;
  if ((m & kMaskCapsules) &&
      prefiltered(
          col.capsules.items.count, col.capsules.bounds, bound,
          [&](std::uint64_t i) { return point_in_capsule_row(capsule_row(col.capsules.items, i), p); },
          near.of(kCapsuleRows)))
    return true;
  if ((m & kMaskCuboids) &&
      prefiltered(
          col.cuboids.items.count, col.cuboids.bounds, bound,
          [&](std::uint64_t i) { return box_excess(cuboid_soa_get(col.cuboids.items, i), p) <= 0.0f; },
          near.of(kCuboidRows)))
    return true;
  if ((m & kMaskCylinders) &&
      prefiltered(
          col.cylinders.items.count, col.cylinders.bounds, bound,
          [&](std::uint64_t i) { return point_in_cylinder_row(cylinder_row(col.cylinders.items, i), p); },
          near.of(kCylinderRows)))
    return true;
  if ((m & kMaskPolytopes) &&
      prefiltered(
          col.polytopes.items.size(), col.polytopes.bounds, bound,
          [&](std::uint64_t i) { return polytope_contains_point(p, col.polytopes.items[i]); }, near.of(kPolytopeRows)))
    return true;
  if ((m & kMaskPointclouds) && pointclouds_vs_sphere(col.pointclouds, bound, clouds)) return true;
  return false;
}

// The walk of a collider whose tree serves the query, apart, so that the walk of one without a tree
// sets up nothing of it.
[[gnu::noinline]] bool point_in_tree(Vec3f p, const Collider& col, const Sphere& bound, const NearRows* picked) {
  const QueryRows rows(col, bound, bound, BoundSlack{}, picked);
  return point_vs_rows(p, bound, col, rows.near(), rows.clouds());
}

}  // namespace

bool collider_vs_point(Vec3f p, const Collider& col, const NearRows* picked) {
  if (col.mask == 0) return false;
  const Sphere bound{p, 0.0f};
  if (!picked && !member_tree_walks(col.tree, col)) return point_vs_rows(p, bound, col, EveryRow{}, kEveryRow);
  return point_in_tree(p, col, bound, picked);
}

bool collider_vs_pointcloud(const Pointcloud& cloud, const Collider& col) {
  if (col.mask == 0) return false;
  return collider_vs_pointcloud(cloud, member_bounding_sphere(cloud), col);
}

namespace {

// How far the screens below can reach past the cloud's bound toward a member's row in the tree:
// the cloud's slack and a member's, as clouds_reach_past bounds them; NaN where none does.
float members_reach_past(const Collider& col, const Sphere& bound, const BoundSlack& slack) {
  if (!(slack.rate < INFINITY) || slack.offset != slack.offset) return NAN;
  const Vec3f c = bound.center;
  const double m = (((std::fabs(double(c.x)) + std::fabs(double(c.y))) + std::fabs(double(c.z))) +
                    std::fabs(double(bound.radius))) +
                   (double(col.tree.reach) + slack.offset);
  const double past = (slack.rate + kItemSphereSlack.rate) * m * (1.0 + 0x1p-20);
  const float clouds = clouds_reach_past(col, bound, slack);
  if (!(past < 0x1p60) || clouds != clouds) return NAN;
  return static_cast<float>(past) > clouds ? static_cast<float>(past) : clouds;
}

}  // namespace

bool collider_vs_pointcloud(const Pointcloud& cloud, const Sphere& bound, const Collider& col) {
  const ShapeKindMask m = col.mask;
  if (m == 0) return false;
  // The cloud's bounds row, as the collider's point-cloud set bounds its clouds: every member
  // that the cloud can touch passes it once the two are grown by the cloud's slack and the
  // member's (none for spheres and points, whose rows are themselves), each set's rows first
  // screened all at once by the most those can be (walk_with_slack).
  const BoundSlack slack = pointcloud_row_slack(cloud);
  const bool walks = member_tree_walks(col.tree, col);
  const float past = walks ? members_reach_past(col, bound, slack) : 0.0f;
  const NearRows near = !walks || past != past ? NearRows() : rows_near_ball(col, bound, past);
  const auto near_rows = [&](std::uint64_t n, const SphereSoa& rows, const RowsReach& reach, const BoundSlack& member,
                             RowScope scope, auto&& test) {
    if (slack.rate == 0.0 && member.rate == 0.0) return prefiltered(n, rows, bound, test, scope);
    const auto toward = [&](const Sphere& row, std::uint64_t) {
      return bound_slack(slack, bound, row) + bound_slack(member, row, bound);
    };
    return walk_with_slack(n, rows, reach, member, bound, slack, toward, test, scope);
  };
  if ((m & kMaskSpheres) && col.spheres.count != 0) {
    const SphereColumns c = sphere_columns(col.spheres);
    const RowScope scope = near.of(kSphereRows);
    const auto touches = [&](std::uint64_t i) { return pointcloud_vs_sphere(cloud, sphere_row(c, i)); };
    if (slack.rate != 0.0) {
      if (near_rows(c.n, col.spheres, col.spheres_reach, {}, scope, touches)) return true;
    } else if (over_rows(near, spheres_vs_sphere_instances, col.spheres, scope, bound.center, bound.radius)) {
      if (scope_rows(c.n, scope, touches)) return true;
    }
  }
  if ((m & kMaskPoints) && near_rows(col.points.items.size(), col.points.bounds, col.points.reach, {},
                                     near.of(kPointRows), [&](std::uint64_t i) {
                                       return pointcloud_vs_sphere(cloud, {col.points.items[i], 0.0f});
                                     }))
    return true;
  if ((m & kMaskCapsules) && near_rows(col.capsules.items.count, col.capsules.bounds, col.capsules.reach,
                                       kItemSphereSlack, near.of(kCapsuleRows), [&](std::uint64_t i) {
                                         return pointcloud_vs_capsule(cloud, capsule_row(col.capsules.items, i));
                                       }))
    return true;
  if ((m & kMaskCuboids) && near_rows(col.cuboids.items.count, col.cuboids.bounds, col.cuboids.reach,
                                      kItemSphereSlack, near.of(kCuboidRows), [&](std::uint64_t i) {
                                        return pointcloud_vs_cuboid(cloud, cuboid_soa_get(col.cuboids.items, i));
                                      }))
    return true;
  if ((m & kMaskCylinders) && near_rows(col.cylinders.items.count, col.cylinders.bounds, col.cylinders.reach,
                                        kItemSphereSlack, near.of(kCylinderRows), [&](std::uint64_t i) {
                                          return pointcloud_vs_cylinder(cloud, cylinder_row(col.cylinders.items, i));
                                        }))
    return true;
  if ((m & kMaskSegments) && near_rows(col.segments.items.size(), col.segments.bounds, col.segments.reach,
                                       kItemSphereSlack, near.of(kSegmentRows), [&](std::uint64_t i) {
                                         return pointcloud_vs_segment(cloud, col.segments.items[i]);
                                       }))
    return true;
  if ((m & kMaskPolygons) && near_rows(col.polygons.items.size(), col.polygons.bounds, col.polygons.reach,
                                       kItemSphereSlack, near.of(kPolygonRows), [&](std::uint64_t i) {
                                         return pointcloud_vs_polygon(cloud, col.polygons.items[i]);
                                       }))
    return true;
  if ((m & kMaskPolytopes) && near_rows(col.polytopes.items.size(), col.polytopes.bounds, col.polytopes.reach,
                                        kItemSphereSlack, near.of(kPolytopeRows), [&](std::uint64_t i) {
                                          return pointcloud_vs_polytope(cloud, col.polytopes.items[i]);
                                        }))
    return true;
  if (m & kMaskPlanes)
    for (const Plane& p : col.planes)
      if (pointcloud_vs_plane(cloud, p)) return true;
  if (m & kMaskLines)
    for (const Line& l : col.lines)
      if (pointcloud_vs_line(cloud, l)) return true;
  if (m & kMaskRays)
    for (const Ray& r : col.rays)
      if (pointcloud_vs_ray(cloud, r)) return true;
  if ((m & kMaskPointclouds) && pointclouds_vs_pointcloud(col.pointclouds, cloud, bound, near.of(kCloudRows)))
    return true;
  return false;
}

}  // namespace vrell
