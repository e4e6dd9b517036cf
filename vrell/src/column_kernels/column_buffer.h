// The buffer arithmetic shared by the column stores: `columns` columns of `stride` rows each,
// column c of row i at buffer[c * stride + i]. Sizes that overflow and buffers whose size
// disagrees with their stride are internal faults.
#pragma once

#include <cstdint>
#include <vector>

#include "varying/fault.h"

namespace vrell {

// n rounded up to a multiple of 32.
std::uint64_t round_up_32(std::uint64_t n);

// columns * stride, checked for overflow.
std::uint64_t column_buffer_size(std::uint64_t columns, std::uint64_t stride);

// Checks that the buffer holds `columns` columns of `stride` rows and that count <= stride.
void check_column_buffer(const std::vector<float>& buffer, std::uint64_t columns, std::uint64_t stride,
                         std::uint64_t count);

// Moves the first `count` rows of each column into a new zero-filled buffer of `new_stride`
// rows per column (new_stride >= count) and returns it.
std::vector<float> regrow_columns(const std::vector<float>& buffer, std::uint64_t columns, std::uint64_t stride,
                                  std::uint64_t count, std::uint64_t new_stride);

// The index of (column c, row i), checked against the buffer. Inline: a row read back from a store
// asks it once per column.
inline std::uint64_t column_element(const std::vector<float>& buffer, std::uint64_t stride, std::uint64_t column,
                                    std::uint64_t row) {
  std::uint64_t start = 0, index = 0;
  if (row >= stride || __builtin_mul_overflow(column, stride, &start) || __builtin_add_overflow(start, row, &index) ||
      index >= buffer.size())
    lanewright::internal_fault("index out of range");
  return index;
}

}  // namespace vrell
