/*
 * Checks 3×3 and 4×4 matrix arithmetic by comparing results with independent formulas, algebraic
 * identities and hand-worked values. Random matrices come from a default-constructed Rng local to
 * each test that needs one, so the tests share no state and can run in any order. Three kinds of
 * comparison are used: bit_equal where signed zeros, NaNs or exact rounding matter, near with a
 * tolerance where rounding differs between two routes, and EXPECT_EQ where small numbers make the
 * arithmetic exact. Matrices are stored and brace-initialised by column, so a literal reads as the
 * transpose of the usual written layout.
 */
#include "vmath/mat4.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "test_util.h"

namespace vmath_test {
namespace {

// Leibniz formula over the 24 permutations: an independent determinant.
double leibniz(const Mat4& m) {
  const auto e = to_cols_array(m);
  // The array must start in ascending order: next_permutation returns false only on wrapping back
  // to that order, so any other start would skip permutations.
  int p[4] = {0, 1, 2, 3};
  double det = 0.0;
  do {
    // The parity of the inversion count gives the sign. For p = {1, 0, 2, 3} there is one
    // inversion, so the term is -e[1]·e[4]·e[10]·e[15].
    int inversions = 0;
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) inversions += p[i] > p[j];
    double term = inversions % 2 ? -1.0 : 1.0;
    // Takes row p[c] from column c, so the four factors share no row and no column.
    for (int c = 0; c < 4; ++c) term *= e[c * 4 + p[c]];
    det += term;
  } while (std::next_permutation(p, p + 4));
  return det;
}

// The 4×4 products run two rows at a time; every element must keep the bits of its column sum
// ((x_axis·c.x + y_axis·c.y) + z_axis·c.z) + w_axis·c.w, signed zeros, infinities and NaNs
// included.
TEST(Matrix, ProductsKeepTheBitsOfTheColumnSums) {
  // Spells out the reference sum with the additions nested in a fixed order. Floating-point
  // addition is not associative, so regrouping it here could change the last bits and break the
  // comparison.
  const auto column_sum = [](const Mat4& m, const Vec4& c) {
    return add(add(add(mul(m.x_axis, c.x), mul(m.y_axis, c.y)), mul(m.z_axis, c.z)), mul(m.w_axis, c.w));
  };
  constexpr double inf = std::numeric_limits<double>::infinity();
  Rng rng;
  std::vector<std::pair<Mat4, Mat4>> pairs;
  for (int n = 0; n < 500; ++n) pairs.emplace_back(mul_scalar(rng.mat4(), 1e3), rng.mat4());
  // Mixes values for which a reordered or shortcut sum would show: zeros of both signs, infinities
  // of both signs, a NaN, entries near the overflow limit and a subnormal.
  const Mat4 odd{{-0.0, 0.0, inf, 1e308}, {-0.0, -0.0, 1.0, 1e308}, {quiet_nan, 0.0, -inf, -1e-320}, {0.0, -0.0, 2.0, 3.0}};
  pairs.emplace_back(odd, odd);
  // Transposing the right factor pairs the special values with different partners; the next pair
  // sets them against ordinary numbers on the left.
  pairs.emplace_back(odd, transpose(odd));
  pairs.emplace_back(rng.mat4(), odd);
  for (const auto& [a, b] : pairs) {
    EXPECT_TRUE(bit_equal(mul_vec4(a, b.y_axis), column_sum(a, b.y_axis)));
    EXPECT_TRUE(bit_equal(mul_mat4(a, b), Mat4{column_sum(a, b.x_axis), column_sum(a, b.y_axis),
                                               column_sum(a, b.z_axis), column_sum(a, b.w_axis)}));
  }
  // Constant evaluation takes the component-wise form; both give the same bits.
  constexpr Mat4 c{{1.0 / 3, 0.1, -0.7, 2.5}, {0.3, 1e-17, 1.0, -1.0}, {7.0, -0.2, 1.0 / 7, 0.0}, {1.0, 2.0, 3.0, 4.0}};
  constexpr Mat4 folded = mul_mat4(c, c);
  // This copy is const but not constexpr, so it cannot be read in a constant expression and the
  // product below is evaluated at run time, unlike folded.
  const Mat4 c_run = c;
  EXPECT_TRUE(bit_equal(mul_mat4(c_run, c_run), folded));
}

// Multiplies on both sides, since an error in the inverse may show more in one order than in the
// other. The 4×4 tolerance is ten times wider than the 3×3 one. For these invertible inputs the
// checked forms must return exactly the bits of the plain inverse.
TEST(Matrix, InverseTimesMatrixIsIdentity) {
  Rng rng;
  for (int n = 0; n < 200; ++n) {
    const Mat3 a = rng.mat3();
    EXPECT_TRUE(near(mul_mat3(inverse(a), a), mat3::identity, 1e-11));
    EXPECT_TRUE(near(mul_mat3(a, inverse(a)), mat3::identity, 1e-11));
    EXPECT_TRUE(bit_equal(*try_inverse(a), inverse(a)));
    EXPECT_TRUE(bit_equal(inverse_or_zero(a), inverse(a)));
    const Mat4 b = rng.mat4();
    EXPECT_TRUE(near(mul_mat4(inverse(b), b), mat4::identity, 1e-10));
    EXPECT_TRUE(near(mul_mat4(b, inverse(b)), mat4::identity, 1e-10));
    EXPECT_TRUE(bit_equal(*try_inverse(b), inverse(b)));
  }
  // The reciprocals of powers of two are exact, so no rounding allowance is needed.
  EXPECT_TRUE(bit_equal(inverse(mat3::from_diagonal(Vec3{2, 4, 8})), mat3::from_diagonal(Vec3{0.5, 0.25, 0.125})));
  EXPECT_TRUE(near(inverse(mat4::from_diagonal(Vec4{2, 4, 8, 16})), mat4::from_diagonal(Vec4{0.5, 0.25, 0.125, 0.0625}), 0.0));
}

// Uses identities that hold for whatever matrices are drawn: det(AB) = det(A)·det(B), transposing
// changes nothing, and inverting gives the reciprocal. The 4×4 determinant is also compared with
// the permutation sum, which catches an error that the identities alone might let through.
TEST(Matrix, DeterminantOfProductsAndPermutations) {
  Rng rng;
  for (int n = 0; n < 200; ++n) {
    const Mat3 a = rng.mat3(), b = rng.mat3();
    EXPECT_NEAR(determinant(mul_mat3(a, b)), determinant(a) * determinant(b), 1e-12);
    EXPECT_NEAR(determinant(transpose(a)), determinant(a), 1e-14);
    const Mat4 c = rng.mat4(), d = rng.mat4();
    EXPECT_NEAR(determinant(c), leibniz(c), 1e-13);
    EXPECT_NEAR(determinant(mul_mat4(c, d)), determinant(c) * determinant(d), 1e-12);
    EXPECT_NEAR(determinant(inverse(c)) * determinant(c), 1.0, 1e-10);
    // Swapping two columns negates the determinant.
    EXPECT_NEAR(determinant(Mat4{c.y_axis, c.x_axis, c.z_axis, c.w_axis}), -determinant(c), 1e-14);
  }
  EXPECT_EQ(determinant(mat3::identity), 1.0);
  EXPECT_EQ(determinant(mat4::identity), 1.0);
  EXPECT_EQ(transpose(mat4::identity), mat4::identity);
}

TEST(Matrix, SingularAndNonFiniteInverses) {
  // The columns are linearly dependent, and with small integers the determinant comes out as
  // exactly 0 rather than a tiny residue, which the singular case relies on.
  const Mat3 s{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  EXPECT_TRUE(bit_equal(determinant(s), 0.0));
  EXPECT_FALSE(try_inverse(s));
  EXPECT_TRUE(bit_equal(inverse_or_zero(s), Mat3{}));
  // The unchecked inverse scales the cofactors by 1/0, so only their signs survive: 5·9 - 6·8 = -3
  // becomes -inf. No cofactor of this matrix is zero, so no 0·inf turns into a NaN.
  EXPECT_TRUE(bit_equal(inverse(s), Mat3{{-inf, inf, -inf}, {inf, -inf, inf}, {-inf, inf, -inf}}));
  // The second column is twice the first, which makes the 4×4 determinant exactly zero as well.
  const Mat4 s4 = mat4::from_mat3(Mat3{{1, 2, 3}, {2, 4, 6}, {0, 0, 1}});
  EXPECT_FALSE(try_inverse(s4));
  EXPECT_TRUE(bit_equal(inverse_or_zero(s4), Mat4{}));
  // A NaN determinant passes the test: the inverse is returned, full of NaN.
  Mat3 n = mat3::identity;
  n.y_axis.x = nan;
  // ASSERT leaves the test on failure, so the next line cannot dereference an empty result.
  ASSERT_TRUE(try_inverse(n));
  EXPECT_TRUE(is_nan(*try_inverse(n)));
  Mat4 n4 = mat4::identity;
  n4.w_axis.y = nan;
  ASSERT_TRUE(try_inverse(n4));
  EXPECT_TRUE(is_nan(*try_inverse(n4)));
  // recip works element by element and is not the matrix inverse: 1/0 gives +inf in each position.
  EXPECT_TRUE(bit_equal(recip(mat3::zero), Mat3{vec3::infinity, vec3::infinity, vec3::infinity}));
  // The -0.0 must lose its sign, which an ordinary == could not detect.
  EXPECT_TRUE(bit_equal(abs(Mat3{{-0.0, -1, 2}, {0, 0, 0}, {0, 0, 0}}), Mat3{{0.0, 1, 2}, {0, 0, 0}, {0, 0, 0}}));
}

TEST(Matrix, AccessorsAndMinors) {
  // The braces hold columns, so row 0 is {1, 4, 7}, one element from each.
  const Mat3 m{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  EXPECT_EQ(col(m, 0), (Vec3{1, 2, 3}));
  EXPECT_EQ(row(m, 0), (Vec3{1, 4, 7}));
  EXPECT_EQ(row(m, 2), (Vec3{3, 6, 9}));
  // An index past the last column or row gives an empty result, not a read beyond the matrix.
  EXPECT_FALSE(col(m, 3));
  EXPECT_FALSE(row(m, 3));
  EXPECT_EQ(diagonal(m), (Vec3{1, 5, 9}));
  EXPECT_EQ(to_cols_array(m), (std::array<double, 9>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(mat3::from_cols_array(to_cols_array(m)), m);
  EXPECT_EQ(transpose(m), (Mat3{{1, 4, 7}, {2, 5, 8}, {3, 6, 9}}));

  // Each value encodes its own position as 10·column + row, so 23 sits in column 2, row 3, and a
  // misplaced element can be recognised from its value.
  const Mat4 b = mat4::from_cols_array({0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23, 30, 31, 32, 33});
  EXPECT_EQ(row(b, 3), (Vec4{3, 13, 23, 33}));
  EXPECT_EQ(col(b, 3), (Vec4{30, 31, 32, 33}));
  EXPECT_FALSE(row(b, 4));
  EXPECT_FALSE(col(b, 4));
  EXPECT_EQ(diagonal(b), (Vec4{0, 11, 22, 33}));
  EXPECT_EQ(mat3::from_mat4_minor(b, 0, 0), (Mat3{{11, 12, 13}, {21, 22, 23}, {31, 32, 33}}));
  EXPECT_EQ(mat3::from_mat4_minor(b, 3, 3), mat3::from_mat4(b));
  // The first index drops a column and the second a row: removing column 2 and row 3 leaves
  // columns 0, 1, 3 and rows 0, 1, 2. Unequal indices are needed to tell the two apart.
  EXPECT_EQ(mat3::from_mat4_minor(b, 2, 3), (Mat3{{0, 1, 2}, {10, 11, 12}, {30, 31, 32}}));
  EXPECT_EQ(mat3::from_mat4_minor(b, 1, 2), (Mat3{{0, 1, 3}, {20, 21, 23}, {30, 31, 33}}));
  // Both indices are range-checked, so each gets its own failing case.
  EXPECT_FALSE(mat3::from_mat4_minor(b, 4, 0));
  EXPECT_FALSE(mat3::from_mat4_minor(b, 0, 4));
  EXPECT_EQ(mat4::from_mat3(mat3::identity), mat4::identity);
  EXPECT_EQ(transpose(transpose(b)), b);
}

TEST(Matrix, VectorProducts) {
  Rng rng;
  const Mat3 a = rng.mat3();
  const Vec3 v = rng.vec3();
  // Multiplying by the transpose directly must round exactly as transposing first does.
  EXPECT_TRUE(bit_equal(mul_transpose_vec3(a, v), mul_vec3(transpose(a), v)));
  EXPECT_TRUE(near(mul_vec3(mul_mat3(a, inverse(a)), v), v, 1e-12));
  // Plane transforms in homogeneous coordinates: scale, then rotate, then translate.
  const Mat3 t = mat3::from_scale_angle_translation(Vec2{2, 3}, 0.7, Vec2{5, -1});
  // The rightmost factor acts first, so this product scales, then rotates, then translates.
  const Mat3 composed = mul_mat3(mat3::from_translation(Vec2{5, -1}), mul_mat3(mat3::from_angle(0.7), mat3::from_scale(Vec2{2, 3})));
  EXPECT_TRUE(near(t, composed, 1e-15));
  const Vec2 p{0.3, -1.7};
  // A third component of 1 lets the translation column take part; the 0 used for the vector below
  // cancels it.
  const Vec3 hp = mul_vec3(t, Vec3{p.x, p.y, 1});
  EXPECT_TRUE(near(transform_point2(t, p), Vec2{hp.x, hp.y}, 1e-15));
  const Vec3 hv = mul_vec3(t, Vec3{p.x, p.y, 0});
  EXPECT_TRUE(near(transform_vector2(t, p), Vec2{hv.x, hv.y}, 1e-15));
  EXPECT_TRUE(bit_equal(mat3::from_angle(0.7), mat3::from_rotation_z(0.7)));

  const Mat4 m = rng.mat4();
  const Vec4 w{v.x, v.y, v.z, 1};
  EXPECT_TRUE(bit_equal(mul_transpose_vec4(m, w), mul_vec4(transpose(m), w)));
  const Vec4 h = mul_vec4(m, w);
  // The affine transform drops w without dividing by it, so it is compared with the truncated
  // product. project_point3 is the one that divides by h.w.
  EXPECT_TRUE(near(transform_point3(m, v), truncate(h), 1e-15));
  EXPECT_TRUE(near(project_point3(m, v), Vec3{h.x / h.w, h.y / h.w, h.z / h.w}, 1e-12));
  EXPECT_TRUE(near(transform_vector3(m, v), truncate(mul_vec4(m, Vec4{v.x, v.y, v.z, 0})), 1e-15));
  // A projected w of zero gives infinities; the affine image stays finite.
  const Mat4 flat = mat4::from_cols({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0});
  // The bottom row is all zeros, so w is 0 and the divide computes 1/0, 2/0 and 3/0.
  EXPECT_FALSE(is_finite(project_point3(flat, Vec3{1, 2, 3})));
  EXPECT_EQ(transform_point3(flat, Vec3{1, 2, 3}), (Vec3{1, 2, 3}));
}

TEST(Matrix, ElementwiseAndOperators) {
  const Mat3 m{{1, 2, 3}, {4, 5, 6}, {7, 8, 10}};
  EXPECT_EQ(mul(m, 2.0), mul(2.0, m));
  // 0.5 and its reciprocal are exact, so dividing and doubling agree without a tolerance.
  EXPECT_EQ(mul(m, 2.0), div(m, 0.5));
  EXPECT_EQ(sub(m, m), mat3::zero);
  EXPECT_EQ(add(m, m), mul(m, 2.0));
  EXPECT_EQ(mul(m, mat3::identity), m);
  EXPECT_EQ(mul(mat3::identity, m), m);
  // A unit vector picks out one column, which confirms that mul treats the vector as a column on
  // the right.
  EXPECT_EQ(mul(m, Vec3{1, 0, 0}), m.x_axis);
  EXPECT_FALSE(is_finite(div(m, 0.0)));
  // Scaling by a diagonal on the right multiplies whole columns: the first by 2, the second by 3,
  // the third by 4.
  EXPECT_EQ(mul_diagonal_scale(m, Vec3{2, 3, 4}), mul_mat3(m, mat3::from_diagonal(Vec3{2, 3, 4})));
  // Needs a bitwise comparison because -0.0 == 0.0; computing 0 - x instead of flipping the sign
  // would leave +0.0.
  EXPECT_TRUE(bit_equal(neg(mat3::zero), Mat3{{-0.0, -0.0, -0.0}, {-0.0, -0.0, -0.0}, {-0.0, -0.0, -0.0}}));
  const Mat4 b = mat4::from_cols_array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17});
  EXPECT_EQ(mul(mat4::identity, Vec4{1, 2, 3, 4}), (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(mul(mat4::identity, 2.0), mat4::from_diagonal(Vec4{2, 2, 2, 2}));
  EXPECT_EQ(sub(b, b), mat4::zero);
  EXPECT_EQ(mul(b, mat4::identity), b);
  EXPECT_EQ(mul_diagonal_scale(b, Vec4{1, 2, 3, 4}), mul_mat4(b, mat4::from_diagonal(Vec4{1, 2, 3, 4})));
  EXPECT_TRUE(abs_diff_eq(m, m, 0.0));
  // A NaN difference fails any comparison, so even an infinite tolerance does not make two NaN
  // matrices equal.
  EXPECT_FALSE(abs_diff_eq(mat3::nan, mat3::nan, inf));
  EXPECT_TRUE(is_nan(mat4::nan));
  EXPECT_TRUE(is_finite(mat3::zero));
  Mat3 i = mat3::identity;
  i.z_axis.y = inf;
  EXPECT_FALSE(is_finite(i));
  EXPECT_FALSE(is_nan(i));
}

TEST(Matrix, RotationBuildersAgreeWithQuaternions) {
  Rng rng;
  for (int n = 0; n < 100; ++n) {
    const Vec3 axis = rng.unit_vec3();
    // The range goes past a full turn in both directions, so negative and wrapped angles are
    // covered.
    const double a = rng.uniform(-7, 7);
    EXPECT_TRUE(near(mat3::from_axis_angle(axis, a), mat3::from_quat(quat::from_axis_angle(axis, a)), 1e-14));
    // For negative a, the scaled axis yields the opposite axis with a positive angle, which is the
    // same rotation. Recovering the angle from the vector's length costs some precision, hence the
    // wider tolerance.
    EXPECT_TRUE(near(mat3::from_scaled_axis(mul(axis, a)), mat3::from_axis_angle(axis, a), 1e-13));
  }
  EXPECT_TRUE(near(mat3::from_rotation_x(0.9), mat3::from_quat(quat::from_rotation_x(0.9)), 1e-15));
  EXPECT_TRUE(near(mat3::from_rotation_y(0.9), mat3::from_quat(quat::from_rotation_y(0.9)), 1e-15));
  EXPECT_TRUE(near(mat3::from_rotation_z(0.9), mat3::from_quat(quat::from_rotation_z(0.9)), 1e-15));
  EXPECT_TRUE(near(mul_vec3(mat3::from_rotation_z(pi / 2), Vec3{1, 0, 0}), Vec3{0, 1, 0}, 1e-16));
  // Quaternions are used as given: w enters only through products with x, y, z.
  EXPECT_EQ(mat3::from_quat(Quat{0, 0, 0, 2}), mat3::identity);
  EXPECT_EQ(mat3::from_quat(Quat{0, 0, 0, 0}), mat3::identity);
  // With x = w = 1 the y column is {0, 1 - 2x², 2wx} = {0, -1, 2}. The input has squared length 2
  // and is not normalised first, so the result is not a pure rotation.
  EXPECT_EQ(mat3::from_quat(Quat{1, 0, 0, 1}), (Mat3{{1, 0, 0}, {0, -1, 2}, {0, -2, -1}}));
  // The square of 1e-200 underflows to zero, so the length is taken as zero and the identity is
  // returned instead of a division by zero.
  EXPECT_TRUE(bit_equal(mat3::from_scaled_axis(Vec3{1e-200, 0, 0}), mat3::identity));
  EXPECT_EQ(mat3::from_scale(Vec2{2, 3}), mat3::from_diagonal(Vec3{2, 3, 1}));
  EXPECT_EQ(mat3::from_translation(Vec2{5, 6}).z_axis, (Vec3{5, 6, 1}));
  EXPECT_EQ(mat4::from_scale(Vec3{2, 3, 4}), mat4::from_diagonal(Vec4{2, 3, 4, 1}));
  EXPECT_EQ(mat4::from_translation(Vec3{5, 6, 7}).w_axis, (Vec4{5, 6, 7, 1}));
  EXPECT_EQ(mat4::from_rotation_translation(quat::identity, Vec3{5, 6, 7}), mat4::from_translation(Vec3{5, 6, 7}));
  EXPECT_EQ(vec3::from_spherical(mat3::identity, 2.0), (Vec3{2, 0, 0}));
  // The result is a full matrix product with {2, 0, 0}, not just the scaled x column: the inf in
  // the y column meets a zero and gives NaN.
  EXPECT_TRUE(std::isnan(vec3::from_spherical(Mat3{{1, 2, 3}, {inf, 0, 0}, {0, 0, 0}}, 2.0).x));
}

TEST(Matrix, ScaleRotationTranslationRoundTrip) {
  Rng rng;
  for (int n = 0; n < 100; ++n) {
    Vec3 s = rng.vec3(0.5, 3.0);
    // A negative determinant shows that there is a reflection but not on which axis, so the sign
    // has to be placed on x for the round trip to return the same scale.
    if (n % 2) s.x = -s.x;  // a reflection comes back on the x scale
    const Quat q = rng.unit_quat();
    const Vec3 t = rng.vec3(-10, 10);
    const ScaleRotationTranslation d = to_scale_rotation_translation(mat4::from_scale_rotation_translation(s, q, t));
    EXPECT_TRUE(near(d.scale, s, 1e-13));
    // q and -q describe the same turn, so the quaternions are compared as rotations.
    EXPECT_TRUE(same_rotation(d.rotation, q, 1e-13));
    EXPECT_EQ(d.translation, t);
  }
  const Mat4 m = mat4::from_scale_rotation_translation(Vec3{-1, 1, 1}, quat::identity, Vec3{0, 0, 0});
  // The x scale also multiplies the zero in the w slot: -1·0 is -0.0.
  EXPECT_TRUE(std::signbit(m.x_axis.w));
  Mat4 zero_col = mat4::identity;
  zero_col.y_axis = vec4::zero;
  const ScaleRotationTranslation z = to_scale_rotation_translation(zero_col);
  EXPECT_EQ(z.scale.y, 0.0);
  // Dividing the zero column by its zero length leaves no usable rotation, though the scale is
  // still reported as 0.
  EXPECT_FALSE(is_finite(z.rotation));
}

}  // namespace
}  // namespace vmath_test
