// Column slices of a column store and their range checks.
#include <gtest/gtest.h>

#include <vector>

#include "varying/columns.h"
#include "varying/fault.h"

namespace {

TEST(ColumnSlice, CutsEachColumnAtItsStride) {
  std::vector<float> buffer(4 * 32);
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = float(i);
  const std::span<const float> all(buffer);
  for (std::uint64_t c = 0; c < 4; ++c) {
    const auto col = lanewright::column_slice(all, 32, 5, c);
    ASSERT_EQ(col.size(), 5u);
    EXPECT_EQ(col.data(), buffer.data() + c * 32);
  }
  const auto mutable_col = lanewright::column_slice(std::span<float>(buffer), 32, 32, 3);
  EXPECT_EQ(mutable_col.data() + 32, buffer.data() + buffer.size());
  EXPECT_TRUE(lanewright::column_slice(std::span<const float>(), 0, 0, 3).empty());
}

TEST(ColumnSlice, RangesOutsideTheBufferAreInternalFaults) {
  std::vector<float> buffer(4 * 32);
  const std::span<const float> all(buffer);
  const struct {
    std::uint64_t stride, count, column;
  } bad[] = {
      {32, 129, 0},                    // x column longer than the buffer
      {32, 33, 3},                     // last column runs past the end
      {40, 1, 4},                      // column beyond the buffer
      {UINT64_MAX / 2, 1, 3},          // c * stride overflows
      {32, UINT64_MAX - 10, 1},        // start + count overflows
  };
  for (const auto& b : bad)
    EXPECT_THROW(lanewright::column_slice(all, b.stride, b.count, b.column), lanewright::InternalFault)
        << b.stride << " " << b.count << " " << b.column;
}

}  // namespace
