// Growth of the capsule and cuboid stores: a full store moves to 8 rows, then to twice its rows.
#pragma once

#include <cstdint>
#include <vector>

#include "soa/column_buffer.h"
#include "varying/fault.h"

namespace vrell {

// The stride that pushes of one row at a time leave a store of `stride` rows with once it holds
// `rows`: its own while they fit, else the first of 8 (from an empty store) or twice the stride,
// again and again, that holds them.
inline std::uint64_t doubling_stride(std::uint64_t stride, std::uint64_t rows) {
  while (stride < rows) {
    if (stride > UINT64_MAX / 2) lanewright::internal_fault("column store too large");
    stride = stride == 0 ? 8 : 2 * stride;
  }
  return stride;
}

// The store with `new_stride` rows per column, in one regrow when that is more than it has; a
// failed allocation leaves it as it was.
inline void doubling_store_regrow(std::vector<float>& buffer, std::uint64_t columns, std::uint64_t& stride,
                                  std::uint64_t count, std::uint64_t new_stride) {
  check_column_buffer(buffer, columns, stride, count);
  if (new_stride <= stride) return;
  buffer = regrow_columns(buffer, columns, stride, count, new_stride);
  stride = new_stride;
}

// Makes room for one more row; returns the row to write.
inline std::uint64_t doubling_store_reserve(std::vector<float>& buffer, std::uint64_t columns, std::uint64_t& stride,
                                            std::uint64_t count) {
  if (count == UINT64_MAX) lanewright::internal_fault("column store too large");
  doubling_store_regrow(buffer, columns, stride, count, doubling_stride(stride, count + 1));
  return count;
}

}  // namespace vrell
