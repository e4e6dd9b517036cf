/*
 * Pins componentwise arithmetic, indexing and conversions of the vector types to exact IEEE
 * results. EXPECT_EQ goes through the vectors' own equality, where 0.0 equals -0.0 and NaN differs
 * from itself, so cases that depend on a zero's sign or a NaN use bit_equal or std::signbit.
 */
#include "vmath/vec.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace vmath_test {
namespace {

TEST(VecArith, ReflectedOperandsStayOnTheLeft) {
  const Vec3 v{1, 2, 3};
  EXPECT_EQ(sub(1.0, v), (Vec3{0, -1, -2}));
  EXPECT_EQ(sub(v, 1.0), (Vec3{0, 1, 2}));
  EXPECT_EQ(div(10.0, Vec3{1, 2, 4}), (Vec3{10, 5, 2.5}));
  EXPECT_EQ(sub(Vec3{10, 10, 10}, v), (Vec3{9, 8, 7}));
  EXPECT_EQ(add(1.0, v), add(v, 1.0));
  EXPECT_EQ(mul(Vec4{1, 2, 3, 4}, Vec4{2, 2, 2, 2}), (Vec4{2, 4, 6, 8}));
  EXPECT_EQ(add(Vec2{1, 1}, Vec2{1, 2}), (Vec2{2, 3}));
}

TEST(VecArith, DivisionAndRemainderFollowIeeeAndFmod) {
  // The middle component is 0/0. bit_equal accepts any NaN there, so its sign and payload do not
  // matter.
  EXPECT_TRUE(bit_equal(div(Vec3{1, 0, -1}, 0.0), Vec3{inf, nan, -inf}));
  EXPECT_TRUE(bit_equal(div(Vec3{1, 2, 3}, -0.0), Vec3{-inf, -inf, -inf}));
  // fmod keeps the sign of the dividend, unlike Python's float %.
  EXPECT_TRUE(bit_equal(rem(Vec3{-7, 7, 7.5}, 2.0), Vec3{-1, 1, 1.5}));
  // The divisor's sign has no effect, 7 rem -2 is 1, and a zero divisor gives NaN.
  EXPECT_TRUE(bit_equal(rem(7.0, Vec3{-2, 2, 0}), Vec3{1, 1, nan}));
  EXPECT_TRUE(bit_equal(rem(Vec3{5, 1, 1}, inf), Vec3{5, 1, 1}));
  EXPECT_TRUE(bit_equal(mul(Vec3{0, 0, 0}, -1.0), Vec3{-0.0, -0.0, -0.0}));
}

TEST(VecArith, NegationFlipsSignBitsOnly) {
  // Computing 0 - v would fail here: 0.0 - 0.0 is +0.0, not -0.0.
  const Vec4 n = neg(Vec4{0.0, -1.5, inf, nan});
  EXPECT_TRUE(std::signbit(n.x));
  EXPECT_EQ(n.y, 1.5);
  EXPECT_EQ(n.z, -inf);
  EXPECT_TRUE(std::isnan(n.w) && std::signbit(n.w));
}

TEST(VecArith, ComponentAccessCountsFromTheEnd) {
  const Vec3 v{1, 2, 3};
  EXPECT_EQ(component(v, 0), 1.0);
  EXPECT_EQ(component(v, 2), 3.0);
  EXPECT_EQ(component(v, -1), 3.0);
  EXPECT_EQ(component(v, -3), 1.0);
  // Valid indices for n components run from -n to n - 1. Outside that range the result tests
  // false.
  EXPECT_FALSE(component(v, 3));
  EXPECT_FALSE(component(v, -4));
  EXPECT_EQ(component(Vec4{1, 2, 3, 4}, -4), 1.0);
  EXPECT_FALSE(component(Vec2{1, 2}, 2));
}

TEST(VecArith, ConversionsAndConstants) {
  EXPECT_EQ(extend(Vec3{1, 2, 3}, 7), (Vec4{1, 2, 3, 7}));
  EXPECT_EQ(extend(Vec2{1, 2}, 3), (Vec3{1, 2, 3}));
  EXPECT_EQ(truncate(Vec4{1, 2, 3, 4}), (Vec3{1, 2, 3}));
  EXPECT_EQ(to_homogeneous(Vec3{1, 2, 3}), (Vec4{1, 2, 3, 1}));
  // The first three components are divided by w, so w = 2 halves them, w = 0 gives 1/0 = inf, and
  // an all-zero input gives 0/0 = NaN.
  EXPECT_EQ(vec3::from_homogeneous(Vec4{2, 4, 6, 2}), (Vec3{1, 2, 3}));
  EXPECT_EQ(vec3::from_homogeneous(Vec4{1, 2, 3, 0}), vec3::infinity);
  EXPECT_TRUE(bit_equal(vec3::from_homogeneous(Vec4{0, 0, 0, 0}), vec3::nan));
  // Compares raw bits because bit_equal would accept a NaN with any sign or payload.
  EXPECT_EQ(bits(vec4::nan.w), 0x7FF8000000000000u);
  EXPECT_FALSE(std::signbit(vec3::zero.x));
  EXPECT_EQ(splat<Vec4>(0.5), (Vec4{0.5, 0.5, 0.5, 0.5}));
  EXPECT_EQ(from_array<Vec3>(to_array(Vec3{1, 2, 3})), (Vec3{1, 2, 3}));
}

TEST(VecArith, EqualityIsIeee) {
  EXPECT_EQ((Vec3{0.0, 1, 2}), (Vec3{-0.0, 1, 2}));
  EXPECT_NE(vec3::nan, vec3::nan);
}

}  // namespace
}  // namespace vmath_test
