/*
 * Cuts one column out of a flat buffer; both overloads take their offset from column_start, which
 * checks the range first.
 */
#include "varying/columns.h"

#include "varying/fault.h"

namespace lanewright {

namespace {

// Start of the column, or an internal fault when [start, start + count) leaves the buffer.
std::uint64_t column_start(std::uint64_t length, std::uint64_t stride, std::uint64_t count, std::uint64_t column) {
  if (column == 0) {
    if (count > length) internal_fault("index out of range");
    return 0;
  }
  std::uint64_t start = 0, end = 0;
  // Both steps test for overflow, since a wrapped result could pass the length check. With length
  // 128, stride 32 and count 20, column 3 spans 96 to 116, while column 4 would end at 148 and
  // faults.
  if (__builtin_mul_overflow(column, stride, &start) || __builtin_add_overflow(start, count, &end) || end > length) {
    internal_fault("index out of range");
  }
  return start;
}

}  // namespace

std::span<const float> column_slice(std::span<const float> buffer, std::uint64_t stride, std::uint64_t count,
                                    std::uint64_t column) {
  return buffer.subspan(column_start(buffer.size(), stride, count, column), count);
}

std::span<float> column_slice(std::span<float> buffer, std::uint64_t stride, std::uint64_t count,
                              std::uint64_t column) {
  return buffer.subspan(column_start(buffer.size(), stride, count, column), count);
}

}  // namespace lanewright
