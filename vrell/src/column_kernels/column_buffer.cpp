/*
 * Sizes, checks and regrows column-by-column float storage; allocation and validation both go
 * through column_buffer_size, so they share one overflow check.
 */
#include "column_kernels/column_buffer.h"

#include <algorithm>

#include "varying/fault.h"

namespace vrell {

std::uint64_t round_up_32(std::uint64_t n) {
  std::uint64_t padded = 0;
  // Adding 31 and then clearing the low five bits takes 33 to 64 and leaves 0 and 32 unchanged.
  if (__builtin_add_overflow(n, std::uint64_t{31}, &padded)) lanewright::internal_fault("column store too large");
  return padded & ~std::uint64_t{31};
}

std::uint64_t column_buffer_size(std::uint64_t columns, std::uint64_t stride) {
  std::uint64_t size = 0;
  if (__builtin_mul_overflow(columns, stride, &size) || size > std::vector<float>().max_size())
    lanewright::internal_fault("column store too large");
  return size;
}

void check_column_buffer(const std::vector<float>& buffer, std::uint64_t columns, std::uint64_t stride,
                         std::uint64_t count) {
  if (count > stride || buffer.size() != column_buffer_size(columns, stride))
    lanewright::internal_fault("index out of range");
}

std::vector<float> regrow_columns(const std::vector<float>& buffer, std::uint64_t columns, std::uint64_t stride,
                                  std::uint64_t count, std::uint64_t new_stride) {
  check_column_buffer(buffer, columns, stride, count);
  if (new_stride < count) lanewright::internal_fault("index out of range");
  // Column starts depend on the stride, so a plain resize would misplace every column but the
  // first: going from 32 to 64 rows, column 2 moves from index 64 to 128.
  std::vector<float> grown(column_buffer_size(columns, new_stride), 0.0f);
  if (count != 0)  // a store's first rows: nothing to move, column by column
    for (std::uint64_t c = 0; c < columns; ++c)
      std::copy_n(buffer.begin() + c * stride, count, grown.begin() + c * new_stride);
  return grown;
}

}  // namespace vrell
