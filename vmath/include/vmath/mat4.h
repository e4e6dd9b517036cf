#pragma once
// Double-precision 4×4 matrices stored column-major (x_axis, y_axis, z_axis, w_axis):
// accessors, algebra, cofactor inverse, the number operators, the rotation, scale and
// translation builders and the conversions to and from 3×3 matrices.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>

#include "vmath/mat3.h"

namespace vmath {

struct Mat4 {
  Vec4 x_axis, y_axis, z_axis, w_axis;
  bool operator==(const Mat4&) const = default;  // IEEE comparison per element
};

// A decomposition into scale, rotation and translation.
struct ScaleRotationTranslation {
  Vec3 scale;
  Quat rotation;
  Vec3 translation;
};

namespace detail {
template <class F> constexpr Mat4 map(const Mat4& m, F f) {
  return {map(m.x_axis, f), map(m.y_axis, f), map(m.z_axis, f), map(m.w_axis, f)};
}
template <class F> constexpr Mat4 zip(const Mat4& a, const Mat4& b, F f) {
  return {zip(a.x_axis, b.x_axis, f), zip(a.y_axis, b.y_axis, f), zip(a.z_axis, b.z_axis, f),
          zip(a.w_axis, b.w_axis, f)};
}
// e[c][r]: component r of column c.
using Elements4 = std::array<std::array<double, 4>, 4>;
constexpr Elements4 elements(const Mat4& m) {
  return {to_array(m.x_axis), to_array(m.y_axis), to_array(m.z_axis), to_array(m.w_axis)};
}
}  // namespace detail

// ---- Accessors -------------------------------------------------------------------------------

constexpr std::array<double, 16> to_cols_array(const Mat4& m) {
  std::array<double, 16> out{};
  const auto e = detail::elements(m);
  for (std::size_t c = 0; c < 4; ++c)
    for (std::size_t r = 0; r < 4; ++r) out[c * 4 + r] = e[c][r];
  return out;
}

constexpr std::optional<Vec4> col(const Mat4& m, std::uint64_t index) {
  switch (index) {
    case 0: return m.x_axis;
    case 1: return m.y_axis;
    case 2: return m.z_axis;
    case 3: return m.w_axis;
    default: return std::nullopt;
  }
}
constexpr std::optional<Vec4> row(const Mat4& m, std::uint64_t index) {
  if (index >= 4) return std::nullopt;
  const auto e = detail::elements(m);
  const auto r = static_cast<std::size_t>(index);
  return Vec4{e[0][r], e[1][r], e[2][r], e[3][r]};
}

constexpr Vec4 diagonal(const Mat4& m) { return {m.x_axis.x, m.y_axis.y, m.z_axis.z, m.w_axis.w}; }

inline bool is_nan(const Mat4& m) {
  return is_nan(m.x_axis) || is_nan(m.y_axis) || is_nan(m.z_axis) || is_nan(m.w_axis);
}
inline bool is_finite(const Mat4& m) {
  return is_finite(m.x_axis) && is_finite(m.y_axis) && is_finite(m.z_axis) && is_finite(m.w_axis);
}
inline bool abs_diff_eq(const Mat4& a, const Mat4& b, double max_abs_diff) {
  return abs_diff_eq(a.x_axis, b.x_axis, max_abs_diff) && abs_diff_eq(a.y_axis, b.y_axis, max_abs_diff) &&
         abs_diff_eq(a.z_axis, b.z_axis, max_abs_diff) && abs_diff_eq(a.w_axis, b.w_axis, max_abs_diff);
}

// ---- Algebra ---------------------------------------------------------------------------------

namespace detail {
// Two doubles side by side, kept in one vector register where the target has one. Each lane does
// the scalar operations in the scalar order, so the results are the same bits.
using F64x2 = double __attribute__((vector_size(2 * sizeof(double))));

inline F64x2 half(const Vec4& v, std::size_t i) {
  F64x2 h;
  std::memcpy(&h, reinterpret_cast<const char*>(&v) + i * sizeof(double), sizeof h);
  return h;
}

// The columns of a matrix, by halves: `low[c]` holds rows 0 and 1 of column c, `high[c]` rows 2
// and 3.
struct Mat4Halves {
  F64x2 low[4], high[4];
  explicit Mat4Halves(const Mat4& m)
      : low{half(m.x_axis, 0), half(m.y_axis, 0), half(m.z_axis, 0), half(m.w_axis, 0)},
        high{half(m.x_axis, 2), half(m.y_axis, 2), half(m.z_axis, 2), half(m.w_axis, 2)} {}
  Vec4 times(const Vec4& v) const {
    const F64x2 lo = ((low[0] * v.x + low[1] * v.y) + low[2] * v.z) + low[3] * v.w;
    const F64x2 hi = ((high[0] * v.x + high[1] * v.y) + high[2] * v.z) + high[3] * v.w;
    return {lo[0], lo[1], hi[0], hi[1]};
  }
};

inline Vec4 mul_vec4_by_halves(const Mat4& m, const Vec4& v) { return Mat4Halves(m).times(v); }

inline Mat4 mul_mat4_by_halves(const Mat4& a, const Mat4& b) {
  const Mat4Halves h(a);
  return {h.times(b.x_axis), h.times(b.y_axis), h.times(b.z_axis), h.times(b.w_axis)};
}
}  // namespace detail

// ((x_axis·v.x + y_axis·v.y) + z_axis·v.z) + w_axis·v.w, two rows at a time outside constant
// evaluation.
constexpr Vec4 mul_vec4(const Mat4& m, const Vec4& v) {
  if (!std::is_constant_evaluated()) return detail::mul_vec4_by_halves(m, v);
  return add(add(add(mul(m.x_axis, v.x), mul(m.y_axis, v.y)), mul(m.z_axis, v.z)), mul(m.w_axis, v.w));
}
constexpr Vec4 mul_transpose_vec4(const Mat4& m, const Vec4& v) {
  return {dot(m.x_axis, v), dot(m.y_axis, v), dot(m.z_axis, v), dot(m.w_axis, v)};
}

// Row 3 is ignored by the affine transforms.
constexpr Vec3 transform_vector3(const Mat4& m, const Vec3& v) {
  return truncate(add(add(mul(m.x_axis, v.x), mul(m.y_axis, v.y)), mul(m.z_axis, v.z)));
}
constexpr Vec3 transform_point3(const Mat4& m, const Vec3& v) {
  return truncate(add(add(add(mul(m.x_axis, v.x), mul(m.y_axis, v.y)), mul(m.z_axis, v.z)), m.w_axis));
}
// The perspective divide, with no test of the projected w.
constexpr Vec3 project_point3(const Mat4& m, const Vec3& v) {
  const Vec4 p = add(add(add(mul(m.x_axis, v.x), mul(m.y_axis, v.y)), mul(m.z_axis, v.z)), m.w_axis);
  return {p.x / p.w, p.y / p.w, p.z / p.w};
}

constexpr Mat4 mul_mat4(const Mat4& a, const Mat4& b) {
  if (!std::is_constant_evaluated()) return detail::mul_mat4_by_halves(a, b);
  return {mul_vec4(a, b.x_axis), mul_vec4(a, b.y_axis), mul_vec4(a, b.z_axis), mul_vec4(a, b.w_axis)};
}
constexpr Mat4 add_mat4(const Mat4& a, const Mat4& b) {
  return detail::zip(a, b, [](double l, double r) { return l + r; });
}
constexpr Mat4 sub_mat4(const Mat4& a, const Mat4& b) {
  return detail::zip(a, b, [](double l, double r) { return l - r; });
}
constexpr Mat4 mul_scalar(const Mat4& m, double s) {
  return detail::map(m, [s](double c) { return c * s; });
}
constexpr Mat4 div_scalar(const Mat4& m, double s) {
  return detail::map(m, [s](double c) { return c / s; });
}
constexpr Mat4 mul_diagonal_scale(const Mat4& m, const Vec4& scale) {
  return {mul(m.x_axis, scale.x), mul(m.y_axis, scale.y), mul(m.z_axis, scale.z), mul(m.w_axis, scale.w)};
}
constexpr Mat4 transpose(const Mat4& m) {
  const auto e = detail::elements(m);
  return {{e[0][0], e[1][0], e[2][0], e[3][0]},
          {e[0][1], e[1][1], e[2][1], e[3][1]},
          {e[0][2], e[1][2], e[2][2], e[3][2]},
          {e[0][3], e[1][3], e[2][3], e[3][3]}};
}
inline Mat4 abs(const Mat4& m) { return {abs(m.x_axis), abs(m.y_axis), abs(m.z_axis), abs(m.w_axis)}; }
constexpr Mat4 recip(const Mat4& m) {
  return {recip(m.x_axis), recip(m.y_axis), recip(m.z_axis), recip(m.w_axis)};
}
constexpr Mat4 neg(const Mat4& m) { return {neg(m.x_axis), neg(m.y_axis), neg(m.z_axis), neg(m.w_axis)}; }

constexpr Mat4 add(const Mat4& a, const Mat4& b) { return add_mat4(a, b); }
constexpr Mat4 sub(const Mat4& a, const Mat4& b) { return sub_mat4(a, b); }
constexpr Mat4 mul(const Mat4& a, const Mat4& b) { return mul_mat4(a, b); }
constexpr Vec4 mul(const Mat4& m, const Vec4& v) { return mul_vec4(m, v); }
constexpr Mat4 mul(const Mat4& m, double s) { return mul_scalar(m, s); }
constexpr Mat4 mul(double s, const Mat4& m) { return detail::map(m, [s](double c) { return s * c; }); }
constexpr Mat4 div(const Mat4& m, double s) { return div_scalar(m, s); }

namespace detail {

// The 3×3 minor without column `col` and row `row`, expanded along its first column:
// (m[p0][q0]·s(q1, q2) - m[p0][q1]·s(q0, q2)) + m[p0][q2]·s(q0, q1),
// with s(r1, r2) = m[p1][r1]·m[p2][r2] - m[p1][r2]·m[p2][r1].
constexpr double minor4(const Elements4& e, std::size_t row, std::size_t col) {
  std::size_t p[3]{}, q[3]{};
  for (std::size_t k = 0, n = 0; k < 4; ++k)
    if (k != col) p[n++] = k;
  for (std::size_t k = 0, n = 0; k < 4; ++k)
    if (k != row) q[n++] = k;
  auto s = [&](std::size_t r1, std::size_t r2) { return e[p[1]][r1] * e[p[2]][r2] - e[p[1]][r2] * e[p[2]][r1]; };
  return (e[p[0]][q[0]] * s(q[1], q[2]) - e[p[0]][q[1]] * s(q[0], q[2])) + e[p[0]][q[2]] * s(q[0], q[1]);
}

// Cofactor expansion along column 0.
constexpr double determinant4(const Elements4& e) {
  return ((e[0][0] * minor4(e, 0, 0) - e[0][1] * minor4(e, 1, 0)) + e[0][2] * minor4(e, 2, 0)) -
         e[0][3] * minor4(e, 3, 0);
}

struct Mat4Inverse {
  Mat4 inverse;
  double det;
};

// Element (column c, row r) of the inverse: (-1)^(c+r) · minor(row c, column r) · (1/det).
constexpr Mat4Inverse inverse_with_det(const Mat4& m) {
  const auto e = elements(m);
  const double det = determinant4(e);
  const double k = 1.0 / det;
  std::array<std::array<double, 4>, 4> out{};
  for (std::size_t c = 0; c < 4; ++c)
    for (std::size_t r = 0; r < 4; ++r) {
      const double cofactor = ((c + r) % 2 == 0) ? minor4(e, c, r) : -minor4(e, c, r);
      out[c][r] = cofactor * k;
    }
  return {{from_array<Vec4>(out[0]), from_array<Vec4>(out[1]), from_array<Vec4>(out[2]), from_array<Vec4>(out[3])},
          det};
}

}  // namespace detail

constexpr double determinant(const Mat4& m) { return detail::determinant4(detail::elements(m)); }

constexpr Mat4 inverse(const Mat4& m) { return detail::inverse_with_det(m).inverse; }
constexpr std::optional<Mat4> try_inverse(const Mat4& m) {
  const auto r = detail::inverse_with_det(m);
  if (r.det == 0.0) return std::nullopt;
  return r.inverse;
}
constexpr Mat4 inverse_or_zero(const Mat4& m) {
  const auto r = detail::inverse_with_det(m);
  return r.det == 0.0 ? Mat4{} : r.inverse;
}

// Scale from the column lengths (x negated when det is negative), rotation from the columns
// divided by their scales, translation from w_axis. No test for zero scales or shear.
inline ScaleRotationTranslation to_scale_rotation_translation(const Mat4& m) {
  const double sign = sign_or_nan(determinant(m));
  const Vec3 scale{length(m.x_axis) * sign, length(m.y_axis), length(m.z_axis)};
  const double kx = 1.0 / scale.x, ky = 1.0 / scale.y, kz = 1.0 / scale.z;
  const Quat rotation = quat::from_rotation_axes(mul(truncate(m.x_axis), kx), mul(truncate(m.y_axis), ky),
                                                 mul(truncate(m.z_axis), kz));
  return {scale, rotation, truncate(m.w_axis)};
}

// ---- Constructors ----------------------------------------------------------------------------

namespace mat4 {

inline constexpr Mat4 identity{vec4::unit_x, vec4::unit_y, vec4::unit_z, vec4::unit_w};
inline constexpr Mat4 zero{};
inline constexpr Mat4 nan{vec4::nan, vec4::nan, vec4::nan, vec4::nan};

constexpr Mat4 from_cols(const Vec4& x_axis, const Vec4& y_axis, const Vec4& z_axis, const Vec4& w_axis) {
  return {x_axis, y_axis, z_axis, w_axis};
}
constexpr Mat4 from_cols_array(const std::array<double, 16>& m) {
  return {{m[0], m[1], m[2], m[3]}, {m[4], m[5], m[6], m[7]}, {m[8], m[9], m[10], m[11]},
          {m[12], m[13], m[14], m[15]}};
}
constexpr Mat4 from_diagonal(const Vec4& d) {
  return {{d.x, 0.0, 0.0, 0.0}, {0.0, d.y, 0.0, 0.0}, {0.0, 0.0, d.z, 0.0}, {0.0, 0.0, 0.0, d.w}};
}

// The three columns gain a 0.0, w_axis is (translation, 1.0).
constexpr Mat4 from_mat3_translation(const Mat3& m, const Vec3& translation) {
  return {extend(m.x_axis, 0.0), extend(m.y_axis, 0.0), extend(m.z_axis, 0.0), extend(translation, 1.0)};
}
constexpr Mat4 from_mat3(const Mat3& m) { return from_mat3_translation(m, vec3::zero); }

constexpr Mat4 from_quat(const Quat& q) { return from_mat3(mat3::from_quat(q)); }
inline Mat4 from_axis_angle(const Vec3& axis, double angle) {
  return from_mat3(mat3::from_axis_angle(axis, angle));
}
inline Mat4 from_rotation_x(double angle) { return from_mat3(mat3::from_rotation_x(angle)); }
inline Mat4 from_rotation_y(double angle) { return from_mat3(mat3::from_rotation_y(angle)); }
inline Mat4 from_rotation_z(double angle) { return from_mat3(mat3::from_rotation_z(angle)); }
constexpr Mat4 from_scale(const Vec3& s) { return from_diagonal(extend(s, 1.0)); }
constexpr Mat4 from_translation(const Vec3& t) { return from_mat3_translation(mat3::identity, t); }
constexpr Mat4 from_rotation_translation(const Quat& rotation, const Vec3& translation) {
  return from_mat3_translation(mat3::from_quat(rotation), translation);
}

// The rotation columns times the scale, fourth components included (0.0·s, so -0.0 or NaN).
constexpr Mat4 from_scale_rotation_translation(const Vec3& scale, const Quat& rotation, const Vec3& translation) {
  const Mat3 r = mat3::from_quat(rotation);
  return {mul(extend(r.x_axis, 0.0), scale.x), mul(extend(r.y_axis, 0.0), scale.y),
          mul(extend(r.z_axis, 0.0), scale.z), extend(translation, 1.0)};
}

}  // namespace mat4

namespace mat3 {

// The upper-left 3×3 block.
constexpr Mat3 from_mat4(const Mat4& m) { return {truncate(m.x_axis), truncate(m.y_axis), truncate(m.z_axis)}; }

// The minor without column i and row j; nullopt when either index is above 3.
constexpr std::optional<Mat3> from_mat4_minor(const Mat4& m, std::uint64_t i, std::uint64_t j) {
  if (i > 3 || j > 3) return std::nullopt;
  const auto e = detail::elements(m);
  std::array<Vec3, 3> cols{};
  for (std::size_t c = 0, n = 0; c < 4; ++c) {
    if (c == i) continue;
    std::array<double, 3> v{};
    for (std::size_t r = 0, k = 0; r < 4; ++r)
      if (r != j) v[k++] = e[c][r];
    cols[n++] = from_array<Vec3>(v);
  }
  return Mat3{cols[0], cols[1], cols[2]};
}

}  // namespace mat3

namespace quat {
// The upper-left 3×3 block's quaternion; the fourth components and w_axis are ignored.
inline Quat from_mat4(const Mat4& m) {
  return from_rotation_axes(truncate(m.x_axis), truncate(m.y_axis), truncate(m.z_axis));
}
}  // namespace quat

}  // namespace vmath
