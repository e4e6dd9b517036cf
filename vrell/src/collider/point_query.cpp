// A bare point and a point cloud of another collider against this collider's members.
#include "pointcloud/pointcloud_vs_shape.h"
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

}  // namespace

bool collider_vs_point(Vec3f p, const Collider& col) {
  const ShapeKindMask m = col.mask;
  if (m == 0) return false;
  const Sphere bound{p, 0.0f};
  if ((m & kMaskSpheres) && query_kernels::over_spheres(spheres_vs_sphere_instances, col.spheres, p, 0.0f))
    return true;
  if ((m & kMaskPoints) && spheres_vs_sphere_dispatch(col.points.bounds, bound)) return true;
  if ((m & kMaskCapsules) &&
      prefiltered(col.capsules.items.count, col.capsules.bounds, bound,
                  [&](std::uint64_t i) { return point_in_capsule_row(capsule_row(col.capsules.items, i), p); }))
    return true;
  if ((m & kMaskCuboids) &&
      prefiltered(col.cuboids.items.count, col.cuboids.bounds, bound,
                  [&](std::uint64_t i) { return box_excess(cuboid_soa_get(col.cuboids.items, i), p) <= 0.0f; }))
    return true;
  if ((m & kMaskCylinders) &&
      prefiltered(col.cylinders.items.count, col.cylinders.bounds, bound,
                  [&](std::uint64_t i) { return point_in_cylinder_row(cylinder_row(col.cylinders.items, i), p); }))
    return true;
  if ((m & kMaskPolytopes) &&
      prefiltered(col.polytopes.items.size(), col.polytopes.bounds, bound,
                  [&](std::uint64_t i) { return polytope_contains_point(p, col.polytopes.items[i]); }))
    return true;
  if ((m & kMaskPointclouds) && pointclouds_vs_sphere(col.pointclouds, bound)) return true;
  return false;
}

bool collider_vs_pointcloud(const Pointcloud& cloud, const Collider& col) {
  if (col.mask == 0) return false;
  return collider_vs_pointcloud(cloud, member_bounding_sphere(cloud), col);
}

bool collider_vs_pointcloud(const Pointcloud& cloud, const Sphere& bound, const Collider& col) {
  const ShapeKindMask m = col.mask;
  if (m == 0) return false;
  // The cloud's bounds row, as the collider's point-cloud set bounds its clouds: every member
  // that the cloud can touch passes it once the two are grown by the cloud's slack and the
  // member's (none for spheres and points, whose rows are themselves), each set's rows first
  // screened all at once by the most those can be (walk_with_slack).
  const BoundSlack slack = pointcloud_row_slack(cloud);
  const auto near = [&](std::uint64_t n, const SphereSoa& rows, const RowsReach& reach, const BoundSlack& member,
                        auto&& test) {
    if (slack.rate == 0.0 && member.rate == 0.0) return prefiltered(n, rows, bound, test);
    const auto toward = [&](const Sphere& row, std::uint64_t) {
      return bound_slack(slack, bound, row) + bound_slack(member, row, bound);
    };
    return walk_with_slack(n, rows, reach, member, bound, slack, toward, test);
  };
  if ((m & kMaskSpheres) && col.spheres.count != 0) {
    const SphereColumns c = sphere_columns(col.spheres);
    const auto touches = [&](std::uint64_t i) { return pointcloud_vs_sphere(cloud, sphere_row(c, i)); };
    if (slack.rate != 0.0) {
      if (near(c.n, col.spheres, col.spheres_reach, {}, touches)) return true;
    } else if (query_kernels::over_spheres(spheres_vs_sphere_instances, col.spheres, bound.center, bound.radius)) {
      for (std::uint64_t i = 0; i < c.n; ++i)
        if (touches(i)) return true;
    }
  }
  if ((m & kMaskPoints) &&
      near(col.points.items.size(), col.points.bounds, col.points.reach, {}, [&](std::uint64_t i) {
        return pointcloud_vs_sphere(cloud, {col.points.items[i], 0.0f});
      }))
    return true;
  if ((m & kMaskCapsules) &&
      near(col.capsules.items.count, col.capsules.bounds, col.capsules.reach, kItemSphereSlack, [&](std::uint64_t i) {
        return pointcloud_vs_capsule(cloud, capsule_row(col.capsules.items, i));
      }))
    return true;
  if ((m & kMaskCuboids) &&
      near(col.cuboids.items.count, col.cuboids.bounds, col.cuboids.reach, kItemSphereSlack, [&](std::uint64_t i) {
        return pointcloud_vs_cuboid(cloud, cuboid_soa_get(col.cuboids.items, i));
      }))
    return true;
  if ((m & kMaskCylinders) &&
      near(col.cylinders.items.count, col.cylinders.bounds, col.cylinders.reach, kItemSphereSlack, [&](std::uint64_t i) {
        return pointcloud_vs_cylinder(cloud, cylinder_row(col.cylinders.items, i));
      }))
    return true;
  if ((m & kMaskSegments) &&
      near(col.segments.items.size(), col.segments.bounds, col.segments.reach, kItemSphereSlack, [&](std::uint64_t i) {
        return pointcloud_vs_segment(cloud, col.segments.items[i]);
      }))
    return true;
  if ((m & kMaskPolygons) &&
      near(col.polygons.items.size(), col.polygons.bounds, col.polygons.reach, kItemSphereSlack, [&](std::uint64_t i) {
        return pointcloud_vs_polygon(cloud, col.polygons.items[i]);
      }))
    return true;
  if ((m & kMaskPolytopes) &&
      near(col.polytopes.items.size(), col.polytopes.bounds, col.polytopes.reach, kItemSphereSlack, [&](std::uint64_t i) {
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
  if ((m & kMaskPointclouds) && pointclouds_vs_pointcloud(col.pointclouds, cloud, bound)) return true;
  return false;
}

}  // namespace vrell
