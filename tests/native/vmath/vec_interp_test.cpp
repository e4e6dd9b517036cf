/*
 * Checks projection, reflection, refraction and interpolation, mixing exact values for simple
 * inputs with small tolerances where roots or angles are involved. Several cases pin a choice of
 * branch, such as slerp falling back to lerp, by comparing bit patterns with the other function's
 * result. A final random sweep checks slerp on unit vectors against angles recomputed with acos.
 */
#include "vmath/vec_interp.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace vmath_test {
namespace {

TEST(VecInterp, ProjectionAndRejection) {
  EXPECT_EQ(project_onto(Vec3{1, 2, 3}, Vec3{0, 2, 0}), (Vec3{0, 2, 0}));
  // The dot product is 7 and |rhs|² is 2, so rhs is scaled by 3.5.
  EXPECT_EQ(project_onto(Vec3{3, 4, 0}, Vec3{1, 1, 0}), (Vec3{3.5, 3.5, 0}));
  // A zero rhs makes the dot product 0 and the reciprocal infinite, and 0·inf is NaN in each
  // component.
  EXPECT_TRUE(bit_equal(project_onto(Vec3{1, 2, 3}, Vec3{0, 0, 0}), vec3::nan));
  EXPECT_TRUE(bit_equal(reject_from(Vec3{1, 2, 3}, Vec3{0, 0, 0}), vec3::nan));
  // The normalized forms leave out the 1/|rhs|² factor.
  EXPECT_EQ(project_onto_normalized(Vec3{1, 2, 3}, Vec3{0, 2, 0}), (Vec3{0, 8, 0}));
  EXPECT_EQ(reject_from_normalized(Vec3{1, 2, 3}, Vec3{0, 2, 0}), (Vec3{1, -6, 3}));
  EXPECT_EQ(reject_from(Vec2{3, 4}, Vec2{1, 0}), (Vec2{0, 4}));
}

TEST(VecInterp, ReflectAndRefract) {
  EXPECT_EQ(reflect(Vec3{1, -1, 0}, Vec3{0, 1, 0}), (Vec3{1, 1, 0}));
  // The normal is used at its given length: dot is -2, so y becomes -1 - 2·(-2)·2 = 7.
  EXPECT_EQ(reflect(Vec3{1, -1, 0}, Vec3{0, 2, 0}), (Vec3{1, 7, 0}));
  const double h = std::sqrt(0.5);
  const Vec3 incident{h, -h, 0}, normal{0, 1, 0};
  EXPECT_TRUE(near(refract(incident, normal, 1.0), incident, 1e-15));
  // The term under the root is 1 - 1.5²·(1 - 0.5) = -0.125. A negative value selects the zero
  // vector instead of a NaN root.
  EXPECT_TRUE(bit_equal(refract(incident, normal, 1.5), Vec3{0, 0, 0}));  // total internal reflection
  EXPECT_TRUE(near(refract(incident, normal, 1 / 1.5), Vec3{0.4714045207910317, -0.8819171036881969, 0}, 1e-15));
  EXPECT_TRUE(near(refract(Vec3{0, -1, 0}, normal, 1.33), Vec3{0, -1, 0}, 1e-15));
  // A NaN ratio must reach the same zero branch, so the test on that term has to treat an
  // unordered comparison as no refraction.
  EXPECT_TRUE(bit_equal(refract(incident, normal, nan), Vec3{0, 0, 0}));
}

TEST(VecInterp, LerpMidpointAndMoveTowards) {
  EXPECT_EQ(lerp(Vec3{1, 2, 3}, Vec3{5, 6, 7}, 0.5), (Vec3{3, 4, 5}));
  EXPECT_EQ(lerp(Vec3{1, 2, 3}, Vec3{5, 6, 7}, 2.0), (Vec3{9, 10, 11}));
  EXPECT_EQ(lerp(Vec2{0.1, 0}, Vec2{0.3, 0}, 0.3).x, 0.15999999999999998);
  // The end point is computed rather than returned as it stands, so at s = 1 the target's -0.0
  // arrives as 0.0. In the next case an infinite start likewise leaves NaN.
  EXPECT_TRUE(bit_equal(lerp(Vec2{1, 2}, Vec2{3, -0.0}, 1.0), Vec2{3, 0.0}));
  EXPECT_TRUE(std::isnan(lerp(Vec2{inf, 0}, Vec2{1, 1}, 1.0).x));
  EXPECT_EQ(midpoint(Vec3{1, 2, 3}, Vec3{5, 6, 7}), (Vec3{3, 4, 5}));
  EXPECT_EQ(midpoint(Vec2{1e308, 0}, Vec2{1e308, 0}).x, inf);  // the sum overflows first

  const Vec3 o{0, 0, 0}, target{10, 0, 0};
  EXPECT_EQ(move_towards(o, target, 3), (Vec3{3, 0, 0}));
  EXPECT_EQ(move_towards(o, target, 20), target);
  // A negative step moves away from the target.
  EXPECT_EQ(move_towards(o, target, -3), (Vec3{-3, 0, 0}));
  // A remaining distance this small counts as arrived, so the target is returned even for a step
  // of 0.
  EXPECT_EQ(move_towards(o, Vec3{0.00005, 0, 0}, 0), (Vec3{0.00005, 0, 0}));
  EXPECT_TRUE(bit_equal(move_towards(o, target, nan), vec3::nan));
}

TEST(VecInterp, SlerpBranches) {
  const double h = std::sqrt(0.5);
  EXPECT_TRUE(near(slerp(Vec3{1, 0, 0}, Vec3{0, 1, 0}, 0.5), Vec3{h, h, 0}, 1e-15));
  // Direction by angle, length linearly: length 3 halfway between 2 and 4.
  const Vec3 mid = slerp(Vec3{2, 0, 0}, Vec3{0, 4, 0}, 0.5);
  EXPECT_TRUE(near(mid, Vec3{3 * h, 3 * h, 0}, 1e-14));
  // Opposite vectors turn about an axis perpendicular to self.
  EXPECT_TRUE(near(slerp(Vec3{1, 0, 0}, Vec3{-1, 0, 0}, 0.5), Vec3{0, 1, 0}, 1e-15));
  EXPECT_TRUE(near(slerp(Vec3{0, 0, 1}, Vec3{0, 0, -1}, 0.5), Vec3{1, 0, 0}, 1e-15));
  // A quarter of the half turn is 45 degrees, and the length is 2 + 0.25·2 = 2.5.
  EXPECT_TRUE(near(slerp(Vec3{2, 0, 0}, Vec3{-4, 0, 0}, 0.25), Vec3{2.5 * h, 2.5 * h, 0}, 1e-14));
  // Nearly parallel: the lerp value, bit for bit.
  EXPECT_TRUE(bit_equal(slerp(Vec3{1, 0, 0}, Vec3{1, 0.0001, 0}, 0.5), lerp(Vec3{1, 0, 0}, Vec3{1, 0.0001, 0}, 0.5)));
  // The cosine here is about 1 - 5e-7, against 1 - 5e-9 for the pair above, so the switch to lerp
  // lies between them.
  EXPECT_FALSE(bit_equal(slerp(Vec3{1, 0, 0}, Vec3{1, 0.001, 0}, 0.5), lerp(Vec3{1, 0, 0}, Vec3{1, 0.001, 0}, 0.5)));
  // A zero vector has no direction to turn, so either zero operand also selects lerp.
  EXPECT_TRUE(bit_equal(slerp(Vec3{0, 0, 0}, Vec3{1, 2, 3}, 0.5), lerp(Vec3{0, 0, 0}, Vec3{1, 2, 3}, 0.5)));
  EXPECT_TRUE(bit_equal(slerp(Vec3{1, 2, 3}, Vec3{0, 0, 0}, 0.5), lerp(Vec3{1, 2, 3}, Vec3{0, 0, 0}, 0.5)));
}

// The main case keeps the angle proportional to s.
TEST(VecInterp, SlerpSweepsTheAngleUniformly) {
  Rng rng;
  for (int n = 0; n < 100; ++n) {
    const Vec3 a = rng.unit_vec3(), b = rng.unit_vec3();
    // Near-parallel and near-opposite pairs are skipped because acos magnifies rounding errors
    // close to 1 and -1.
    if (std::fabs(dot(a, b)) > 0.99) continue;
    const double s = rng.uniform(0, 1);
    const Vec3 r = slerp(a, b, s);
    const double total = std::acos(dot(a, b));
    EXPECT_NEAR(length(r), 1.0, 1e-12);
    // Rounding can push the dot product past 1, where acos gives NaN, hence the clamp. The
    // tolerance is wide because an error of 1e-16 near 1 shifts acos by about 1e-8.
    EXPECT_NEAR(std::acos(clamp_unit(dot(a, r))), s * total, 1e-7);
    EXPECT_NEAR(std::acos(clamp_unit(dot(r, b))), (1 - s) * total, 1e-7);
  }
}

}  // namespace
}  // namespace vmath_test
