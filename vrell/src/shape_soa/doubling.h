// Growth of the capsule and cuboid stores: a full store moves to 8 rows, then to twice its rows.
#pragma once

#include <cstdint>
#include <vector>

#include "soa/column_buffer.h"
#include "varying/fault.h"

namespace vrell {

// Makes room for one more row; returns the row to write.
inline std::uint64_t doubling_store_reserve(std::vector<float>& buffer, std::uint64_t columns, std::uint64_t& stride,
                                            std::uint64_t count) {
  check_column_buffer(buffer, columns, stride, count);
  if (count == stride) {
    if (count > UINT64_MAX / 2) lanewright::internal_fault("column store too large");
    const std::uint64_t new_stride = count == 0 ? 8 : 2 * count;
    buffer = regrow_columns(buffer, columns, stride, count, new_stride);
    stride = new_stride;
  }
  return count;
}

}  // namespace vrell
