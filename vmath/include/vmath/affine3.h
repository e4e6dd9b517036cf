#pragma once
// Double-precision 3-D affine transforms: a linear part `matrix3` and a `translation`,
// mapping p to matrix3·p + translation.

#include <array>
#include <cmath>

#include "vmath/mat4.h"

namespace vmath {

struct Affine3 {
  Mat3 matrix3;
  Vec3 translation;
  bool operator==(const Affine3&) const = default;  // IEEE comparison per value
};

// The twelve values in record order: the matrix3 columns, then the translation.
constexpr std::array<double, 12> to_cols_array(const Affine3& a) {
  const auto m = to_cols_array(a.matrix3);
  return {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8],
          a.translation.x, a.translation.y, a.translation.z};
}

inline bool is_nan(const Affine3& a) { return is_nan(a.matrix3) || is_nan(a.translation); }
inline bool is_finite(const Affine3& a) { return is_finite(a.matrix3) && is_finite(a.translation); }
inline bool abs_diff_eq(const Affine3& a, const Affine3& b, double max_abs_diff) {
  return abs_diff_eq(a.matrix3, b.matrix3, max_abs_diff) && abs_diff_eq(a.translation, b.translation, max_abs_diff);
}

constexpr Vec3 transform_vector3(const Affine3& a, const Vec3& v) { return mul_vec3(a.matrix3, v); }
// The translation is added last.
constexpr Vec3 transform_point3(const Affine3& a, const Vec3& v) {
  return add(mul_vec3(a.matrix3, v), a.translation);
}

// a·b: b applies first.
constexpr Affine3 mul(const Affine3& a, const Affine3& b) {
  return {mul_mat3(a.matrix3, b.matrix3), transform_point3(a, b.translation)};
}

// No test of the determinant: a singular linear part gives infinities and NaN.
constexpr Affine3 inverse(const Affine3& a) {
  const Mat3 n = inverse(a.matrix3);
  return {n, neg(mul_vec3(n, a.translation))};
}

// Scale from the column lengths (x negated when det is negative), rotation from the columns
// divided by their scales, translation unchanged. No test for zero scales or shear.
inline ScaleRotationTranslation to_scale_rotation_translation(const Affine3& a) {
  const Mat3& m = a.matrix3;
  const double sign = sign_or_nan(determinant(m));
  const Vec3 scale{length(m.x_axis) * sign, length(m.y_axis), length(m.z_axis)};
  const Quat rotation = quat::from_rotation_axes(mul(m.x_axis, 1.0 / scale.x), mul(m.y_axis, 1.0 / scale.y),
                                                 mul(m.z_axis, 1.0 / scale.z));
  return {scale, rotation, a.translation};
}

constexpr Mat4 to_mat4(const Affine3& a) { return mat4::from_mat3_translation(a.matrix3, a.translation); }

// The upper three rows; the fourth row is dropped without a check.
constexpr Affine3 to_affine3(const Mat4& m) { return {mat3::from_mat4(m), truncate(m.w_axis)}; }

namespace detail {
// The viewing transform for the unit forward vector f: the rows of the linear part are s, u
// and -f, and eye maps to the origin.
inline Affine3 affine_look_to(const Vec3& eye, const Vec3& f, const Vec3& up) {
  const Vec3 c = cross(f, up);
  const Vec3 s = mul(c, 1.0 / length(c));
  const Vec3 u = cross(s, f);
  return {{{s.x, u.x, -f.x}, {s.y, u.y, -f.y}, {s.z, u.z, -f.z}}, {-dot(s, eye), -dot(u, eye), dot(f, eye)}};
}
}  // namespace detail

namespace affine3 {

inline constexpr Affine3 identity{mat3::identity, vec3::zero};
inline constexpr Affine3 zero{};
inline constexpr Affine3 nan{mat3::nan, vec3::nan};

constexpr Affine3 from_cols(const Vec3& x_axis, const Vec3& y_axis, const Vec3& z_axis, const Vec3& w_axis) {
  return {{x_axis, y_axis, z_axis}, w_axis};
}
constexpr Affine3 from_cols_array(const std::array<double, 12>& m) {
  return {{{m[0], m[1], m[2]}, {m[3], m[4], m[5]}, {m[6], m[7], m[8]}}, {m[9], m[10], m[11]}};
}
constexpr Affine3 from_mat3(const Mat3& m) { return {m, vec3::zero}; }
constexpr Affine3 from_mat3_translation(const Mat3& m, const Vec3& translation) { return {m, translation}; }
constexpr Affine3 from_mat4(const Mat4& m) { return to_affine3(m); }
constexpr Affine3 from_translation(const Vec3& translation) { return {mat3::identity, translation}; }
constexpr Affine3 from_scale(const Vec3& scale) { return {mat3::from_diagonal(scale), vec3::zero}; }
constexpr Affine3 from_quat(const Quat& rotation) { return {mat3::from_quat(rotation), vec3::zero}; }
constexpr Affine3 from_rotation_translation(const Quat& rotation, const Vec3& translation) {
  return {mat3::from_quat(rotation), translation};
}
constexpr Affine3 from_scale_rotation_translation(const Vec3& scale, const Quat& rotation,
                                                  const Vec3& translation) {
  return {mul_diagonal_scale(mat3::from_quat(rotation), scale), translation};
}
inline Affine3 from_axis_angle(const Vec3& axis, double angle) {
  return {mat3::from_axis_angle(axis, angle), vec3::zero};
}
inline Affine3 from_rotation_x(double angle) { return {mat3::from_rotation_x(angle), vec3::zero}; }
inline Affine3 from_rotation_y(double angle) { return {mat3::from_rotation_y(angle), vec3::zero}; }
inline Affine3 from_rotation_z(double angle) { return {mat3::from_rotation_z(angle), vec3::zero}; }


// The direction is normalised (one reciprocal length, then products); the left-handed forms
// look along its negation.
inline Affine3 look_to_rh(const Vec3& eye, const Vec3& dir, const Vec3& up) {
  return detail::affine_look_to(eye, mul(dir, 1.0 / length(dir)), up);
}
inline Affine3 look_to_lh(const Vec3& eye, const Vec3& dir, const Vec3& up) {
  return detail::affine_look_to(eye, mul(neg(dir), 1.0 / length(dir)), up);
}
inline Affine3 look_at_rh(const Vec3& eye, const Vec3& center, const Vec3& up) {
  return look_to_rh(eye, sub(center, eye), up);
}
inline Affine3 look_at_lh(const Vec3& eye, const Vec3& center, const Vec3& up) {
  return look_to_lh(eye, sub(center, eye), up);
}

}  // namespace affine3

namespace mat4 {
constexpr Mat4 from_affine3(const Affine3& a) { return to_mat4(a); }
}  // namespace mat4

namespace quat {
// The quaternion of the linear part; the translation is ignored.
inline Quat from_affine3(const Affine3& a) { return from_mat3(a.matrix3); }
}  // namespace quat

}  // namespace vmath
