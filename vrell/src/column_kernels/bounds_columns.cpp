#include "column_kernels/bounds_columns.h"

#include "varying/fault.h"

namespace vrell {

SphereColumns bounds_columns(const SphereSoa& bounds, std::uint64_t elements) {
  // Column c spans buffer[c * stride, c * stride + count); the r column's range lies inside the
  // buffer exactly when all four do.
  std::uint64_t r_start = 0, end = 0;
  if (__builtin_mul_overflow(std::uint64_t(3), bounds.stride, &r_start) ||
      __builtin_add_overflow(r_start, bounds.count, &end) || end > bounds.buffer.size() || elements > bounds.count)
    lanewright::internal_fault("index out of range");
  const float* base = bounds.buffer.data();
  const std::size_t s = std::size_t(bounds.stride);
  return SphereColumns{base, base + s, base + 2 * s, base + 3 * s, std::size_t(elements)};
}

}  // namespace vrell
