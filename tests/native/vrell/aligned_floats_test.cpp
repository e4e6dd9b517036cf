// The tree's column buffer on both sides of the size from which it asks for huge pages: the start
// keeps the alignment asked for, copies are deep, moves leave an empty source, and every buffer is
// given back as it was taken (a sanitizer build checks the alignment of each release).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "pointcloud/aligned_floats.h"

namespace {

using vrell::AlignedFloats;

constexpr std::size_t kHugePageFloats = (std::size_t{2} << 20) / sizeof(float);

TEST(AlignedFloats, ColumnsOnBothSidesOfTheHugePageSizeKeepTheirAlignmentAndContents) {
  for (const std::size_t n : {std::size_t{1}, std::size_t{1000}, kHugePageFloats - 1, kHugePageFloats,
                              3 * kHugePageFloats + 7}) {
    for (const std::size_t alignment : {std::size_t{4}, std::size_t{32}, std::size_t{64}}) {
      SCOPED_TRACE(testing::Message() << "n " << n << ", alignment " << alignment);
      AlignedFloats zeros(n, alignment);
      ASSERT_EQ(zeros.size(), n);
      EXPECT_EQ(zeros.alignment(), alignment);
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(zeros.data()) % alignment, 0u);
      EXPECT_EQ(zeros.data()[0], 0.0f);
      EXPECT_EQ(zeros.data()[n - 1], 0.0f);

      AlignedFloats column = AlignedFloats::uninitialized(n, alignment);
      for (std::size_t i = 0; i < n; ++i) column.data()[i] = float(i % 4099);
      AlignedFloats copy = column;
      ASSERT_EQ(copy.size(), n);
      EXPECT_NE(copy.data(), column.data());
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(copy.data()) % alignment, 0u);
      EXPECT_EQ(copy.data()[n - 1], float((n - 1) % 4099));

      AlignedFloats moved = std::move(column);
      EXPECT_EQ(column.data(), nullptr);
      EXPECT_EQ(column.size(), 0u);
      EXPECT_EQ(moved.data()[n / 2], float((n / 2) % 4099));
      copy = moved;  // replaces a buffer of the same size class
      zeros = std::move(copy);
      EXPECT_EQ(zeros.data()[n - 1], float((n - 1) % 4099));
    }
  }
}

TEST(AlignedFloats, AssignmentAcrossTheHugePageSizeGivesBackTheOldBuffer) {
  AlignedFloats big(3 * kHugePageFloats, 64);
  AlignedFloats small(10, 64);
  small.data()[9] = 5.0f;
  big = small;
  EXPECT_EQ(big.size(), 10u);
  EXPECT_EQ(big.data()[9], 5.0f);
  small = AlignedFloats(3 * kHugePageFloats, 64);
  EXPECT_EQ(small.size(), 3 * kHugePageFloats);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(small.data()) % 64, 0u);
  big = std::move(small);
  EXPECT_EQ(big.size(), 3 * kHugePageFloats);
  EXPECT_EQ(big.data()[3 * kHugePageFloats - 1], 0.0f);
}

}  // namespace
