/*
 * Builds 3×3 algebra from Vec3 operations on columns, so in the code below each inner brace group
 * of a matrix is a column, not a row. mul_vec3 is the core: mul_mat3 runs it on the columns of the
 * right operand, and the named methods in turn back the number operators. The inverse functions
 * share detail::inverse_with_det and differ only in what they do with a zero determinant. The
 * builders in namespace mat3 fill the same column layout, and the plane ones keep their
 * translation in z_axis, where transform_point2 reads it.
 */
#pragma once
// Double-precision 3×3 matrices stored column-major (x_axis, y_axis, z_axis): accessors,
// algebra, the number operators and the rotation, scale and plane-transform builders.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "vmath/quat.h"
#include "vmath/vec_elementwise.h"
#include "vmath/vec_length.h"

namespace vmath {

// Column n is where the matrix sends the n-th basis vector. The members must stay in this order,
// because the code fills Mat3 by position. Under the defaulted comparison a matrix holding a NaN
// is unequal even to itself, while 0.0 equals -0.0.
struct Mat3 {
  Vec3 x_axis, y_axis, z_axis;
  bool operator==(const Mat3&) const = default;  // IEEE comparison per element
};

namespace detail {
template <class F> constexpr Mat3 map(const Mat3& m, F f) {
  return {map(m.x_axis, f), map(m.y_axis, f), map(m.z_axis, f)};
}
template <class F> constexpr Mat3 zip(const Mat3& a, const Mat3& b, F f) {
  return {zip(a.x_axis, b.x_axis, f), zip(a.y_axis, b.y_axis, f), zip(a.z_axis, b.z_axis, f)};
}
}  // namespace detail

// ---- Accessors -------------------------------------------------------------------------------

constexpr std::array<double, 9> to_cols_array(const Mat3& m) {
  return {m.x_axis.x, m.x_axis.y, m.x_axis.z, m.y_axis.x, m.y_axis.y,
          m.y_axis.z, m.z_axis.x, m.z_axis.y, m.z_axis.z};
}

// Column or row by index; nullopt past the last one.
constexpr std::optional<Vec3> col(const Mat3& m, std::uint64_t index) {
  switch (index) {
    case 0: return m.x_axis;
    case 1: return m.y_axis;
    case 2: return m.z_axis;
    default: return std::nullopt;
  }
}
constexpr std::optional<Vec3> row(const Mat3& m, std::uint64_t index) {
  // The range test comes before the narrowing cast, so where size_t has 32 bits an index of 2^32
  // is rejected instead of wrapping to row 0.
  if (index >= 3) return std::nullopt;
  const auto i = static_cast<std::size_t>(index);
  // A row cuts across the storage: row 1 is (x_axis.y, y_axis.y, z_axis.y).
  return Vec3{to_array(m.x_axis)[i], to_array(m.y_axis)[i], to_array(m.z_axis)[i]};
}

constexpr Vec3 diagonal(const Mat3& m) { return {m.x_axis.x, m.y_axis.y, m.z_axis.z}; }

inline bool is_nan(const Mat3& m) { return is_nan(m.x_axis) || is_nan(m.y_axis) || is_nan(m.z_axis); }
inline bool is_finite(const Mat3& m) {
  return is_finite(m.x_axis) && is_finite(m.y_axis) && is_finite(m.z_axis);
}
inline bool abs_diff_eq(const Mat3& a, const Mat3& b, double max_abs_diff) {
  return abs_diff_eq(a.x_axis, b.x_axis, max_abs_diff) && abs_diff_eq(a.y_axis, b.y_axis, max_abs_diff) &&
         abs_diff_eq(a.z_axis, b.z_axis, max_abs_diff);
}

// ---- Algebra ---------------------------------------------------------------------------------

// (x_axis·v.x + y_axis·v.y) + z_axis·v.z
constexpr Vec3 mul_vec3(const Mat3& m, const Vec3& v) {
  return add(add(mul(m.x_axis, v.x), mul(m.y_axis, v.y)), mul(m.z_axis, v.z));
}
constexpr Vec3 mul_transpose_vec3(const Mat3& m, const Vec3& v) {
  // Multiplies by the transpose without building it, since the rows of the transpose are the
  // columns of m. For a pure rotation this applies the inverse.
  return {dot(m.x_axis, v), dot(m.y_axis, v), dot(m.z_axis, v)};
}

// Plane transforms in homogeneous coordinates; row 2 is never looked at.
constexpr Vec2 transform_vector2(const Mat3& m, const Vec2& v) {
  // z_axis is left out, so a translation moves points but not directions. With
  // from_translation({5, 7}), the vector (1, 2) stays (1, 2) and the point (1, 2) becomes (6, 9).
  return add(mul(truncate(m.x_axis), v.x), mul(truncate(m.y_axis), v.y));
}
constexpr Vec2 transform_point2(const Mat3& m, const Vec2& v) {
  return add(transform_vector2(m, v), truncate(m.z_axis));
}

constexpr Mat3 mul_mat3(const Mat3& a, const Mat3& b) {
  // Each column of b is carried through a, so the product applies b first and a second; swapping
  // the operands changes the result.
  return {mul_vec3(a, b.x_axis), mul_vec3(a, b.y_axis), mul_vec3(a, b.z_axis)};
}
constexpr Mat3 add_mat3(const Mat3& a, const Mat3& b) {
  return detail::zip(a, b, [](double l, double r) { return l + r; });
}
constexpr Mat3 sub_mat3(const Mat3& a, const Mat3& b) {
  return detail::zip(a, b, [](double l, double r) { return l - r; });
}
constexpr Mat3 mul_scalar(const Mat3& m, double s) {
  return detail::map(m, [s](double c) { return c * s; });
}
// A true division per element.
constexpr Mat3 div_scalar(const Mat3& m, double s) {
  return detail::map(m, [s](double c) { return c / s; });
}
constexpr Mat3 mul_diagonal_scale(const Mat3& m, const Vec3& scale) {
  // Equals m · from_diagonal(scale): the scale acts on the input axes before m does. Scaling rows
  // instead would apply it after m.
  return {mul(m.x_axis, scale.x), mul(m.y_axis, scale.y), mul(m.z_axis, scale.z)};
}
constexpr Mat3 transpose(const Mat3& m) {
  return {{m.x_axis.x, m.y_axis.x, m.z_axis.x},
          {m.x_axis.y, m.y_axis.y, m.z_axis.y},
          {m.x_axis.z, m.y_axis.z, m.z_axis.z}};
}
inline Mat3 abs(const Mat3& m) { return {abs(m.x_axis), abs(m.y_axis), abs(m.z_axis)}; }
// Works on the columns separately and is not the matrix inverse; use inverse for that.
constexpr Mat3 recip(const Mat3& m) { return {recip(m.x_axis), recip(m.y_axis), recip(m.z_axis)}; }
constexpr Mat3 neg(const Mat3& m) { return {neg(m.x_axis), neg(m.y_axis), neg(m.z_axis)}; }

// The number operators use the same formulas as the named methods.
constexpr Mat3 add(const Mat3& a, const Mat3& b) { return add_mat3(a, b); }
constexpr Mat3 sub(const Mat3& a, const Mat3& b) { return sub_mat3(a, b); }
constexpr Mat3 mul(const Mat3& a, const Mat3& b) { return mul_mat3(a, b); }
constexpr Vec3 mul(const Mat3& m, const Vec3& v) { return mul_vec3(m, v); }
constexpr Mat3 mul(const Mat3& m, double s) { return mul_scalar(m, s); }
constexpr Mat3 mul(double s, const Mat3& m) { return detail::map(m, [s](double c) { return s * c; }); }
constexpr Mat3 div(const Mat3& m, double s) { return div_scalar(m, s); }

// det = z · (x × y)
constexpr double determinant(const Mat3& m) { return dot(m.z_axis, cross(m.x_axis, m.y_axis)); }

namespace detail {
// The adjugate columns scaled by 1/det, and det itself.
struct Mat3Inverse {
  Mat3 inverse;
  double det;
};
constexpr Mat3Inverse inverse_with_det(const Mat3& m) {
  // These cross products are the rows of the inverse before division by det. For the diagonal
  // matrix (2, 4, 5), t0 = (20, 0, 0), t1 = (0, 10, 0) and t2 = (0, 0, 8). The cyclic order of the
  // operands fixes the signs.
  const Vec3 t0 = cross(m.y_axis, m.z_axis);
  const Vec3 t1 = cross(m.z_axis, m.x_axis);
  const Vec3 t2 = cross(m.x_axis, m.y_axis);
  // Reuses t2 for the same formula as determinant(). In the diagonal example it is 5 · 8 = 40.
  const double det = dot(m.z_axis, t2);
  const double k = 1.0 / det;
  // Regrouping by component turns the rows t0, t1, t2 into stored columns. The example ends as the
  // diagonal (20/40, 10/40, 8/40) = (0.5, 0.25, 0.2).
  return {{mul(Vec3{t0.x, t1.x, t2.x}, k), mul(Vec3{t0.y, t1.y, t2.y}, k), mul(Vec3{t0.z, t1.z, t2.z}, k)},
          det};
}
}  // namespace detail

// No test of the determinant: a singular matrix gives infinities and NaN.
constexpr Mat3 inverse(const Mat3& m) { return detail::inverse_with_det(m).inverse; }

// nullopt only for a determinant of ±0.0 (a NaN or infinite one passes).
constexpr std::optional<Mat3> try_inverse(const Mat3& m) {
  const auto r = detail::inverse_with_det(m);
  if (r.det == 0.0) return std::nullopt;
  return r.inverse;
}
constexpr Mat3 inverse_or_zero(const Mat3& m) {
  const auto r = detail::inverse_with_det(m);
  // A NaN determinant compares unequal to 0.0, so it returns the computed inverse and not the zero
  // matrix.
  return r.det == 0.0 ? Mat3{} : r.inverse;
}

// ---- Constructors ----------------------------------------------------------------------------

namespace mat3 {

inline constexpr Mat3 identity{vec3::unit_x, vec3::unit_y, vec3::unit_z};
inline constexpr Mat3 zero{};
inline constexpr Mat3 nan{vec3::nan, vec3::nan, vec3::nan};

constexpr Mat3 from_cols(const Vec3& x_axis, const Vec3& y_axis, const Vec3& z_axis) {
  return {x_axis, y_axis, z_axis};
}
constexpr Mat3 from_cols_array(const std::array<double, 9>& m) {
  return {{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}};
}
constexpr Mat3 from_diagonal(const Vec3& d) { return {{d.x, 0.0, 0.0}, {0.0, d.y, 0.0}, {0.0, 0.0, d.z}}; }

// The rotation matrix of q, which is not normalised first.
constexpr Mat3 from_quat(const Quat& q) {
  // Doubling one factor first puts the 2 of the rotation formula into each product. For q = (0, 0,
  // √½, √½), zz and wz are both 1, so x_axis becomes (0, 1, 0) and y_axis (-1, 0, 0), a quarter
  // turn about Z. An all-zero q gives the identity.
  const double x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
  const double xx = q.x * x2, xy = q.x * y2, xz = q.x * z2;
  const double yy = q.y * y2, yz = q.y * z2, zz = q.z * z2;
  const double wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  return {{1.0 - (yy + zz), xy + wz, xz - wy},
          {xy - wz, 1.0 - (xx + zz), yz + wx},
          {xz + wy, yz - wx, 1.0 - (xx + yy)}};
}

// The axis is not normalised; only a unit axis gives a rotation.
inline Mat3 from_axis_angle(const Vec3& axis, double angle) {
  // Rodrigues' formula: t weights the products of axis components, s the cross-product terms, and
  // c is added on the diagonal. A zero axis therefore leaves c times the identity.
  const double s = std::sin(angle), c = std::cos(angle), t = 1.0 - c;
  const double x = axis.x, y = axis.y, z = axis.z;
  return {{(x * x) * t + c, s * z + (x * y) * t, (x * z) * t - y * s},
          {(x * y) * t - s * z, (y * y) * t + c, x * s + (y * z) * t},
          {(x * z) * t + y * s, (y * z) * t - x * s, t * (z * z) + c}};
}

// Goes through a quaternion, so rounding may differ from from_axis_angle for the same turn.
inline Mat3 from_scaled_axis(const Vec3& v) { return from_quat(quat::from_scaled_axis(v)); }

inline Mat3 from_rotation_x(double angle) {
  const double s = std::sin(angle), c = std::cos(angle);
  return {{1.0, 0.0, 0.0}, {0.0, c, s}, {0.0, -s, c}};
}
inline Mat3 from_rotation_y(double angle) {
  const double s = std::sin(angle), c = std::cos(angle);
  // A positive angle turns Z towards X, which puts the minus sign in x_axis; the X and Z builders
  // have theirs in y_axis or z_axis according to the same right-handed cycle.
  return {{c, 0.0, -s}, {0.0, 1.0, 0.0}, {s, 0.0, c}};
}
inline Mat3 from_rotation_z(double angle) {
  const double s = std::sin(angle), c = std::cos(angle);
  return {{c, s, 0.0}, {-s, c, 0.0}, {0.0, 0.0, 1.0}};
}

// Transforms of the plane in homogeneous coordinates.
inline Mat3 from_angle(double angle) { return from_rotation_z(angle); }
constexpr Mat3 from_scale(const Vec2& scale) {
  return {{scale.x, 0.0, 0.0}, {0.0, scale.y, 0.0}, {0.0, 0.0, 1.0}};
}
constexpr Mat3 from_translation(const Vec2& t) { return {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {t.x, t.y, 1.0}}; }
inline Mat3 from_scale_angle_translation(const Vec2& scale, double angle, const Vec2& t) {
  const double s = std::sin(angle), c = std::cos(angle);
  // Scales first, then rotates, then translates. With scale (2, 3), a quarter turn and t = (5, 7),
  // the columns are close to (0, 2) and (-3, 0), so the point (1, 1) goes to about (2, 9).
  return {{scale.x * c, scale.x * s, 0.0}, {-s * scale.y, scale.y * c, 0.0}, {t.x, t.y, 1.0}};
}

}  // namespace mat3

namespace quat {
// The columns go in as they are. Unlike to_scale_rotation_translation, nothing here divides out a
// scale first, so m should already be a rotation.
inline Quat from_mat3(const Mat3& m) { return from_rotation_axes(m.x_axis, m.y_axis, m.z_axis); }
}  // namespace quat

namespace vec3 {
// The matrix applied to (1, 0, 0), scaled: ((x_axis_i + y_axis_i·0) + z_axis_i·0)·radius.
constexpr Vec3 from_spherical(const Mat3& rotation, double radius) {
  // The full product is kept instead of reading x_axis directly, so an infinity or NaN in y_axis
  // or z_axis still reaches the result: infinity times 0 is NaN.
  return mul(mul_vec3(rotation, unit_x), radius);
}
}  // namespace vec3

}  // namespace vmath
