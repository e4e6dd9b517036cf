/*
 * Checks quaternion construction, conversion, products and interpolation, storing components as x,
 * y, z, w with the scalar last. Special inputs such as opposite vectors, zero lengths and NaNs
 * have exact expected values, while random unit inputs are checked by rotating vectors or by
 * comparing with the matching matrix builders. Because q and -q are the same rotation,
 * same_rotation is used where the sign is not fixed. Many operations assume unit length and do not
 * enforce it, and several tests record what comes out when that assumption is not met.
 */
#include "vmath/quat.h"

#include <gtest/gtest.h>

#include "test_util.h"
#include "vmath/mat3.h"
#include "vmath/projection.h"

namespace vmath_test {
namespace {

TEST(Quat, ArcConstructorSpecialCases) {
  struct Row {
    Vec3 from, to;
    Quat expected;
  };
  // Equal vectors give the exact identity. Opposite ones have no unique axis, so a perpendicular
  // one is chosen for the half turn, and w is the double nearest cos(π/2), not 0. The last row is
  // an ordinary quarter turn, with sin 45° and cos 45°.
  const Row rows[] = {
      {{1, 0, 0}, {1, 0, 0}, {0, 0, 0, 1}},
      {{1, 0, 0}, {-1, 0, 0}, {-0.0, 1.0, -0.0, 6.123233995736766e-17}},
      {{0, 0, -1}, {0, 0, 1}, {0.0, -1.0, -0.0, 6.123233995736766e-17}},
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 0.7071067811865475, 0.7071067811865475}},
  };
  for (const Row& r : rows) {
    EXPECT_TRUE(bit_equal(quat::from_rotation_arc(r.from, r.to), r.expected)) << show(r.from) << show(r.to);
  }
  // The 2D half turn can only be about z, so it is returned with an exact zero w, unlike the 3D
  // case.
  EXPECT_TRUE(bit_equal(quat::from_rotation_arc_2d(Vec2{1, 0}, Vec2{-1, 0}), Quat{0, 0, 1, 0}));
  EXPECT_TRUE(bit_equal(quat::from_rotation_arc_2d(Vec2{1, 0}, Vec2{1, 0}), quat::identity));
  // Opposite vectors already lie on one line, so the colinear form has nothing to turn.
  EXPECT_TRUE(bit_equal(quat::from_rotation_arc_colinear(Vec3{1, 0, 0}, Vec3{-1, 0, 0}), quat::identity));
}

// For unit inputs the arcs turn `from` onto `to` (or onto the line through it).
TEST(Quat, ArcsTurnFromOntoTo) {
  Rng rng;
  for (int n = 0; n < 200; ++n) {
    const Vec3 a = rng.unit_vec3(), b = rng.unit_vec3();
    const Quat q = quat::from_rotation_arc(a, b);
    EXPECT_NEAR(length(q), 1.0, 1e-14);
    EXPECT_TRUE(near(mul_vec3(q, a), b, 1e-13));
    const Quat c = quat::from_rotation_arc_colinear(a, b);
    // When the angle exceeds 90° the shorter turn ends on -b, which lies on the same line.
    EXPECT_TRUE(near(mul_vec3(c, a), dot(a, b) < 0 ? neg(b) : b, 1e-13));
    // w is the cosine of half the angle, and a quarter turn gives cos 45° = √0.5. The small
    // allowance covers rounding.
    EXPECT_GE(c.w, std::sqrt(0.5) - 1e-15);  // at most a quarter turn
    // Uses random components as angles, up to 3 radians either way, which gives 2D vectors that
    // are unit length by construction.
    const Vec2 p{std::cos(a.x * 3), std::sin(a.x * 3)}, t{std::cos(b.y * 3), std::sin(b.y * 3)};
    const Vec3 rotated = mul_vec3(quat::from_rotation_arc_2d(p, t), Vec3{p.x, p.y, 0});
    EXPECT_TRUE(near(rotated, Vec3{t.x, t.y, 0}, 1e-13));
  }
}

TEST(Quat, AxisConstructorsAreNotNormalised) {
  EXPECT_TRUE(bit_equal(quat::from_scaled_axis(Vec3{0, 0, 0}), quat::identity));
  // Squaring 1e-200 underflows to zero, so this takes the same path as the zero vector.
  EXPECT_TRUE(bit_equal(quat::from_scaled_axis(Vec3{1e-200, 0, 0}), quat::identity));
  // The axis is multiplied by sin(π/2) = 1 as given, so its length of 2 shows up in the
  // quaternion.
  EXPECT_TRUE(bit_equal(quat::from_axis_angle(Vec3{0, 0, 2}, pi), Quat{0, 0, 2, std::cos(pi / 2)}));
  EXPECT_TRUE(near(quat::from_scaled_axis(Vec3{0, 0, pi / 2}), quat::from_rotation_z(pi / 2), 1e-16));
  // The vector's length is √(0.09 + 0.16 + 1.44) = 1.3, which is the angle.
  EXPECT_TRUE(near(quat::from_scaled_axis(Vec3{0.3, -0.4, 1.2}),
                   quat::from_axis_angle(normalize(Vec3{0.3, -0.4, 1.2}), 1.3), 1e-15));
  EXPECT_TRUE(bit_equal(quat::from_rotation_x(0.5), Quat{std::sin(0.25), 0, 0, std::cos(0.25)}));
}

// The axes conversion inverts the rotation matrix in all four of its branches.
TEST(Quat, MatrixRoundTrip) {
  Rng rng;
  int branches[4] = {};
  for (int n = 0; n < 400; ++n) {
    const Quat q = rng.unit_quat();
    const Mat3 m = mat3::from_quat(q);
    // Repeats the choice between the four branches so that each can be counted. The sign of
    // z_axis.z selects the pair 0-1 or 2-3, and the second comparison selects within the pair. For
    // the identity, z_axis.z = 1 and the sum is 2, which gives index 3. This has to follow the
    // conversion if its conditions change.
    branches[(m.z_axis.z <= 0 ? 0 : 2) + ((m.z_axis.z <= 0 ? m.y_axis.y - m.x_axis.x : m.y_axis.y + m.x_axis.x) <= 0 ? 0 : 1)]++;
    EXPECT_TRUE(same_rotation(quat::from_mat3(m), q, 1e-14));
    EXPECT_TRUE(same_rotation(quat::from_mat4(mat4::from_quat(q)), q, 1e-14));
    const Vec3 v = rng.vec3(-4, 4);
    EXPECT_TRUE(near(mul_vec3(q, v), mul_vec3(m, v), 1e-13));
  }
  // Without this check the random rotations could miss a branch and the round trip would still
  // pass.
  for (int b : branches) EXPECT_GT(b, 0);
  EXPECT_TRUE(bit_equal(quat::from_mat3(mat3::identity), quat::identity));
}

TEST(Quat, ProductsComposeRotations) {
  Rng rng;
  for (int n = 0; n < 100; ++n) {
    const Quat p = rng.unit_quat(), q = rng.unit_quat();
    const Vec3 v = rng.vec3();
    // q acts first.
    EXPECT_TRUE(near(mul_vec3(mul(p, q), v), mul_vec3(p, mul_vec3(q, v)), 1e-13));
    // Holds because p is a unit quaternion; inverse does not divide by the squared length.
    EXPECT_TRUE(near(mul_vec3(mul(p, inverse(p)), v), v, 1e-13));
  }
  EXPECT_TRUE(near(mul(quat::from_rotation_z(0.3), quat::from_rotation_z(0.4)), quat::from_rotation_z(0.7), 1e-16));
  // Turns about different axes do not commute, so swapping the operands must give a clearly
  // different result. This guards the order of mul.
  EXPECT_FALSE(near(mul(quat::from_rotation_x(0.3), quat::from_rotation_y(0.4)),
                    mul(quat::from_rotation_y(0.4), quat::from_rotation_x(0.3)), 1e-3));
  EXPECT_TRUE(near(mul_vec3(quat::from_rotation_z(pi / 2), Vec3{1, 0, 0}), Vec3{0, 1, 0}, 1e-15));
  // A non-unit quaternion scales by its squared length.
  EXPECT_EQ(mul(Quat{0, 0, 0, 2}, Vec3{1, 2, 3}), (Vec3{4, 8, 12}));
  EXPECT_EQ(mul(2.0, Quat{1, 2, 3, 4}), mul(Quat{1, 2, 3, 4}, 2.0));
  // Follows IEEE division for each component: 1/0 is inf, -1/0 is -inf and 0/0 is NaN.
  EXPECT_TRUE(bit_equal(div(Quat{1, 0, -1, 0}, 0.0), Quat{inf, nan, -inf, nan}));
  EXPECT_EQ(sub(Quat{1, 2, 3, 4}, Quat{1, 2, 3, 4}), (Quat{0, 0, 0, 0}));
}

TEST(Quat, InverseIsTheConjugate) {
  // w stays 2 where a true inverse would have 0.5, so callers must pass unit quaternions. The
  // negated zeros show that the vector part is sign-flipped.
  EXPECT_TRUE(bit_equal(inverse(Quat{0, 0, 0, 2}), Quat{-0.0, -0.0, -0.0, 2.0}));
  EXPECT_TRUE(bit_equal(conjugate(Quat{1, -2, nan, 3}), Quat{-1, 2, nan, 3}));
  EXPECT_TRUE(bit_equal(neg(quat::identity), Quat{-0.0, -0.0, -0.0, -1.0}));
}

TEST(Quat, LengthsAndNormalisation) {
  // A zero quaternion has no direction, and normalising it gives NaN in all components instead of
  // a fallback.
  EXPECT_TRUE(bit_equal(normalize(Quat{0, 0, 0, 0}), quat::nan));
  EXPECT_EQ(length_recip(Quat{0, 0, 0, 0}), inf);
  EXPECT_EQ(length(Quat{1, 2, 2, 4}), 5.0);
  EXPECT_EQ(dot(Quat{1, 2, 3, 4}, Quat{0, 0, 0, 1}), 4.0);
  // The limit of 2e-4 applies to the squared length, not the length; these two values fall just on
  // either side of it.
  EXPECT_TRUE(is_normalized(Quat{0, 0, 0, std::sqrt(1 + 1.999e-4)}));
  EXPECT_FALSE(is_normalized(Quat{0, 0, 0, std::sqrt(1 + 2.001e-4)}));
  EXPECT_FALSE(is_normalized(quat::nan));
}

TEST(Quat, AxisAngleConversions) {
  struct Row {
    Quat q;
    Vec3 axis;
    double angle;
  };
  // When the vector part is too small to define an axis, the result is the x axis with angle 0, so
  // the tiny turn of 1e-9 is dropped. The NaN row ends in the same fallback and does not spread
  // the NaN.
  const Row rows[] = {
      {quat::identity, {1, 0, 0}, 0.0},
      {{0, 0, 1e-9, 1}, {1, 0, 0}, 0.0},
      {{0, 0, 0, -1}, {1, 0, 0}, 0.0},
      {{nan, 0, 0, 1}, {1, 0, 0}, 0.0},
  };
  for (const Row& r : rows) {
    const auto [axis, a] = to_axis_angle(r.q);
    EXPECT_TRUE(bit_equal(axis, r.axis)) << show(r.q);
    EXPECT_EQ(a, r.angle);
  }
  EXPECT_TRUE(bit_equal(to_scaled_axis(quat::identity), Vec3{0, 0, 0}));
  Rng rng;
  for (int n = 0; n < 100; ++n) {
    const Vec3 axis = rng.unit_vec3();
    // Stays clear of 0 and 2π, where the sine of the half angle vanishes and the axis can no
    // longer be recovered accurately.
    const double a = rng.uniform(0.01, 2 * pi - 0.01);
    const auto [b, angle] = to_axis_angle(quat::from_axis_angle(axis, a));
    EXPECT_TRUE(near(b, axis, 1e-12));
    EXPECT_NEAR(angle, a, 1e-12);
    EXPECT_TRUE(near(to_scaled_axis(quat::from_axis_angle(axis, a)), mul(axis, a), 1e-12));
  }
  // Negative w: an angle above π rather than a negative one.
  EXPECT_NEAR(to_axis_angle(neg(quat::from_rotation_z(1.0))).second, 2 * pi - 1.0, 1e-14);
}

TEST(Quat, Interpolation) {
  const Quat q = quat::from_rotation_z(0.4), p = quat::from_rotation_z(1.2);
  EXPECT_TRUE(near(slerp(q, p, 0.5), quat::from_rotation_z(0.8), 1e-15));
  // The negated end has a negative dot product with q, so it is flipped before blending.
  EXPECT_TRUE(near(slerp(q, neg(p), 0.5), quat::from_rotation_z(0.8), 1e-15));  // shorter way
  // The factor is not clamped: 0.4 + 2·(1.2 - 0.4) = 2.0.
  EXPECT_TRUE(near(slerp(q, p, 2.0), quat::from_rotation_z(2.0), 1e-14));         // extrapolates
  EXPECT_TRUE(near(slerp(q, p, 0.0), q, 1e-16));
  // Nearly equal: the normalised linear blend (the trigonometric form would divide by sin 0).
  EXPECT_TRUE(near(slerp(quat::identity, quat::identity, 0.3), quat::identity, 1e-15));
  EXPECT_TRUE(near(slerp(q, q, 0.3), q, 1e-15));
  // The branch depends on the dot product alone (1 - 2^-52 still takes the trigonometric
  // form), and only the linear blend normalises.
  EXPECT_TRUE(near(slerp(Quat{0, 0, 0, 2}, Quat{0, 0, 0, 0.5 - 0x1p-53}, 0.0), Quat{0, 0, 0, 2}, 1e-6));
  EXPECT_TRUE(near(slerp(Quat{0, 0, 0, 2}, Quat{0, 0, 0, 0.5}, 0.0), quat::identity, 1e-15));
  const Quat r{0.6, 0, 0, 0.8};
  EXPECT_TRUE(bit_equal(lerp(r, neg(r), 0.5), normalize(r)));  // the end is flipped
  // A dot product of exactly 0 keeps the end.
  EXPECT_TRUE(near(lerp(quat::identity, Quat{1, 0, 0, 0}, 0.5), Quat{std::sqrt(0.5), 0, 0, std::sqrt(0.5)}, 1e-15));
  EXPECT_TRUE(near(lerp(q, p, 0.5), quat::from_rotation_z(0.8), 1e-15));

  // The sign of the dot product is ignored, so a quaternion and its negative are zero apart.
  EXPECT_EQ(angle_between(r, neg(r)), 0.0);
  EXPECT_NEAR(angle_between(q, p), 0.8, 1e-14);
  EXPECT_TRUE(std::isnan(angle_between(quat::nan, q)));
  // rotate_towards: rhs itself when close, q for a zero step, at most rhs (or -rhs) otherwise.
  const Quat close = quat::from_rotation_z(0.40005);
  // The two are only 5e-5 radians apart, so the target is returned outright even though the step
  // is zero.
  EXPECT_TRUE(bit_equal(rotate_towards(q, close, 0.0), close));
  EXPECT_TRUE(near(rotate_towards(q, p, 0.0), q, 1e-15));
  EXPECT_TRUE(near(rotate_towards(q, p, 0.3), quat::from_rotation_z(0.7), 1e-15));
  // A step of 5 is longer than the remaining 0.8 and stops at the target instead of passing it.
  EXPECT_TRUE(near(rotate_towards(q, p, 5.0), p, 1e-15));
  EXPECT_TRUE(near(rotate_towards(q, neg(p), 5.0), p, 1e-15));
  // A negative step moves away from the target: 0.4 - 0.3 = 0.1.
  EXPECT_TRUE(near(rotate_towards(q, p, -0.3), quat::from_rotation_z(0.1), 1e-15));
}

TEST(Quat, Predicates) {
  EXPECT_TRUE(is_near_identity(Quat{0, 0, 0, -1}));
  // A caller must therefore pass a unit quaternion, for which w near ±1 forces x, y and z to be
  // small.
  EXPECT_TRUE(is_near_identity(Quat{5, 5, 5, 1}));  // only w is looked at
  EXPECT_FALSE(is_near_identity(Quat{0, 0, 0, 0.99}));
  EXPECT_FALSE(is_near_identity(Quat{0, 0, 0, nan}));
  EXPECT_TRUE(abs_diff_eq(Quat{1, 2, 3, 4}, Quat{1, 2, 3, 4}, 0.0));
  // Compares components and not rotations, so q and -q differ even though they turn vectors alike.
  EXPECT_FALSE(abs_diff_eq(Quat{1, 2, 3, 4}, neg(Quat{1, 2, 3, 4}), 1.0));
  EXPECT_FALSE(abs_diff_eq(quat::nan, quat::nan, inf));
  EXPECT_TRUE(is_nan(Quat{0, 0, nan, 1}));
  EXPECT_FALSE(is_finite(Quat{0, inf, 0, 1}));
  EXPECT_TRUE(is_finite(quat::identity));
}

// The view rotations carry the viewing direction onto -Z (rh) or +Z (lh) and up into the
// +Y half of the Y-Z plane; they agree with the rotation-only view matrices.
TEST(Quat, ViewRotations) {
  EXPECT_TRUE(near(quat::look_to_rh(Vec3{0, 0, -1}, Vec3{0, 1, 0}), quat::identity, 0.0));
  EXPECT_TRUE(near(quat::look_to_lh(Vec3{0, 0, 1}, Vec3{0, 1, 0}), quat::identity, 0.0));
  Rng rng;
  for (int n = 0; n < 100; ++n) {
    const Vec3 dir = rng.unit_vec3(), up = rng.unit_vec3();
    // With dir almost parallel to up the sideways axis is poorly defined and the tolerances below
    // would not hold.
    if (std::fabs(dot(dir, up)) > 0.95) continue;
    const Quat rh = quat::look_to_rh(dir, up), lh = quat::look_to_lh(dir, up);
    EXPECT_TRUE(near(mul_vec3(rh, dir), Vec3{0, 0, -1}, 1e-13));
    EXPECT_TRUE(near(mul_vec3(lh, dir), Vec3{0, 0, 1}, 1e-13));
    // up keeps its component along the view, so only x = 0 and a positive y can be expected.
    const Vec3 u = mul_vec3(rh, up);
    EXPECT_NEAR(u.x, 0.0, 1e-13);
    EXPECT_GT(u.y, 0.0);
    EXPECT_TRUE(near(mat3::from_quat(rh), mat3::look_to_rh(dir, up), 1e-13));
    EXPECT_TRUE(near(mat3::from_quat(lh), mat3::look_to_lh(dir, up), 1e-13));
    // The centre lies three units along dir, so look_at must reduce the offset to unit length to
    // match look_to.
    const Vec3 eye = rng.vec3(-5, 5), center = add(eye, mul(dir, 3.0));
    EXPECT_TRUE(near(quat::look_at_rh(eye, center, up), rh, 1e-13));
    EXPECT_TRUE(near(quat::look_at_lh(eye, center, up), lh, 1e-13));
  }
  EXPECT_TRUE(is_nan(quat::look_at_rh(Vec3{1, 2, 3}, Vec3{1, 2, 3}, Vec3{0, 1, 0})));
  // dir is parallel to up, so no sideways axis exists and the result is NaN, as it is when eye and
  // centre coincide.
  EXPECT_TRUE(is_nan(quat::look_to_rh(Vec3{0, 2, 0}, Vec3{0, 1, 0})));
}

}  // namespace
}  // namespace vmath_test
