#pragma once
// Double-precision quaternions (x, y, z, w: vector part first). Nothing here normalises a
// quaternion unless the function says so.

#include <array>
#include <cmath>
#include <utility>

#include "vmath/vec_length.h"

namespace vmath {

struct Quat {
  double x, y, z, w;
  bool operator==(const Quat&) const = default;  // IEEE comparison per component
};

namespace detail {

template <class F> constexpr Quat map(const Quat& a, F f) { return {f(a.x), f(a.y), f(a.z), f(a.w)}; }
template <class F> constexpr Quat zip(const Quat& a, const Quat& b, F f) {
  return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z), f(a.w, b.w)};
}

// v rotated by the quaternion with vector part b and scalar part w, without normalisation:
// (v·(w·w - b·b) + b·(2·(v·b))) + (b × v)·(2·w), per component in this order.
inline Vec3 rotate_by(const Vec3& b, double w, const Vec3& v) {
  const double k = w * w - dot(b, b);
  const double t = dot(v, b) * 2.0;
  const double w2 = w * 2.0;
  const Vec3 c = cross(b, v);
  return {(v.x * k + b.x * t) + c.x * w2, (v.y * k + b.y * t) + c.y * w2,
          (v.z * k + b.z * t) + c.z * w2};
}

}  // namespace detail

// ---- Record-level operations ---------------------------------------------------------------

constexpr std::array<double, 4> to_array(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
constexpr Vec3 xyz(const Quat& q) { return {q.x, q.y, q.z}; }

// ((p.x·q.x + p.y·q.y) + p.z·q.z) + p.w·q.w
constexpr double dot(const Quat& p, const Quat& q) {
  return ((p.x * q.x + p.y * q.y) + p.z * q.z) + p.w * q.w;
}
constexpr double length_squared(const Quat& q) { return dot(q, q); }
inline double length(const Quat& q) { return std::sqrt(length_squared(q)); }
inline double length_recip(const Quat& q) { return 1.0 / length(q); }

// Unary minus and the conjugate flip sign bits only.
constexpr Quat neg(const Quat& q) { return {-q.x, -q.y, -q.z, -q.w}; }
constexpr Quat conjugate(const Quat& q) { return {-q.x, -q.y, -q.z, q.w}; }
// The conjugate, without division by the squared length: the inverse of a unit quaternion.
constexpr Quat inverse(const Quat& q) { return conjugate(q); }

// Hamilton product p ⊗ q (q acts first on a vector), each component summed left to right.
constexpr Quat mul_quat(const Quat& p, const Quat& q) {
  return {((p.w * q.x + p.x * q.w) + p.y * q.z) - p.z * q.y,
          ((p.w * q.y - p.x * q.z) + p.y * q.w) + p.z * q.x,
          ((p.w * q.z + p.x * q.y) - p.y * q.x) + p.z * q.w,
          ((p.w * q.w - p.x * q.x) - p.y * q.y) - p.z * q.z};
}

// q·v·q*, not normalised: a non-unit q also scales v by its squared length.
inline Vec3 mul_vec3(const Quat& q, const Vec3& v) { return detail::rotate_by(xyz(q), q.w, v); }

// The number operators.
constexpr Quat add(const Quat& a, const Quat& b) {
  return detail::zip(a, b, [](double l, double r) { return l + r; });
}
constexpr Quat sub(const Quat& a, const Quat& b) {
  return detail::zip(a, b, [](double l, double r) { return l - r; });
}
constexpr Quat mul(const Quat& a, const Quat& b) { return mul_quat(a, b); }
inline Vec3 mul(const Quat& q, const Vec3& v) { return mul_vec3(q, v); }
constexpr Quat mul(const Quat& q, double s) { return detail::map(q, [s](double c) { return c * s; }); }
constexpr Quat mul(double s, const Quat& q) { return detail::map(q, [s](double c) { return s * c; }); }
constexpr Quat div(const Quat& q, double s) { return detail::map(q, [s](double c) { return c / s; }); }

// q times 1/sqrt(|q|²), computed once; the zero quaternion gives NaN.
inline Quat normalize(const Quat& q) { return mul(q, 1.0 / std::sqrt(length_squared(q))); }

// Normalised blend towards end (or -end when the dot product is negative or NaN).
inline Quat lerp(const Quat& q, const Quat& end, double s) {
  const double bias = dot(q, end) >= 0.0 ? 1.0 : -1.0;
  const double u = 1.0 - s;
  return normalize(detail::zip(mul(end, bias), q, [=](double p, double c) { return p * s + c * u; }));
}

namespace detail {
// Slerp with the dot product d of q and p already known.
inline Quat slerp_with_dot(const Quat& q, Quat p, double d, double s) {
  if (d < 0.0) {
    p = neg(p);
    d = -d;
  }
  const double u = 1.0 - s;
  if (d > 1.0 - 0x1p-52) {
    return normalize(zip(p, q, [=](double pc, double qc) { return pc * s + qc * u; }));
  }
  const double theta = std::acos(d < -1.0 ? -1.0 : d);
  const double a = std::sin(u * theta), b = std::sin(s * theta), k = 1.0 / std::sin(theta);
  return zip(q, p, [=](double qc, double pc) { return (qc * a + pc * b) * k; });
}
}  // namespace detail

inline Quat slerp(const Quat& q, const Quat& end, double s) {
  return detail::slerp_with_dot(q, end, dot(q, end), s);
}

// 2·acos(min(|dot|, 1)): q and -q are 0 apart.
inline double angle_between(const Quat& q, const Quat& p) {
  const double d = std::fabs(dot(q, p));
  return 2.0 * std::acos(d > 1.0 ? 1.0 : d);
}

// A slerp step from q towards p of at most max_angle; p itself once within 1e-4 radians.
inline Quat rotate_towards(const Quat& q, const Quat& p, double max_angle) {
  const double d = dot(q, p);
  const double ad = std::fabs(d);
  const double angle = 2.0 * std::acos(ad > 1.0 ? 1.0 : ad);
  if (angle <= 1e-4) return p;
  double s = max_angle / angle;
  s = s < -1.0 ? -1.0 : s;
  s = s > 1.0 ? 1.0 : s;
  return detail::slerp_with_dot(q, p, d, s);
}

// (unit axis, angle in [0, 2π]), or (X, 0) when |xyz| < 1e-8 or NaN.
inline std::pair<Vec3, double> to_axis_angle(const Quat& q) {
  const double n = std::sqrt((q.x * q.x + q.y * q.y) + q.z * q.z);
  if (!(n >= 1e-8)) return {vec3::unit_x, 0.0};
  return {{q.x / n, q.y / n, q.z / n}, 2.0 * std::atan2(n, q.w)};
}

inline Vec3 to_scaled_axis(const Quat& q) {
  const double n = std::sqrt((q.x * q.x + q.y * q.y) + q.z * q.z);
  if (!(n >= 1e-8)) return vec3::zero;
  const double a = 2.0 * std::atan2(n, q.w);
  return {(q.x / n) * a, (q.y / n) * a, (q.z / n) * a};
}

inline bool is_nan(const Quat& q) {
  return std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w);
}
inline bool is_finite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
inline bool abs_diff_eq(const Quat& a, const Quat& b, double max_abs_diff) {
  return std::fabs(a.x - b.x) <= max_abs_diff && std::fabs(a.y - b.y) <= max_abs_diff &&
         std::fabs(a.z - b.z) <= max_abs_diff && std::fabs(a.w - b.w) <= max_abs_diff;
}
inline bool is_normalized(const Quat& q) { return std::fabs(length_squared(q) - 1.0) <= 2e-4; }

// Looks at w alone: 2·acos(min(|w|, 1)) below 2·acos(1 - 1e-14). x, y and z do not enter.
inline bool is_near_identity(const Quat& q) {
  const double aw = std::fabs(q.w);
  return 2.0 * std::acos(aw > 1.0 ? 1.0 : aw) < 2.8272965492323474e-7;
}

// ---- Constructors ----------------------------------------------------------------------------

namespace quat {

inline constexpr Quat identity{0.0, 0.0, 0.0, 1.0};
inline constexpr Quat nan{quiet_nan, quiet_nan, quiet_nan, quiet_nan};

constexpr Quat from_xyzw(double x, double y, double z, double w) { return {x, y, z, w}; }
constexpr Quat from_array(const std::array<double, 4>& a) { return {a[0], a[1], a[2], a[3]}; }

inline Quat from_rotation_x(double angle) {
  const double h = angle * 0.5;
  return {std::sin(h), 0.0, 0.0, std::cos(h)};
}
inline Quat from_rotation_y(double angle) {
  const double h = angle * 0.5;
  return {0.0, std::sin(h), 0.0, std::cos(h)};
}
inline Quat from_rotation_z(double angle) {
  const double h = angle * 0.5;
  return {0.0, 0.0, std::sin(h), std::cos(h)};
}

// The axis is not normalised.
inline Quat from_axis_angle(const Vec3& axis, double angle) {
  const double h = angle * 0.5;
  const double s = std::sin(h);
  return {axis.x * s, axis.y * s, axis.z * s, std::cos(h)};
}

// Rotation by |v| about v; the identity when |v|² is exactly 0 (underflow included).
inline Quat from_scaled_axis(const Vec3& v) {
  const double l2 = (v.x * v.x + v.y * v.y) + v.z * v.z;
  if (l2 == 0.0) return identity;
  const double l = std::sqrt(l2);
  const double h = l * 0.5;
  const double s = std::sin(h);
  return {(v.x / l) * s, (v.y / l) * s, (v.z / l) * s, std::cos(h)};
}

// The quaternion of the matrix with these columns. Not checked for orthonormality; every
// comparison with NaN takes its second arm.
inline Quat from_rotation_axes(const Vec3& x_axis, const Vec3& y_axis, const Vec3& z_axis) {
  const double m00 = x_axis.x, m01 = x_axis.y, m02 = x_axis.z;
  const double m10 = y_axis.x, m11 = y_axis.y, m12 = y_axis.z;
  const double m20 = z_axis.x, m21 = z_axis.y, m22 = z_axis.z;
  if (m22 <= 0.0) {
    const double dif10 = m11 - m00;
    const double omm22 = 1.0 - m22;
    if (dif10 <= 0.0) {
      const double t = omm22 - dif10;
      const double r = 0.5 / std::sqrt(t);
      return {t * r, (m01 + m10) * r, (m02 + m20) * r, (m12 - m21) * r};
    }
    const double t = omm22 + dif10;
    const double r = 0.5 / std::sqrt(t);
    return {(m01 + m10) * r, t * r, (m12 + m21) * r, (m20 - m02) * r};
  }
  const double sum10 = m11 + m00;
  const double opm22 = 1.0 + m22;
  if (sum10 <= 0.0) {
    const double t = opm22 - sum10;
    const double r = 0.5 / std::sqrt(t);
    return {(m02 + m20) * r, (m12 + m21) * r, t * r, (m01 - m10) * r};
  }
  const double t = opm22 + sum10;
  const double r = 0.5 / std::sqrt(t);
  return {(m12 - m21) * r, (m20 - m02) * r, (m01 - m10) * r, t * r};
}

// 1 - 2^-51: dot products beyond it count as parallel or opposite.
inline constexpr double arc_threshold = 1.0 - 0x1p-51;

// The shortest rotation from `from` onto `to` (for unit inputs; they are not normalised).
inline Quat from_rotation_arc(const Vec3& from, const Vec3& to) {
  const double d = dot(from, to);
  if (d > arc_threshold) return identity;
  if (d < -arc_threshold) {
    // Half turn about an axis perpendicular to `from`.
    const double sg = sign_or_nan(from.z);
    const double a = -1.0 / (sg + from.z);
    return {(from.x * from.y) * a, sg + (from.y * from.y) * a, -from.y, cos_half_pi};
  }
  const Vec3 c = cross(from, to);
  const double w = 1.0 + d;
  const double n = 1.0 / std::sqrt(((c.x * c.x + c.y * c.y) + c.z * c.z) + w * w);
  return {c.x * n, c.y * n, c.z * n, w * n};
}

// The smaller rotation that makes `from` parallel to the line through `to`.
inline Quat from_rotation_arc_colinear(const Vec3& from, const Vec3& to) {
  return dot(from, to) < 0.0 ? from_rotation_arc(from, neg(to)) : from_rotation_arc(from, to);
}

// A rotation about Z turning the plane vector `from` onto `to`.
inline Quat from_rotation_arc_2d(const Vec2& from, const Vec2& to) {
  const double d = from.x * to.x + from.y * to.y;
  if (d > arc_threshold) return identity;
  if (d < -arc_threshold) return {0.0, 0.0, 1.0, 0.0};
  const double z = from.x * to.y - from.y * to.x;
  const double w = 1.0 + d;
  const double n = 1.0 / std::sqrt(w * w + z * z);
  return {0.0, 0.0, z * n, w * n};
}

}  // namespace quat

namespace detail {
// The view rotation whose matrix has the rows s, u and -f.
inline Quat quat_look_to_axes(const Vec3& f, const Vec3& up) {
  Vec3 s = cross(f, up);
  s = mul(s, 1.0 / std::sqrt((s.x * s.x + s.y * s.y) + s.z * s.z));
  const Vec3 u = cross(s, f);
  return quat::from_rotation_axes({s.x, u.x, -f.x}, {s.y, u.y, -f.y}, {s.z, u.z, -f.z});
}
inline Vec3 scaled_direction(const Vec3& eye, const Vec3& center, double numerator) {
  const Vec3 d = sub(center, eye);
  return mul(d, numerator / std::sqrt((d.x * d.x + d.y * d.y) + d.z * d.z));
}
}  // namespace detail

namespace quat {

// `dir` is used as given, not normalised.
inline Quat look_to_rh(const Vec3& dir, const Vec3& up) { return detail::quat_look_to_axes(dir, up); }
inline Quat look_to_lh(const Vec3& dir, const Vec3& up) { return detail::quat_look_to_axes(neg(dir), up); }
inline Quat look_at_rh(const Vec3& eye, const Vec3& center, const Vec3& up) {
  return detail::quat_look_to_axes(detail::scaled_direction(eye, center, 1.0), up);
}
inline Quat look_at_lh(const Vec3& eye, const Vec3& center, const Vec3& up) {
  return detail::quat_look_to_axes(detail::scaled_direction(eye, center, -1.0), up);
}

}  // namespace quat

}  // namespace vmath
