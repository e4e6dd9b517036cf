/*
 * Pins the componentwise functions, the reductions to a scalar or an index, and the predicates at
 * their edge cases. Many expectations depend on which operand a comparison returns when it is
 * false, or on the order in which components are combined, so rewriting an expression into a
 * mathematically equal one can break them. bit_equal accepts any NaN, so the sign of a NaN is
 * checked with std::signbit.
 */
#include "vmath/vec_elementwise.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace vmath_test {
namespace {

// The second operand wins on NaN and on ties, in min, max and clamp alike.
TEST(VecElementwise, MinMaxTakeTheSecondOperandOnNanAndTies) {
  // The results match a > b ? a : b for each component: 1 > 2, nan > 0 and 3 > nan are all false,
  // so the second operand is returned.
  EXPECT_TRUE(bit_equal(max(Vec3{1, nan, 3}, Vec3{2, 0, nan}), Vec3{2, 0, nan}));
  EXPECT_TRUE(bit_equal(min(Vec3{1, nan, 3}, Vec3{2, 0, nan}), Vec3{1, 0, nan}));
  EXPECT_TRUE(bit_equal(max(Vec2{0.0, -0.0}, Vec2{-0.0, 0.0}), Vec2{-0.0, 0.0}));
  EXPECT_TRUE(bit_equal(min(Vec2{0.0, -0.0}, Vec2{-0.0, 0.0}), Vec2{-0.0, 0.0}));
  EXPECT_EQ(max(Vec3{1, 2, 3}, Vec3{0, 5, 0}), (Vec3{1, 5, 3}));
  // The lower bound is applied first and the upper bound last, so with crossed bounds the upper
  // one wins: -5 is raised to 3, then cut to 1.
  EXPECT_EQ(clamp(Vec2{5, -5}, Vec2{3, 3}, Vec2{1, 1}), (Vec2{1, 1}));
  EXPECT_EQ(clamp(Vec2{nan, 0}, Vec2{-1, -1}, Vec2{1, 1}), (Vec2{-1, 0}));
  // max(0.5, nan) is NaN, and min(nan, 1) then returns 1, so a NaN lower bound yields the upper
  // bound.
  EXPECT_EQ(clamp(Vec2{0.5, 0.5}, Vec2{nan, 0}, Vec2{1, 1}), (Vec2{1, 0.5}));
  EXPECT_TRUE(std::isnan(clamp(Vec2{0.5, 0.5}, Vec2{0, 0}, Vec2{nan, 1}).x));
}

TEST(VecElementwise, ReductionsAndPositions) {
  struct Row {
    Vec3 v;
    double max_e, min_e;
    std::size_t max_p, min_p;
  };
  // The element values fold from the right: the minimum of {1, nan, 2} is min(1, min(nan, 2)) = 1,
  // where a left fold would give 2. The positions come from a scan that moves on a strict
  // improvement, so the first of equal values is kept.
  const Row rows[] = {
      {{nan, 1, 2}, 2, 1, 0, 0},  // a NaN in x stays the best value of the scan
      {{1, nan, 2}, 2, 1, 2, 0},
      {{1, 2, nan}, nan, nan, 1, 0},
      {{1, 3, 3}, 3, 1, 1, 0},
      {{3, 1, 1}, 3, 1, 0, 1},
      {{nan, 5, 7}, 7, 5, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(show(r.v));
    EXPECT_TRUE(same_bits(max_element(r.v), r.max_e));
    EXPECT_TRUE(same_bits(min_element(r.v), r.min_e));
    EXPECT_EQ(max_position(r.v), r.max_p);
    EXPECT_EQ(min_position(r.v), r.min_p);
  }
  EXPECT_EQ(max_position(Vec4{1, 2, nan, 3}), 3u);
  // Two components do not follow the scan, which would stay at 0 here. The results match x >= y ?
  // 0 : 1 for the maximum and x <= y ? 0 : 1 for the minimum, so a NaN gives 1 and a tie gives 0.
  EXPECT_EQ(max_position(Vec2{nan, 1}), 1u);
  EXPECT_EQ(min_position(Vec2{1, nan}), 1u);
  EXPECT_EQ(max_position(Vec2{2, 2}), 0u);
  EXPECT_TRUE(bit_equal(max_element(Vec2{0.0, -0.0}), -0.0));  // the later of two equal values

  // Sums run left to right: the first two terms overflow to inf and the last cannot bring it back.
  // In the next case they cancel to 0 first.
  EXPECT_EQ(element_sum(Vec3{1e308, 1e308, -1e308}), inf);
  EXPECT_EQ(element_sum(Vec3{-1e308, 1e308, 1e308}), 1e308);
  EXPECT_TRUE(std::isnan(element_product(Vec3{1e200, 1e200, 0.0})));
  EXPECT_EQ(element_product(Vec4{1, 2, 3, 4}), 24.0);
}

TEST(VecElementwise, MulAddRoundsOnce) {
  const double e = 0x1p-52;
  // The exact product is 1 - 2^-104. Rounded on its own it becomes 1 and the sum 0, so a separate
  // multiply and add would fail.
  EXPECT_EQ(mul_add(Vec2{1 + e, 0}, Vec2{1 - e, 0}, Vec2{-1, 0}).x, -0x1p-104);
  EXPECT_EQ(mul_add(Vec3{2, 3, 4}, Vec3{5, 6, 7}, Vec3{1, 1, 1}), (Vec3{11, 19, 29}));
}

TEST(VecElementwise, EuclideanDivision) {
  // The remainder is kept non-negative whatever the signs: -7 = 2·(-4) + 1 and 7 = -2·(-3) + 1.
  EXPECT_EQ(div_euclid(Vec2{-7, 7}, Vec2{2, -2}), (Vec2{-4, -3}));
  EXPECT_EQ(rem_euclid(Vec2{-7, 7}, Vec2{2, -2}), (Vec2{1, 1}));
  // -2 is a multiple of 2, and the zero remainder keeps the dividend's sign.
  EXPECT_TRUE(bit_equal(rem_euclid(Vec2{-7, -2}, Vec2{-2, 2}), Vec2{1, -0.0}));
  EXPECT_EQ(div_euclid(Vec2{1, -1}, Vec2{0, 0}), (Vec2{inf, -inf}));
  EXPECT_TRUE(bit_equal(rem_euclid(Vec2{1, -1}, Vec2{0, 0}), Vec2{nan, nan}));
  EXPECT_EQ(div_euclid(Vec2{-7, -7}, Vec2{-2, 2}), (Vec2{4, -4}));
}

TEST(VecElementwise, SignRoundingAndFractions) {
  EXPECT_TRUE(bit_equal(signum(Vec4{0.0, -0.0, -nan, -inf}), Vec4{1, -1, nan, -1}));
  EXPECT_FALSE(std::signbit(signum(Vec2{-nan, 0}).x));
  EXPECT_TRUE(bit_equal(copysign(Vec2{3, -0.0}, Vec2{-0.0, 1}), Vec2{-3, 0.0}));
  EXPECT_TRUE(bit_equal(abs(Vec2{-0.0, -nan}), Vec2{0.0, nan}));
  EXPECT_FALSE(std::signbit(abs(Vec2{-nan, 0}).x));
  // fract subtracts the truncated value, -1.25 + 1 = -0.25, while fract_gl subtracts the floor,
  // -1.25 + 2 = 0.75.
  EXPECT_EQ(fract(Vec2{-1.25, 1.25}), (Vec2{-0.25, 0.25}));
  EXPECT_EQ(fract_gl(Vec2{-1.25, 1.25}), (Vec2{0.75, 0.25}));
  EXPECT_TRUE(std::isnan(fract(Vec2{inf, 0}).x) && std::isnan(fract_gl(Vec2{-inf, 0}).x));
  EXPECT_EQ(round(Vec3{0.5, -0.5, 2.5}), (Vec3{1, -1, 3}));
  EXPECT_EQ(floor(Vec2{-0.5, 1.5}), (Vec2{-1, 1}));
  EXPECT_EQ(ceil(Vec2{-0.5, 1.5}), (Vec2{-0.0, 2}));
  EXPECT_EQ(trunc(Vec2{-1.5, 1.5}), (Vec2{-1, 1}));
  // NaN goes to the lower bound and -0.0 becomes 0.0, as in a max whose second operand is 0.
  EXPECT_TRUE(bit_equal(saturate(Vec3{nan, -0.0, 2}), Vec3{0.0, 0.0, 1}));
  // The first operand is the edge. The result is 0 when the second is below it and 1 otherwise,
  // which includes equality and NaN.
  EXPECT_TRUE(bit_equal(step(Vec3{1, 2, nan}, Vec3{2, 1, 0}), Vec3{1, 0, 1}));
  EXPECT_EQ(step(Vec2{1, 1}, Vec2{1, 1}), (Vec2{1, 1}));
  EXPECT_TRUE(bit_equal(recip(Vec2{0.0, -0.0}), Vec2{inf, -inf}));
  EXPECT_TRUE(bit_equal(sqrt(Vec2{-1, -0.0}), Vec2{nan, -0.0}));
}

TEST(VecElementwise, TranscendentalsApplyTheCLibrary) {
  const auto [s, c] = sin_cos(Vec2{0, 0});
  EXPECT_EQ(s, (Vec2{0, 0}));
  EXPECT_EQ(c, (Vec2{1, 1}));
  EXPECT_EQ(exp2(Vec2{3, -1}), (Vec2{8, 0.5}));
  EXPECT_EQ(log2(Vec2{8, 0.5}), (Vec2{3, -1}));
  EXPECT_TRUE(bit_equal(ln(Vec2{0, -1}), Vec2{-inf, nan}));
  EXPECT_EQ(exp(Vec2{0, -inf}), (Vec2{1, 0}));
  EXPECT_EQ(powf(Vec3{2, 3, 4}, 2), (Vec3{4, 9, 16}));
}

TEST(VecElementwise, PredicatesAndTolerance) {
  EXPECT_TRUE(abs_diff_eq(Vec2{1, 2}, Vec2{1.5, 2}, 0.5));  // inclusive bound
  EXPECT_FALSE(abs_diff_eq(Vec2{1, 2}, Vec2{1.5, 2}, 0.4999));
  // Equal infinities fail because their difference is NaN.
  EXPECT_FALSE(abs_diff_eq(Vec2{inf, 0}, Vec2{inf, 0}, 1.0));
  EXPECT_FALSE(abs_diff_eq(Vec2{nan, 0}, Vec2{0, 0}, inf));
  EXPECT_FALSE(abs_diff_eq(Vec2{0, 0}, Vec2{0, 0}, nan));
  EXPECT_FALSE(abs_diff_eq(Vec2{0, 0}, Vec2{0, 0}, -1.0));
  EXPECT_TRUE(abs_diff_eq(Vec4{1, 2, 3, 4}, Vec4{1, 2, 3, 4}, 0.0));
  EXPECT_FALSE(abs_diff_eq(Vec4{1, 2, 3, 4}, Vec4{1, 2, 3, 4.5}, 0.1));
  EXPECT_FALSE(is_finite(Vec2{inf, 0}));
  EXPECT_FALSE(is_finite(Vec3{0, 0, nan}));
  EXPECT_TRUE(is_finite(Vec4{1, 2, 3, 4}));
  EXPECT_TRUE(is_nan(Vec2{nan, 0}));
  EXPECT_TRUE(is_nan(Vec4{0, 0, 0, nan}));
  EXPECT_FALSE(is_nan(Vec3{inf, 0, 0}));
}

}  // namespace
}  // namespace vmath_test
