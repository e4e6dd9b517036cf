// The bounding-sphere screen of a member set over the rows of a scope (member_sets/row_scope.h):
// over every row the lane kernels' count and any-overlap pass, over a list the element screen of
// each listed row, which decides each row as those kernels do (the same sums in the same order).
// Baseline units only.
#pragma once

#include <cstdint>

#include "member_sets/row_scope.h"
#include "shapes/records.h"
#include "column_kernels/bounds_columns.h"
#include "column_kernels/bounds_screen.h"
#include "column_kernels/spheres/sphere_soa.h"
#include "column_kernels/spheres/spheres_count_vs_sphere.h"
#include "column_kernels/spheres/spheres_vs_sphere.h"
#include "varying/fault.h"

namespace vrell {

// How many rows of the scope pass the screen of the query bound (over every row, the count kernel).
inline std::uint64_t screened_count(const SphereSoa& bounds, std::uint64_t n, const Sphere& bound, RowScope scope) {
  if (scope.every()) return spheres_count_vs_sphere_dispatch(bounds, bound);
  const SphereColumns b = bounds_columns(bounds, n);
  std::uint64_t k = 0;
  for (std::size_t j = 0; j < scope.count; ++j) {
    const std::uint32_t i = scope.rows[j];
    if (i >= b.n) lanewright::internal_fault("index out of range");
    k += bounds_screen_passes(b, i, bound) ? 1 : 0;
  }
  return k;
}

// Whether `test` accepts some row of the scope (of the first n) whose bound passes the screen:
// over every row, after the any-overlap pass, in index order; over a list, in its order.
template <class Test>
bool screened_rows(const SphereSoa& bounds, std::uint64_t n, const Sphere& bound, RowScope scope, Test&& test) {
  if (n == 0) return false;
  if (scope.every() && !spheres_vs_sphere_dispatch(bounds, bound)) return false;
  const SphereColumns b = bounds_columns(bounds, n);
  if (scope.every()) {
    for (std::size_t i = 0; i < b.n; ++i)
      if (bounds_screen_passes(b, i, bound) && test(i)) return true;
    return false;
  }
  for (std::size_t j = 0; j < scope.count; ++j) {
    const std::uint32_t i = scope.rows[j];
    if (i >= b.n) lanewright::internal_fault("index out of range");
    if (bounds_screen_passes(b, i, bound) && test(i)) return true;
  }
  return false;
}

}  // namespace vrell
