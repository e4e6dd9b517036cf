/*
 * Pins length, normalization, length clamping and products, including how they behave when squared
 * lengths overflow, underflow or are NaN. The normalizing functions share one criterion, whether
 * the reciprocal length is usable, and differ in what they return when it is not. Bit-exact
 * expectations also fix the order of operations, since multiplying by a reciprocal and dividing
 * round differently.
 */
#include "vmath/vec_length.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace vmath_test {
namespace {

TEST(VecLength, NormalizeMultipliesByTheReciprocal) {
  const Vec3 v{3, 4, 0};
  EXPECT_EQ(length(v), 5.0);
  EXPECT_EQ(length_squared(v), 25.0);
  EXPECT_EQ(length_recip(v), 0.2);
  // 3·0.2 rounds up, while (3 / 5)·1 is exact.
  EXPECT_TRUE(bit_equal(normalize(v), Vec3{0.6000000000000001, 0.8, 0.0}));
  EXPECT_TRUE(bit_equal(clamp_length_max(v, 1.0), Vec3{0.6, 0.8, 0.0}));
  const auto [u, l] = normalize_and_length(Vec2{3, 4});
  EXPECT_TRUE(bit_equal(u, Vec2{0.6000000000000001, 0.8}));
  EXPECT_EQ(l, 5.0);
}

// Each row: a receiver whose reciprocal length is or is not usable.
TEST(VecLength, FallbacksWhenTheReciprocalIsNotUsable) {
  struct Row {
    Vec3 v;
    bool usable;
  };
  // Usable means a reciprocal that is finite and above 0. Zero and 1e-200 give inf, while 1e200
  // and inf give 0. For 1e-160 the square is about 1e-320, still non-zero, so the reciprocal is
  // near 1e160.
  const Row rows[] = {
      {{0, 0, 0}, false},      {{1e200, 0, 0}, false},   // squared length overflows
      {{1e-200, 0, 0}, false},                           // squared length underflows to 0
      {{1e-160, 0, 0}, true},                            // subnormal squared length
      {{nan, 0, 0}, false},    {{inf, 0, 0}, false},     {{1, 2, 3}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(show(r.v));
    EXPECT_EQ(try_normalize(r.v).has_value(), r.usable);
    const Vec3 fallback{0, 0, 1};
    const Vec3 n = normalize_or(r.v, fallback);
    const auto [u, l] = normalize_and_length(r.v);
    if (r.usable) {
      // The optional is dereferenced in this branch alone, where it is known to hold a value.
      EXPECT_TRUE(bit_equal(n, *try_normalize(r.v)));
      EXPECT_TRUE(bit_equal(normalize_or_zero(r.v), n));
      EXPECT_TRUE(bit_equal(u, n));
      EXPECT_EQ(l, length(r.v));
    } else {
      EXPECT_EQ(n, fallback);
      EXPECT_TRUE(bit_equal(normalize_or_zero(r.v), Vec3{0, 0, 0}));
      EXPECT_TRUE(bit_equal(u, Vec3{1, 0, 0}));
      // The reported length is 0 for every unusable row, even where length itself would give inf
      // or NaN.
      EXPECT_EQ(l, 0.0);
    }
  }
  EXPECT_TRUE(bit_equal(normalize(Vec3{0, 0, 0}), vec3::nan));
  // Plain normalize has no fallback: the length overflows to inf, its reciprocal is 0, and so is
  // the product. With an infinite component the product is inf·0 = NaN.
  EXPECT_TRUE(bit_equal(normalize(Vec3{1e200, 0, 0}), Vec3{0, 0, 0}));
  EXPECT_TRUE(bit_equal(normalize(Vec3{inf, 0, 0}), Vec3{nan, 0, 0}));
  EXPECT_EQ(length_recip(Vec3{0, 0, 0}), inf);
  EXPECT_EQ(length(Vec3{1e154, 1e154, 0}), inf);  // no rescaling
  const auto [u4, l4] = normalize_and_length(Vec4{0, 0, 0, 0});
  EXPECT_EQ(u4, vec4::unit_x);
  EXPECT_EQ(l4, 0.0);
}

TEST(VecLength, IsNormalizedToleratesTheSquaredLength) {
  // The bound on the squared length is about 2e-4: 1.00009² is off by 1.8e-4 and passes, 1.0001²
  // is off by 2.0001e-4 and fails.
  EXPECT_TRUE(is_normalized(Vec3{1.00009, 0, 0}));
  EXPECT_TRUE(is_normalized(Vec3{0.9999, 0, 0}));
  EXPECT_FALSE(is_normalized(Vec3{1.0001, 0, 0}));
  EXPECT_FALSE(is_normalized(Vec3{1, 0.02, 0}));
  EXPECT_FALSE(is_normalized(Vec3{0, 0, 0}));
  EXPECT_FALSE(is_normalized(Vec3{nan, 0, 0}));
}

TEST(VecLength, ClampLengthBoundsAreTakenAsGiven) {
  // min 3 > max 2: the minimum is tested first.
  EXPECT_EQ(clamp_length(Vec3{2.5, 0, 0}, 3, 2), (Vec3{3, 0, 0}));
  EXPECT_EQ(clamp_length(Vec3{4, 0, 0}, 3, 2), (Vec3{2, 0, 0}));
  // The bound is compared squared: 0.01 is below (-1)² = 1, so the vector is rescaled to length
  // -1, which flips it and the signs of its zeros.
  EXPECT_TRUE(bit_equal(clamp_length_min(Vec3{0.1, 0, 0}, -1), Vec3{-1.0, -0.0, -0.0}));
  // Scaling a zero vector up divides 0 by 0.
  EXPECT_TRUE(bit_equal(clamp_length_min(Vec3{0, 0, 0}, 1), vec3::nan));
  EXPECT_TRUE(bit_equal(clamp_length_max(Vec3{-2, 3, 0}, 0), Vec3{-0.0, 0.0, 0.0}));
  // Comparisons with a NaN bound are false, so that bound has no effect. In the next case the
  // maximum of 2 still applies.
  EXPECT_EQ(clamp_length_max(Vec3{5, 0, 0}, nan), (Vec3{5, 0, 0}));
  EXPECT_EQ(clamp_length(Vec3{5, 0, 0}, nan, 2), (Vec3{2, 0, 0}));
  EXPECT_EQ(clamp_length(Vec3{1, 0, 0}, 0.5, 2), (Vec3{1, 0, 0}));
}

TEST(VecLength, DotCrossAndDistance) {
  EXPECT_EQ(dot(Vec3{1, 2, 3}, Vec3{4, 5, 6}), 32.0);
  EXPECT_EQ(cross(Vec3{1, 0, 0}, Vec3{0, 1, 0}), (Vec3{0, 0, 1}));
  EXPECT_EQ(cross(Vec3{1, 2, 3}, Vec3{2, 4, 6}), (Vec3{0, 0, 0}));
  // Sums grouped from the left: (1e308 + 1e308) overflows before the -1e308 arrives.
  EXPECT_EQ(dot(Vec3{1e154, 1e154, 1e154}, Vec3{1e154, 1e154, -1e154}), inf);
  // Here the first two products cancel before the third is added. The expected value is written as
  // a product so that it carries the same rounding.
  EXPECT_EQ(dot(Vec3{1e154, -1e154, 1e154}, Vec3{1e154, 1e154, 1e154}), 1e154 * 1e154);
  EXPECT_EQ(distance(Vec2{1, 1}, Vec2{4, 5}), 5.0);
  EXPECT_EQ(distance_squared(Vec4{1, 1, 1, 1}, Vec4{2, 2, 2, 2}), 4.0);
}

}  // namespace
}  // namespace vmath_test
