/*
 * Exercises the affine transform, a 3×3 matrix plus a translation, through its inverse, products,
 * constructors, view frames and decomposition. Many checks use random transforms and compare two
 * routes to the same result, such as the equivalent 4×4 matrix, within a small tolerance. Exact or
 * bitwise comparison is kept for results that rounding must not touch, for signed zeros and for
 * NaN. Degenerate input yields NaN values and no error, and several tests rely on that.
 */
#include "vmath/affine3.h"

#include <gtest/gtest.h>

#include "test_util.h"
#include "vmath/projection.h"

namespace vmath_test {
namespace {

Affine3 random_affine(Rng& rng) { return {rng.mat3(), rng.vec3(-10, 10)}; }

TEST(Affine3, InverseUndoesTheTransform) {
  Rng rng;
  for (int n = 0; n < 200; ++n) {
    const Affine3 a = random_affine(rng);
    const Vec3 p = rng.vec3(-5, 5);
    EXPECT_TRUE(near(transform_point3(inverse(a), transform_point3(a, p)), p, 1e-10));
    EXPECT_TRUE(near(mul(inverse(a), a), affine3::identity, 1e-11));
    // The linear part must be the plain Mat3 inverse bit for bit, not merely close to it.
    EXPECT_TRUE(bit_equal(inverse(a).matrix3, inverse(a.matrix3)));
  }
  const Affine3 i = inverse(affine3::identity);
  EXPECT_EQ(i, affine3::identity);
  // The new translation is a negated product, so zeros come out as -0.0. The == above cannot tell
  // them apart, hence the bitwise check.
  EXPECT_TRUE(bit_equal(i.translation, Vec3{-0.0, -0.0, -0.0}));
  EXPECT_TRUE(bit_equal(inverse(affine3::from_scale(Vec3{2, 4, 8})).matrix3, mat3::from_diagonal(Vec3{0.5, 0.25, 0.125})));
  // A singular matrix gives NaN in both parts.
  const Affine3 z = inverse(affine3::zero);
  EXPECT_TRUE(is_nan(z.matrix3) && is_nan(z.translation));
}

TEST(Affine3, ProductAppliesTheRightOperandFirst) {
  Rng rng;
  for (int n = 0; n < 100; ++n) {
    const Affine3 a = random_affine(rng), b = random_affine(rng), c = random_affine(rng);
    const Vec3 p = rng.vec3();
    EXPECT_TRUE(near(transform_point3(mul(a, b), p), transform_point3(a, transform_point3(b, p)), 1e-12));
    EXPECT_TRUE(near(mul(mul(a, b), c), mul(a, mul(b, c)), 1e-11));
    // Multiplying by ones and zeros loses nothing, so the identity must give back an equal
    // transform without a tolerance.
    EXPECT_EQ(mul(affine3::identity, a), a);
    EXPECT_EQ(mul(a, affine3::identity), a);
    EXPECT_TRUE(near(to_mat4(mul(a, b)), mul_mat4(to_mat4(a), to_mat4(b)), 1e-12));
  }
  // With t on the left the rotation acts first and the translation stays (1, 2, 3). With r on the
  // left the translation is turned too, and a quarter turn about z takes (1, 2, 3) to (-2, 1, 3).
  const Affine3 t = affine3::from_translation(Vec3{1, 2, 3}), r = affine3::from_rotation_z(pi / 2);
  EXPECT_EQ(mul(t, r).translation, (Vec3{1, 2, 3}));
  EXPECT_TRUE(near(mul(r, t).translation, Vec3{-2, 1, 3}, 1e-15));
}

TEST(Affine3, PointsAndVectors) {
  const Affine3 t = affine3::from_translation(Vec3{1, 2, 3});
  // A vector is a direction and ignores the translation; the same input as a point moves to (2, 2,
  // 3).
  EXPECT_EQ(transform_vector3(t, Vec3{1, 0, 0}), (Vec3{1, 0, 0}));
  EXPECT_EQ(transform_point3(t, Vec3{1, 0, 0}), (Vec3{2, 2, 3}));
  EXPECT_EQ(affine3::from_cols({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 6, 7}), affine3::from_translation(Vec3{5, 6, 7}));
  EXPECT_EQ(affine3::from_cols_array({1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7}), affine3::from_translation(Vec3{5, 6, 7}));
  // Twelve different numbers expose any swap of rows and columns. The order is column by column,
  // with the translation last.
  const Affine3 a = affine3::from_cols({1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12});
  EXPECT_EQ(to_cols_array(a), (std::array<double, 12>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  const Mat4 m = to_mat4(a);
  EXPECT_EQ(row(m, 3), (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(to_affine3(m), a);
  EXPECT_EQ(mat4::from_affine3(a), m);
  // The 4 in the corner would quarter the translation if the conversion divided by w. The result
  // still equals a, so it does not.
  Mat4 skewed = m;
  skewed.x_axis.w = 1;
  skewed.w_axis.w = 4;
  EXPECT_EQ(affine3::from_mat4(skewed), a);  // the fourth row is dropped
}

TEST(Affine3, Constructors) {
  EXPECT_EQ(affine3::from_quat(Quat{0, 0, 0, 1}), affine3::identity);
  // The quaternion is used as given, without normalising. The matrix terms are 1 or 0 plus doubled
  // products that involve x, y or z, so with those at zero any w, even 0, gives the identity.
  EXPECT_EQ(affine3::from_quat(Quat{0, 0, 0, 2}), affine3::identity);
  EXPECT_EQ(affine3::from_quat(Quat{0, 0, 0, 0}), affine3::identity);
  // With x = w = 1 the doubled products are 2, so the y column is (0, 1 - 2, 2) = (0, -1, 2). A
  // normalised quaternion would give a quarter turn with the y column (0, 0, 1).
  EXPECT_EQ(affine3::from_quat(Quat{1, 0, 0, 1}).matrix3, (Mat3{{1, 0, 0}, {0, -1, 2}, {0, -2, -1}}));
  EXPECT_EQ(diagonal(affine3::from_scale_rotation_translation(Vec3{2, 3, 4}, quat::identity, Vec3{1, 1, 1}).matrix3),
            (Vec3{2, 3, 4}));
  EXPECT_TRUE(near(affine3::from_axis_angle(Vec3{0, 0, 1}, 0.7), affine3::from_rotation_z(0.7), 1e-16));
  // Positive angles turn x to y, y to z and z to x. The cosine of the rounded pi / 2 is about
  // 6e-17 and not zero, which the tolerance allows for.
  EXPECT_TRUE(near(transform_point3(affine3::from_rotation_z(pi / 2), Vec3{1, 0, 0}), Vec3{0, 1, 0}, 1e-16));
  EXPECT_TRUE(near(transform_point3(affine3::from_rotation_x(pi / 2), Vec3{0, 1, 0}), Vec3{0, 0, 1}, 1e-16));
  EXPECT_TRUE(near(transform_point3(affine3::from_rotation_y(pi / 2), Vec3{0, 0, 1}), Vec3{1, 0, 0}, 1e-16));
  const Quat q = quat::from_axis_angle(normalize(Vec3{1, 2, 3}), 0.8);
  EXPECT_TRUE(near(affine3::from_rotation_translation(q, Vec3{1, 2, 3}).matrix3, mat3::from_quat(q), 0.0));
  // Compared as rotations, because q and -q describe the same one and the conversion may return
  // either.
  EXPECT_TRUE(same_rotation(quat::from_affine3(affine3::from_quat(q)), q, 1e-15));
  EXPECT_EQ(affine3::from_mat3_translation(mat3::identity, Vec3{1, 2, 3}), affine3::from_translation(Vec3{1, 2, 3}));
  EXPECT_EQ(affine3::from_mat3(mat3::from_diagonal(Vec3{1, 2, 3})), affine3::from_scale(Vec3{1, 2, 3}));
}

TEST(Affine3, ViewTransforms) {
  // The right-handed view looks along -z and the left-handed one along +z, so these two cameras
  // need no change of axes.
  EXPECT_EQ(affine3::look_at_rh(Vec3{0, 0, 0}, Vec3{0, 0, -1}, Vec3{0, 1, 0}), affine3::identity);
  EXPECT_EQ(affine3::look_at_lh(Vec3{0, 0, 0}, Vec3{0, 0, 1}, Vec3{0, 1, 0}), affine3::identity);
  // A zero direction cannot be normalised, and the NaN spreads to the translation as well.
  const Affine3 bad = affine3::look_to_rh(Vec3{1, 2, 3}, Vec3{0, 0, 0}, Vec3{0, 1, 0});
  EXPECT_TRUE(is_nan(bad.matrix3) && is_nan(bad.translation));
  Rng rng;
  for (int n = 0; n < 100; ++n) {
    const Vec3 eye = rng.vec3(-5, 5), center = rng.vec3(-5, 5), up = rng.unit_vec3();
    const Vec3 d = sub(center, eye);
    // Leaves out pairs that are too close together or whose direction lies within about 18 degrees
    // of up or its opposite, where the sideways axis is poorly defined and the tolerances would
    // not hold.
    if (length(d) < 0.5 || std::fabs(dot(normalize(d), up)) > 0.95) continue;
    const Affine3 rh = affine3::look_at_rh(eye, center, up), lh = affine3::look_at_lh(eye, center, up);
    EXPECT_TRUE(near(transform_point3(rh, eye), Vec3{0, 0, 0}, 1e-13));
    // The target lands on the view axis at its true distance, so the frame does not scale.
    EXPECT_TRUE(near(transform_point3(rh, center), Vec3{0, 0, -length(d)}, 1e-13));
    EXPECT_TRUE(near(transform_point3(lh, center), Vec3{0, 0, length(d)}, 1e-13));
    EXPECT_GT(transform_vector3(rh, up).y, 0.0);
    // The same frames as the 4×4 view matrices.
    EXPECT_TRUE(near(to_mat4(rh), mat4::look_at_rh(eye, center, up), 1e-13));
    EXPECT_TRUE(near(to_mat4(lh), mat4::look_at_lh(eye, center, up), 1e-13));
  }
}

TEST(Affine3, ScaleRotationTranslation) {
  Rng rng;
  for (int n = 0; n < 100; ++n) {
    Vec3 s = rng.vec3(0.5, 3.0);
    // Only x is made negative, since the decomposition reports a reflection there. A negative y or
    // z would come back as a different but equivalent scale and rotation.
    if (n % 2) s.x = -s.x;
    const Quat q = rng.unit_quat();
    const Vec3 t = rng.vec3(-10, 10);
    const ScaleRotationTranslation d = to_scale_rotation_translation(affine3::from_scale_rotation_translation(s, q, t));
    EXPECT_TRUE(near(d.scale, s, 1e-13));
    EXPECT_TRUE(same_rotation(d.rotation, q, 1e-13));
    EXPECT_EQ(d.translation, t);
  }
  // A reflection always goes on the x scale: a half turn about z remains.
  const ScaleRotationTranslation m = to_scale_rotation_translation(affine3::from_scale(Vec3{1, -1, 1}));
  // The half turn is diag(-1, -1, 1), and times the scale (-1, 1, 1) it gives (1, -1, 1) again.
  EXPECT_EQ(m.scale, (Vec3{-1, 1, 1}));
  EXPECT_TRUE(bit_equal(m.rotation, Quat{0, 0, 1, -0.0}));
  const ScaleRotationTranslation z = to_scale_rotation_translation(affine3::zero);
  EXPECT_EQ(z.scale, (Vec3{0, 0, 0}));
  // Zero-length axes leave no direction to recover, so the rotation is NaN. It is compared by bits
  // because NaN never equals itself.
  EXPECT_TRUE(bit_equal(z.rotation, quat::nan));
  EXPECT_EQ(z.translation, (Vec3{0, 0, 0}));
}

TEST(Affine3, Predicates) {
  EXPECT_FALSE(affine3::nan == affine3::nan);
  EXPECT_TRUE(is_nan(affine3::nan));
  EXPECT_FALSE(is_finite(affine3::nan));
  EXPECT_TRUE(is_finite(affine3::zero));
  // Fixes the exact quiet NaN pattern of the constant, with a clear sign bit and no payload.
  EXPECT_EQ(bits(affine3::nan.translation.z), 0x7FF8000000000000u);
  EXPECT_TRUE(abs_diff_eq(affine3::identity, affine3::identity, 0.0));
  // The difference is compared with the tolerance by <=, so 0.0 accepts equal values, while a
  // negative tolerance rejects even those.
  EXPECT_FALSE(abs_diff_eq(affine3::identity, affine3::identity, -1.0));
  Affine3 a = affine3::identity;
  a.translation.y = -0.0;
  EXPECT_EQ(a, affine3::identity);
  a.translation.y = 1e-9;
  // A difference equal to the tolerance still passes.
  EXPECT_TRUE(abs_diff_eq(a, affine3::identity, 1e-9));
  EXPECT_FALSE(abs_diff_eq(a, affine3::identity, 1e-10));
}

}  // namespace
}  // namespace vmath_test
