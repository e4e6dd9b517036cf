/*
 * Routes overlap queries on capsule, cuboid and sphere stores to the kernel for the processor's
 * level, or to a scalar walk. The set-against-set entries, after an empty check, only dispatch.
 * The two single-query deciders first count the rows whose bounds overlap the query: none ends the
 * call, a dense count goes to the lane kernel, and a sparse one tests the overlapping rows one at
 * a time.
 */
#include "column_kernels/capsules_cuboids/capsule_cuboid_entries.h"

#include "cuboid/pair_tests.h"
#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "shapes/point_queries.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"
#include "column_kernels/capsules_cuboids/capsules_vs_capsule.h"
#include "column_kernels/capsules_cuboids/capsules_vs_sphere.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_capsule.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_cuboid.h"
#include "column_kernels/capsules_cuboids/cuboids_vs_sphere.h"
#include "column_kernels/density_rule.h"
#include "column_kernels/scoped_screen.h"
#include "column_kernels/spheres/spheres_count_vs_sphere.h"
#include "column_kernels/spheres/spheres_vs_sphere.h"
#include "varying/dispatch.h"

namespace vrell {

bool cuboids_vs_spheres_dispatch(const SphereSoa& spheres, const CuboidSet& cuboids) {
  if (spheres.count == 0 || cuboids.items.count == 0) return false;
  return lanewright::dispatch(cuboids_vs_spheres_instances, spheres, cuboids);
}

bool cuboids_vs_capsules_dispatch(const CapsuleSet& capsules, const CuboidSet& cuboids) {
  if (capsules.items.count == 0 || cuboids.items.count == 0) return false;
  // Hands over only the capsules' items, so the kernel gets no bounds for them and must derive
  // what it screens with; the cuboid set goes whole, bounds included.
  return lanewright::dispatch(cuboids_vs_capsules_instances, capsules.items, cuboids);
}

bool capsules_vs_spheres_dispatch(const SphereSoa& spheres, const CapsuleSet& capsules) {
  if (spheres.count == 0 || capsules.items.count == 0) return false;
  return lanewright::dispatch(capsules_vs_spheres_instances, spheres, capsules);
}

bool capsules_vs_capsule_dispatch(const CapsuleSet& capsules, const Sphere& query_bounds, const Vec3f& p1,
                                  const Vec3f& dir, float radius, float dir_len_sq) {
  // Has no empty check of its own. query_bounds must enclose the query capsule, since the scalar
  // kernel skips rows on that screen alone.
  return lanewright::dispatch(capsules_vs_capsule_instances, capsules, query_bounds, p1, dir, radius, dir_len_sq);
}

bool cuboids_vs_cuboid_collide(const Cuboid& query, const CuboidSet& cuboids, RowScope scope) {
  const std::uint64_t n = cuboids.items.count;
  // The length of the half extents is the distance from centre to corner, so the sphere encloses
  // the cuboid however it is turned: half extents (1, 2, 2) give radius 3.
  const Sphere bound{query.center, length(query.half_extents)};
  if (n == 0) return false;
  const std::uint64_t k = screened_count(cuboids.bounds, n, bound, scope);
  // No overlapping bound means no overlapping cuboid, so the exact tests can be skipped.
  if (k == 0) return false;
  if (dense_set(k, n))
    return lanewright::dispatch(cuboids_vs_cuboid_instances, cuboids, bound, query.axes, query.half_extents);
  // The same bound and scope as in the count, so the walk visits the rows that were counted.
  return screened_rows(cuboids.bounds, n, bound, scope, [&](std::size_t i) {
    return cuboid_vs_cuboid_unbounded(query, cuboid_soa_get(cuboids.items, i));
  });
}

bool capsules_vs_sphere_collide(const Sphere& query, const CapsuleSet& capsules, RowScope scope) {
  const std::uint64_t n = capsules.items.count;
  if (n == 0) return false;
  // The query is a sphere already and serves as its own bound.
  const std::uint64_t k = screened_count(capsules.bounds, n, query, scope);
  if (k == 0) return false;
  if (dense_set(k, n)) return lanewright::dispatch(capsules_vs_sphere_instances, capsules, query);
  return screened_rows(capsules.bounds, n, query, scope, [&](std::size_t i) {
    const Capsule c = capsule_soa_get<CapsuleKind>(capsules.items, i);
    // Touching means the centre lies within both radii of the axis: radii 1 and 0.5 give reach
    // 1.5, so a squared distance up to 2.25 passes.
    const float reach = c.radius + query.radius;
    return reach * reach >= length_squared(sub(query.center, capsule_closest_point(c, query.center)));
  });
}

}  // namespace vrell
