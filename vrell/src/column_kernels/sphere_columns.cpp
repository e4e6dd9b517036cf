#include "column_kernels/sphere_columns.h"

#include <cstdint>

#include "varying/fault.h"

namespace vrell {

namespace {

// The buffer of a store whose first `columns` columns are read, checked once: column c runs from
// c * stride to c * stride + count, so the last one ends furthest and its check (with the
// overflow checks) covers the others.
const float* checked_columns(const SphereSoa& spheres, std::uint64_t columns) {
  std::uint64_t start = 0, end = 0;
  if (__builtin_mul_overflow(columns - 1, spheres.stride, &start) || __builtin_add_overflow(start, spheres.count, &end) ||
      end > spheres.buffer.size()) {
    lanewright::internal_fault("index out of range");
  }
  return spheres.buffer.data();
}

}  // namespace

PointColumns point_columns(const SphereSoa& spheres) {
  const float* b = checked_columns(spheres, 3);
  return PointColumns{b, b + spheres.stride, b + 2 * spheres.stride, std::size_t(spheres.count)};
}

SphereColumns sphere_columns(const SphereSoa& spheres) {
  const float* b = checked_columns(spheres, 4);
  return SphereColumns{b, b + spheres.stride, b + 2 * spheres.stride, b + 3 * spheres.stride,
                       std::size_t(spheres.count)};
}

}  // namespace vrell
