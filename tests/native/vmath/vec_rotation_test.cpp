/*
 * Checks rotations of space and plane vectors, the angles between them, the orthogonal helpers and
 * the matrix that turns a reference axis onto a vector. Fixed cases pin the sign of zeros, the
 * axis chosen for opposite vectors and the handling of undefined angles. Random cases check
 * properties instead: agreement with quaternion and matrix rotation, preserved length,
 * orthogonality and a determinant of 1.
 */
#include "vmath/vec_rotation.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace vmath_test {
namespace {

TEST(VecRotation, QuarterTurnsAboutTheAxes) {
  // The double pi / 2 is not exactly a quarter turn, so its cosine is about 6.1e-17. The residue
  // is expected as it is, not snapped to 0.
  EXPECT_TRUE(bit_equal(rotate_z(Vec3{1, 0, 0}, pi / 2), Vec3{6.123233995736766e-17, 1, 0}));
  EXPECT_TRUE(bit_equal(rotate_x(Vec3{0, 1, 0}, pi / 2), Vec3{0, 6.123233995736766e-17, 1}));
  EXPECT_TRUE(bit_equal(rotate_y(Vec3{0, 0, 1}, pi / 2), Vec3{1, 0, 6.123233995736766e-17}));
}

// Rotation about a unit axis agrees with the quaternion and the matrix of the same rotation.
TEST(VecRotation, RotateAxisAgreesWithQuaternionAndMatrix) {
  Rng rng;
  for (int n = 0; n < 100; ++n) {
    const Vec3 v = rng.vec3(-5, 5), axis = rng.unit_vec3();
    // The range goes past a full turn in both directions, as 2π is about 6.28.
    const double a = rng.uniform(-7, 7);
    const Vec3 r = rotate_axis(v, axis, a);
    // Bit equality requires rotate_axis to carry out the same floating-point steps as the
    // quaternion route. The matrix route rounds differently and is held to a tolerance.
    EXPECT_TRUE(bit_equal(r, mul_vec3(quat::from_axis_angle(axis, a), v)));
    EXPECT_TRUE(near(r, mul_vec3(mat3::from_axis_angle(axis, a), v), 1e-13));
    EXPECT_NEAR(length(r), length(v), 1e-13);
  }
  EXPECT_TRUE(near(rotate_x(Vec3{1, 2, 3}, 0.7), rotate_axis(Vec3{1, 2, 3}, vec3::unit_x, 0.7), 1e-15));
  EXPECT_TRUE(near(rotate_y(Vec3{1, 2, 3}, 0.7), rotate_axis(Vec3{1, 2, 3}, vec3::unit_y, 0.7), 1e-15));
  EXPECT_TRUE(near(rotate_z(Vec3{1, 2, 3}, 0.7), rotate_axis(Vec3{1, 2, 3}, vec3::unit_z, 0.7), 1e-15));
  // A non-unit axis also scales: length 2 about z by π.
  EXPECT_TRUE(near(rotate_axis(Vec3{1, 0, 0}, Vec3{0, 0, 2}, pi), Vec3{-4, 2.4e-16, 0}, 1e-16));
}

TEST(VecRotation, AngleBetween) {
  // The cosine is 0 divided by a zero length product, so the angle is NaN.
  EXPECT_TRUE(std::isnan(angle_between(Vec3{1, 0, 0}, Vec3{0, 0, 0})));
  EXPECT_EQ(angle_between(Vec3{1, 0, 0}, Vec3{-2, 0, 0}), pi);
  EXPECT_EQ(angle_between(Vec3{3, 0, 0}, Vec3{3, 0, 0}), 0.0);
  EXPECT_NEAR(angle_between(Vec3{1, 0, 0}, Vec3{1, 1, 0}), pi / 4, 1e-15);
}

TEST(VecRotation, RotateTowardsStopsAtTheTargetAndItsOpposite) {
  const Vec3 x{1, 0, 0}, y{0, 1, 0};
  EXPECT_TRUE(near(rotate_towards(x, y, 10), y, 1e-15));
  // The turn is limited to the range from angle - π to angle. Here the angle is π/2, so -10
  // becomes -π/2 and x ends opposite to y.
  EXPECT_TRUE(near(rotate_towards(x, y, -10), Vec3{0, -1, 0}, 1e-15));
  EXPECT_TRUE(bit_equal(rotate_towards(x, y, 0), x));
  EXPECT_TRUE(near(rotate_towards(x, y, pi / 4), Vec3{std::sqrt(0.5), std::sqrt(0.5), 0}, 1e-15));
  // Opposite vectors turn about the normalised any_orthogonal_vector of self, here +z.
  EXPECT_TRUE(near(rotate_towards(Vec3{2, 0, 0}, Vec3{-1, 0, 0}, pi / 2), Vec3{0, 2, 0}, 1e-15));
  EXPECT_TRUE(bit_equal(rotate_towards(x, y, nan), vec3::nan));
  // An undefined angle (zero or NaN on either side) gives NaN rather than an arbitrary turn.
  EXPECT_TRUE(bit_equal(rotate_towards(x, Vec3{0, 0, 0}, 0.5), vec3::nan));
  EXPECT_TRUE(bit_equal(rotate_towards(Vec3{0, 0, 0}, x, 0.5), vec3::nan));
  EXPECT_TRUE(bit_equal(rotate_towards(Vec2{1, 0}, Vec2{0, 0}, 0.5), vec2::nan));
}

TEST(VecRotation, OrthogonalCompanions) {
  EXPECT_TRUE(bit_equal(any_orthogonal_vector(Vec3{1, 2, 0}), Vec3{0, 0, -2}));
  // With |x| > |y| the result is (-z, 0, x), otherwise (0, z, -y). Keeping the larger of x and y
  // leaves a non-zero result for a non-zero input, and the dot product cancels exactly.
  EXPECT_TRUE(bit_equal(any_orthogonal_vector(Vec3{2, 1, 0}), Vec3{-0.0, 0, 2}));
  EXPECT_TRUE(bit_equal(any_orthogonal_vector(Vec3{1, -1, 5}), Vec3{0, 5, 1}));  // |x| = |y|
  EXPECT_TRUE(bit_equal(any_orthonormal_vector(Vec3{1, 0, 0}), Vec3{-0.0, 1, -0.0}));
  // The pole z = -1 must give finite values too, so a formula that divides by 1 + z would break
  // here.
  EXPECT_TRUE(bit_equal(any_orthonormal_vector(Vec3{0, 0, -1}), Vec3{0, -1, -0.0}));
  const auto [a, b] = any_orthonormal_pair(Vec3{0, 0, 1});
  EXPECT_TRUE(bit_equal(a, Vec3{1, -0.0, -0.0}));
  EXPECT_TRUE(bit_equal(b, Vec3{-0.0, 1, -0.0}));

  Rng rng;
  for (int n = 0; n < 100; ++n) {
    const Vec3 v = rng.unit_vec3();
    const auto [p, q] = any_orthonormal_pair(v);
    // The second vector of the pair must be the same one the single-vector function returns, down
    // to the bits.
    EXPECT_TRUE(bit_equal(q, any_orthonormal_vector(v)));
    EXPECT_NEAR(length(p), 1.0, 1e-14);
    EXPECT_NEAR(length(q), 1.0, 1e-14);
    EXPECT_NEAR(dot(p, q), 0.0, 1e-14);
    EXPECT_NEAR(dot(p, v), 0.0, 1e-14);
    EXPECT_NEAR(dot(q, v), 0.0, 1e-14);
    EXPECT_NEAR(dot(any_orthogonal_vector(v), v), 0.0, 1e-15);
  }
}

TEST(VecRotation, AngleBuildsTheRotationFromTheReferenceAxis) {
  // This is the sine of the double nearest π, which remains in a half turn whose cosine rounds to
  // exactly -1.
  const double e = 1.2246467991473532e-16;
  EXPECT_TRUE(bit_equal(angle(Vec3{5, 0, 0}).matrix, mat3::identity));
  // Opposite vectors leave the axis open. The default reference is +x, and this half turn goes
  // about z; the next case, with +z as reference, turns about y.
  EXPECT_TRUE(bit_equal(angle(Vec3{-1, 0, 0}).matrix, Mat3{{-1, e, 0}, {-e, -1, 0}, {0, 0, 1}}));
  EXPECT_TRUE(bit_equal(angle(Vec3{0, 0, -1}, Vec3{0, 0, 1}).matrix, Mat3{{-1, 0, -e}, {0, 1, 0}, {e, 0, -1}}));
  const double f = 2.220446049250313e-16;
  // A tolerance of 0 compares by value, so unlike bit_equal it ignores the signs of zeros.
  EXPECT_TRUE(near(angle(Vec3{0, 2, 0}).matrix, Mat3{{f, 1, 0}, {-1, f, 0}, {0, 0, 1}}, 0.0));

  Rng rng;
  for (int n = 0; n < 100; ++n) {
    const Vec3 v = rng.vec3(-3, 3), r = rng.vec3(-3, 3);
    const AngleResult res = angle(v, r);
    // Stops the test on an error, since the checks below rely on the matrix.
    ASSERT_FALSE(res.error);
    EXPECT_TRUE(near(mul_vec3(res.matrix, normalize(r)), normalize(v), 1e-12));
    // A determinant of 1 rules out a reflection, which could also carry the reference onto v.
    EXPECT_NEAR(determinant(res.matrix), 1.0, 1e-12);
  }
}

TEST(VecRotation, AngleRefusesZeroVectors) {
  // An empty ref selects the default reference axis.
  struct Row {
    Vec3 v;
    std::optional<Vec3> ref;
    AngleError error;
  };
  const Row rows[] = {
      {{0, 0, 1e-11}, std::nullopt, AngleError::zero_self},
      {{1, 0, 0}, Vec3{0, 0, 0}, AngleError::zero_ref_axis},
      {{0, 0, 0}, Vec3{0, 0, 0}, AngleError::zero_self},  // the first test wins
  };
  for (const Row& r : rows) {
    EXPECT_EQ(angle(r.v, r.ref).error, r.error) << show(r.v);
  }
  EXPECT_STREQ(message(AngleError::zero_self), "Rotation undefined for zero translation vector.");
  EXPECT_STREQ(message(AngleError::zero_ref_axis), "ref_axis must be non-zero");
  EXPECT_FALSE(angle(Vec3{1e-10, 0, 0}).error);  // the bound itself is accepted
  EXPECT_FALSE(angle(Vec3{nan, 0, 0}).error);    // a NaN length passes both tests
}

TEST(VecRotation, PlaneVectors) {
  // Opposite vectors give π or -π depending on the operand order, so both ends of the range can
  // occur.
  EXPECT_EQ(angle_to(Vec2{1, 0}, Vec2{-1, 0}), pi);
  EXPECT_EQ(angle_to(Vec2{-1, 0}, Vec2{1, 0}), -pi);
  EXPECT_NEAR(angle_to(Vec2{1, 0}, Vec2{0, -1}), -pi / 2, 1e-15);
  EXPECT_TRUE(std::isnan(angle_to(Vec2{0, 0}, Vec2{1, 0})));
  // Works as complex multiplication: i·(3 + 4i) = -4 + 3i.
  EXPECT_EQ(rotate(Vec2{0, 1}, Vec2{3, 4}), (Vec2{-4, 3}));
  EXPECT_EQ(perp(Vec2{3, 4}), (Vec2{-4, 3}));
  EXPECT_EQ(perp_dot(Vec2{1, 0}, Vec2{0, 1}), 1.0);
  // The turn stops at the direction of rhs, while the length of 2 comes from the first operand and
  // the 5 is ignored.
  EXPECT_TRUE(near(rotate_towards(Vec2{2, 0}, Vec2{0, 5}, 10), Vec2{0, 2}, 1e-15));
  EXPECT_TRUE(near(rotate_towards(Vec2{2, 0}, Vec2{0, -5}, pi / 4), Vec2{std::sqrt(2.0), -std::sqrt(2.0)}, 1e-15));
  EXPECT_TRUE(near(rotate_towards(Vec2{2, 0}, Vec2{0, 5}, -10), Vec2{0, -2}, 1e-15));  // at most opposite to rhs
}

}  // namespace
}  // namespace vmath_test
