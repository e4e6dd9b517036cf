// Growth of the capsule and cuboid stores: a full store moves to 8 rows, then to twice its rows.
#pragma once

#include <cstdint>
#include <vector>

#include "column_kernels/column_buffer.h"
#include "varying/fault.h"

namespace vrell {

// The stride a full store of `stride` rows grows to.
inline std::uint64_t doubling_next(std::uint64_t stride) {
  if (stride > UINT64_MAX / 2) lanewright::internal_fault("column store too large");
  return stride == 0 ? 8 : 2 * stride;
}

// The stride that pushes of one row at a time leave a store of `stride` rows with once it holds
// `rows`: its own while they fit, else the first of the growths above that holds them.
inline std::uint64_t doubling_stride(std::uint64_t stride, std::uint64_t rows) {
  while (stride < rows) stride = doubling_next(stride);
  return stride;
}

// Makes room for one more row; returns the row to write.
inline std::uint64_t doubling_store_reserve(std::vector<float>& buffer, std::uint64_t columns, std::uint64_t& stride,
                                            std::uint64_t count) {
  check_column_buffer(buffer, columns, stride, count);
  if (count == stride) {
    const std::uint64_t new_stride = doubling_next(stride);
    buffer = regrow_columns(buffer, columns, stride, count, new_stride);
    stride = new_stride;
  }
  return count;
}

}  // namespace vrell
