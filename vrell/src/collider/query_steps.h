// The steps the collider queries share: the overlap count and density rule of a bounded set,
// the any-overlap test and the row test of its bounds, and the records read back from store
// rows. Baseline code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "collider/collider.h"
#include "cuboid/pair_tests.h"
#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "member_sets/row_scope.h"
#include "member_sets/rows_slack.h"
#include "shapes/bounding.h"
#include "shapes/records.h"
#include "column_kernels/scoped_screen.h"
#include "column_kernels/sphere_columns.h"
#include "column_kernels/spheres/sphere_soa.h"
#include "column_kernels/spheres/spheres_count_vs_sphere.h"
#include "column_kernels/spheres/spheres_vs_sphere.h"
#include "varying/dispatch.h"
#include "varying/fault.h"

namespace vrell {

inline constexpr float kInf = std::numeric_limits<float>::infinity();
inline constexpr float kParallel = 1.1920929e-7f;  // 2^-23

// A member set goes to its whole-set kernel when k * 100 >= n * 35 of its bounding spheres
// overlap the query bound (unsigned 64-bit products).
inline constexpr std::uint64_t kDenseSetPercent = 35;

enum class SetPath { skip, dense, sparse };

// n = 0 or no overlapping bound skips the set; otherwise the density rule picks the path, the
// overlaps counted over the rows of the scope (every row: the count kernel).
inline SetPath density_path(std::uint64_t n, const SphereSoa& bounds, const Sphere& bound, RowScope scope = kEveryRow) {
  if (n == 0) return SetPath::skip;
  const std::uint64_t k = screened_count(bounds, n, bound, scope);
  if (k == 0) return SetPath::skip;
  return k * 100 >= n * kDenseSetPercent ? SetPath::dense : SetPath::sparse;
}

// The bounds of a set cut to their rows, each row index checked against the count.
struct BoundRows {
  SphereColumns c;

  // (r_i + R)^2 >= |c_i - C|^2, the differences row minus query; a NaN fails.
  bool passes(std::size_t i, const Sphere& q) const {
    if (i >= c.n) lanewright::internal_fault("index out of range");
    const float dx = c.x[i] - q.center.x;
    const float dy = c.y[i] - q.center.y;
    const float dz = c.z[i] - q.center.z;
    const float s = c.r[i] + q.radius;
    return s * s >= (dx * dx + dy * dy) + dz * dz;
  }
};

inline BoundRows bound_rows(const SphereSoa& bounds) { return {sphere_columns(bounds)}; }

// Row i of a sphere store.
inline Sphere sphere_row(const SphereColumns& c, std::uint64_t i) {
  if (i >= c.n) lanewright::internal_fault("index out of range");
  return {{c.x[i], c.y[i], c.z[i]}, c.r[i]};
}

// The prefiltered walk of a set with bounds: the any-overlap test of the whole bounds store,
// then members 0 .. n - 1 in storage order, each whose bound row passes given to `test`; true
// at the first member that `test` accepts. Over the rows of a scope, each listed row that passes.
template <class Test>
bool prefiltered(std::uint64_t n, const SphereSoa& bounds, const Sphere& bound, Test&& test,
                 RowScope scope = kEveryRow) {
  return screened_rows(bounds, n, bound, scope, test);
}

// Each row index of the scope below n (every row: 0 .. n - 1) to `visit`, which returns true to
// end the walk; a listed row at n or beyond is an internal fault.
template <class Visit>
bool scope_rows(std::uint64_t n, RowScope scope, Visit&& visit) {
  if (scope.every()) {
    for (std::uint64_t i = 0; i < n; ++i)
      if (visit(i)) return true;
    return false;
  }
  for (std::size_t j = 0; j < scope.count; ++j) {
    if (scope.rows[j] >= n) lanewright::internal_fault("index out of range");
    if (visit(std::uint64_t{scope.rows[j]})) return true;
  }
  return false;
}

// The sphere with its radius grown by `slack`; the sphere itself, bit for bit, for a slack of 0.
inline Sphere grown(const Sphere& s, float slack) { return slack == 0.0f ? s : Sphere{s.center, s.radius + slack}; }

// The prefiltered walk for a bound that may reach past itself by a slack that depends on the row:
// row i passes against the bound grown by slack(row i, i). No any-overlap test of the whole store
// comes first, the slack being known only row by row.
template <class Slack, class Test>
bool prefiltered_with_slack(std::uint64_t n, const SphereSoa& bounds, const Sphere& bound, Slack&& slack,
                            Test&& test, RowScope scope = kEveryRow) {
  if (n == 0) return false;
  const BoundRows rows = bound_rows(bounds);
  return scope_rows(n, scope, [&](std::uint64_t i) {
    return rows.passes(i, grown(bound, slack(sphere_row(rows.c, i), i))) && test(i);
  });
}

// Once a screen's pass over a whole store of more rows than this has found some row near, the
// rows are screened again a chunk of this many at a time, so that a walk to a row far into the
// store compares each row of the chunks before it only in the pass.
inline constexpr std::uint64_t kScreenChunk = 32;

// prefiltered_with_slack after a screen by `screen`, the bound grown by no less than any row's
// slack (most_slack, member_sets/rows_slack.h): one any-overlap pass of `screen` over the whole
// store, then, chunk by chunk (kScreenChunk) where a pass finds a row of the chunk near, each
// row that passes `screen` against the bound grown by its own slack. While every row's radius and
// the bound's are at least 0 (screens_by_most), a row that fails `screen` fails its own slack too,
// so the walk gives prefiltered_with_slack's answer. Over the rows of a scope, each listed row
// that passes both.
template <class Slack, class Test>
bool screened_with_slack(std::uint64_t n, const SphereSoa& bounds, const Sphere& bound, const Sphere& screen,
                         Slack&& slack, Test&& test, RowScope scope = kEveryRow) {
  if (n == 0) return false;
  if (!scope.every()) {
    const BoundRows rows = bound_rows(bounds);
    return scope_rows(n, scope, [&](std::uint64_t i) {
      return rows.passes(i, screen) && rows.passes(i, grown(bound, slack(sphere_row(rows.c, i), i))) && test(i);
    });
  }
  if (!spheres_vs_sphere_dispatch(bounds, screen)) return false;
  const BoundRows rows = bound_rows(bounds);
  const SphereColumns& c = rows.c;
  if (n > c.n) lanewright::internal_fault("index out of range");
  for (std::uint64_t start = 0; start < n; start += kScreenChunk) {
    const std::uint64_t end = n - start < kScreenChunk ? n : start + kScreenChunk;
    if (n > kScreenChunk && !lanewright::dispatch(spheres_vs_sphere_instances, c.x + start, c.y + start,
                                                  c.z + start, c.r + start, end - start, screen.center, screen.radius))
      continue;
    for (std::uint64_t i = start; i < end; ++i)
      if (rows.passes(i, screen) && rows.passes(i, grown(bound, slack(sphere_row(c, i), i))) && test(i)) return true;
  }
  return false;
}

// The walk of a set whose tests reach past its rows by at most `rows` toward a bound that reaches
// past itself by `query`, slack(row, i) the sum of the two for row i: screened_with_slack while
// the set's reach allows it (screens_by_most), else prefiltered_with_slack.
template <class Slack, class Test>
bool walk_with_slack(std::uint64_t n, const SphereSoa& bounds, const RowsReach& reach, const BoundSlack& rows,
                     const Sphere& bound, const BoundSlack& query, Slack&& slack, Test&& test,
                     RowScope scope = kEveryRow) {
  if (!screens_by_most(reach, bound)) return prefiltered_with_slack(n, bounds, bound, slack, test, scope);
  return screened_with_slack(n, bounds, bound, grown(bound, most_slack(rows, reach, bound, query)), slack, test,
                             scope);
}

// The sparse path: the prefiltered walk after the count chose it.
template <class Test>
bool sparse(std::uint64_t n, const SphereSoa& bounds, const Sphere& bound, Test&& test, RowScope scope = kEveryRow) {
  return prefiltered(n, bounds, bound, test, scope);
}

// A column store's walk by the density rule: `dense()` where the rule picks the whole-set kernel,
// else the sparse path with `test` over the rows whose bound passes.
template <class Set, class Dense, class Test>
[[gnu::always_inline]] inline bool by_density(const Set& set, const Sphere& bound, RowScope scope, Dense&& dense,
                                              Test&& test) {
  switch (density_path(set.items.count, set.bounds, bound, scope)) {
    case SetPath::dense: return dense();
    case SetPath::sparse: return sparse(set.items.count, set.bounds, bound, test, scope);
    case SetPath::skip: break;
  }
  return false;
}

// The members of kind K whose rows the query's sphere `bound` reaches, of the rows `near` gives, each
// as its record to `test` (the prefiltered walk): a query's rows of a kind whose members it tests
// one by one.
template <class K, class Near, class Test>
[[gnu::always_inline]] inline bool screened(const Collider& col, const Sphere& bound, const Near& near, Test&& test) {
  return prefiltered(
      member_count<K>(col), K::rows(col), bound, [&](std::uint64_t i) { return test(member_record<K>(col, i)); },
      near.of(K::kRows));
}

inline Capsule capsule_row(const CapsuleSoa& store, std::uint64_t i) {
  return capsule_soa_get<CapsuleKind>(store, i);
}
inline Cylinder cylinder_row(const CapsuleSoa& store, std::uint64_t i) {
  return capsule_soa_get<CylinderKind>(store, i);
}

// The excess of a point over an oriented box: the box's own test of a point
// (cuboid_point_dist_sq), so that a sparse pass over the rows decides as the pair test does.
inline float box_excess(const Cuboid& box, Vec3f p) { return cuboid_point_dist_sq(box, p); }

// Every plane has d >= dot(n, x); an empty list holds every point; NaN fails.
inline bool inside_every_plane(const Plane* planes, std::size_t n, Vec3f x) {
  for (std::size_t j = 0; j < n; ++j)
    if (!(planes[j].d >= dot(planes[j].normal, x))) return false;
  return true;
}

}  // namespace vrell
