/*
 * Answers whether members of two stores, or one query and a store, touch, by putting cheap lane
 * filters in front of exact pair tests. A reject filter may end a search with false and an accept
 * filter with true; the other answer of either leaves the exact tests to decide. The single-query
 * deciders first count the rows whose bounds reach the query, then either test just those rows or,
 * when the set counts as dense, run the filters and a full scan.
 */
#include "column_kernels/cylinders/cylinder_entries.h"

#include "cylinder/cylinder_vs_capsule.h"
#include "cylinder/cylinder_vs_cuboid.h"
#include "cylinder/cylinder_vs_cylinder.h"
#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"
#include "shapes/spheres_apart.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"
#include "column_kernels/cylinders/cuboids_vs_cylinder.h"
#include "column_kernels/cylinders/cylinders_vs_capsule.h"
#include "column_kernels/cylinders/cylinders_vs_cylinder.h"
#include "column_kernels/cylinders/cylinders_vs_sphere.h"
#include "column_kernels/density_rule.h"
#include "column_kernels/scoped_screen.h"
#include "column_kernels/spheres/spheres_count_vs_sphere.h"
#include "column_kernels/spheres/spheres_vs_sphere.h"
#include "varying/dispatch.h"

namespace vrell {

namespace {

// Cylinders share the capsule store's layout, so the kind argument is what makes the row come back
// as a cylinder.
Cylinder cylinder_row(const CapsuleSet& set, std::uint64_t i) { return capsule_soa_get<CylinderKind>(set.items, i); }

// The sparse branch: `exact` on each element of the scope whose bound reaches `bound`.
template <class Exact>
bool overlapping_elements_touch(const CapsuleSet& set, const Sphere& bound, RowScope scope, Exact&& exact) {
  return screened_rows(set.bounds, set.items.count, bound, scope,
                       [&](std::size_t i) { return exact(cylinder_row(set, i)); });
}

}  // namespace

// With both stores known to be non-empty, the choice of instance is left to dispatch.
bool cylinders_vs_spheres_dispatch(const SphereSoa& spheres, const CapsuleSet& cylinders) {
  if (spheres.count == 0 || cylinders.items.count == 0) return false;
  return lanewright::dispatch(cylinders_vs_spheres_instances, spheres, cylinders);
}

bool cylinders_vs_cylinder_dispatch(const CapsuleSet& cylinders, const Sphere& query_bounds, const Vec3f& p1,
                                    const Vec3f& dir, float radius, float dir_len_sq, float rdv) {
  return lanewright::dispatch(cylinders_vs_cylinder_instances, cylinders, query_bounds, p1, dir, radius, dir_len_sq,
                              rdv);
}

bool cuboids_vs_cylinders_collide(const CapsuleSet& cylinders, const CuboidSet& cuboids) {
  if (cylinders.items.count == 0 || cuboids.items.count == 0) return false;
  // A single filter pass can spare the whole double loop: 100 cylinders and 200 cuboids would
  // otherwise mean up to 20000 exact tests.
  if (!lanewright::dispatch(cuboids_vs_cylinders_instances, cylinders.items, cuboids)) return false;
  for (std::uint64_t i = 0; i < cylinders.items.count; ++i) {
    const Cylinder c = cylinder_row(cylinders, i);
    for (std::uint64_t j = 0; j < cuboids.items.count; ++j)
      if (cylinder_vs_cuboid_bounded(c, cuboid_soa_get(cuboids.items, j))) return true;
  }
  return false;
}

bool cylinders_vs_capsules_collide(const CapsuleSet& capsules, const CapsuleSet& cylinders) {
  if (capsules.items.count == 0 || cylinders.items.count == 0) return false;
  // This filter proves contact, so true is final, while false still requires the per-capsule
  // search below.
  if (lanewright::dispatch(cylinders_vs_capsules_instances, capsules.items, cylinders)) return true;
  for (std::uint64_t i = 0; i < capsules.items.count; ++i)
    if (cylinders_vs_capsule_collide(capsule_soa_get<CapsuleKind>(capsules.items, i), cylinders)) return true;
  return false;
}

// The order matters for cost, not just for correctness: count, accept filter, reject filter, then
// exact tests. The scope limits the count and the sparse branch; the dense steps below run over
// all n rows.
bool cylinders_vs_capsule_collide(const Capsule& query, const CapsuleSet& cylinders, RowScope scope) {
  const Sphere bound = item_bounding_sphere(query);
  const std::uint64_t n = cylinders.items.count;
  if (n == 0) return false;
  const std::uint64_t k = screened_count(cylinders.bounds, n, bound, scope);
  // No bound in the scope reaches the query, so there is nothing to test exactly.
  if (k == 0) return false;
  if (!dense_set(k, n))
    return overlapping_elements_touch(cylinders, bound, scope,
                                      [&](const Cylinder& c) { return cylinder_vs_capsule(c, query); });
  if (lanewright::dispatch(cylinders_vs_capsule_instances, cylinders, bound, query.p1, query.dir, query.radius))
    return true;
  const float e = length_squared(query.dir);
  // Writing the test as !(e <= kDegenerate) sends a NaN length through the filter too, which e >
  // kDegenerate would not. A capsule with dir = (0, 0, 0) has e = 0, skips the filter and goes
  // straight to the exact loop.
  if (!(e <= kDegenerate) &&
      !cylinders_vs_cylinder_dispatch(cylinders, bound, query.p1, query.dir, query.radius, e, query.rdv))
    return false;
  for (std::uint64_t i = 0; i < n; ++i) {
    const Cylinder c = cylinder_row(cylinders, i);
    // The sphere here is derived from the row itself, not read from the set's stored bounds.
    if (spheres_apart(pair_bounding_sphere(c), bound)) continue;
    if (cylinder_vs_capsule(c, query)) return true;
  }
  return false;
}

bool cylinders_vs_cylinder_collide(const Cylinder& query, const CapsuleSet& cylinders, RowScope scope) {
  const Sphere bound = item_bounding_sphere(query);
  const std::uint64_t n = cylinders.items.count;
  if (n == 0) return false;
  const std::uint64_t k = screened_count(cylinders.bounds, n, bound, scope);
  if (k == 0) return false;
  if (!dense_set(k, n))
    return overlapping_elements_touch(cylinders, bound, scope,
                                      [&](const Cylinder& c) { return cylinder_vs_cylinder(query, c); });
  const float e = length_squared(query.dir);
  // A query with almost no axis length bypasses the reject filter, and its rows get the full
  // cylinder_vs_cylinder instead of the bounded variant. A NaN length fails this comparison and
  // takes the filtered path.
  if (e <= kDegenerate) {
    for (std::uint64_t i = 0; i < n; ++i)
      if (cylinder_vs_cylinder(query, cylinder_row(cylinders, i))) return true;
    return false;
  }
  if (!cylinders_vs_cylinder_dispatch(cylinders, bound, query.p1, query.dir, query.radius, e, query.rdv)) return false;
  // The filter names no row, so the scan starts again from index 0.
  for (std::uint64_t i = 0; i < n; ++i)
    if (cylinder_vs_cylinder_bounded(query, cylinder_row(cylinders, i))) return true;
  return false;
}

}  // namespace vrell
