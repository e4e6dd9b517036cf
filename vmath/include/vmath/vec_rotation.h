#pragma once
// Rotations of vectors and angles between them.

#include <cmath>
#include <optional>
#include <utility>

#include "vmath/mat3.h"

namespace vmath {

inline Vec3 rotate_x(const Vec3& v, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {v.x, v.y * c - v.z * s, v.y * s + v.z * c};
}
inline Vec3 rotate_y(const Vec3& v, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {v.x * c + v.z * s, v.y, v.z * c - v.x * s};
}
inline Vec3 rotate_z(const Vec3& v, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}

// The axis is not normalised: only a unit axis gives the plain rotation by `angle`.
inline Vec3 rotate_axis(const Vec3& v, const Vec3& axis, double angle) {
  const double h = angle * 0.5;
  return detail::rotate_by(mul(axis, std::sin(h)), std::cos(h), v);
}

// acos of the clamped cosine, in [0, π]; NaN when either vector is zero.
inline double angle_between(const Vec3& a, const Vec3& b) {
  const double d = dot(a, b) / std::sqrt(length_squared(a) * length_squared(b));
  return std::acos(clamp_unit(d));
}

// (-z, +0, x) when |x| > |y|, else (+0, z, -y): perpendicular, not unit.
inline Vec3 any_orthogonal_vector(const Vec3& v) {
  return std::fabs(v.x) > std::fabs(v.y) ? Vec3{-v.z, 0.0, v.x} : Vec3{0.0, v.z, -v.y};
}

// For a unit v (not tested): a unit vector and a pair forming an orthonormal basis with v.
inline Vec3 any_orthonormal_vector(const Vec3& v) {
  const double sg = sign_or_nan(v.z);
  const double k = -1.0 / (sg + v.z);
  const double p = (v.x * v.y) * k;
  return {p, sg + (v.y * v.y) * k, -v.y};
}
inline std::pair<Vec3, Vec3> any_orthonormal_pair(const Vec3& v) {
  const double sg = sign_or_nan(v.z);
  const double k = -1.0 / (sg + v.z);
  const double p = (v.x * v.y) * k;
  return {{1.0 + ((sg * v.x) * v.x) * k, sg * p, -sg * v.x}, {p, sg + (v.y * v.y) * k, -v.y}};
}

namespace detail {
// The turn angle of rotate_towards: max_angle limited to [a - π, a]. A NaN angle a gives NaN.
inline double turn_angle(double a, double max_angle) {
  if (std::isnan(a)) return a;
  double t = a - 3.141592653589793 > max_angle ? a - 3.141592653589793 : max_angle;
  if (a < t) t = a;
  return t;
}
}  // namespace detail

// Turns v towards rhs by at most max_angle (away from it for a negative max_angle), never past
// rhs nor past its opposite; keeps the length of v. When the angle between them is undefined
// (a zero or non-finite vector) the result is NaN.
inline Vec3 rotate_towards(const Vec3& v, const Vec3& rhs, double max_angle) {
  const double theta = detail::turn_angle(angle_between(v, rhs), max_angle);
  const Vec3 n = cross(v, rhs);
  const double r = 1.0 / length(n);
  Vec3 axis;
  if (usable_recip(r)) {
    axis = mul(n, r);
  } else {
    const Vec3 o = any_orthogonal_vector(v);
    axis = mul(o, 1.0 / length(o));
  }
  const double h = theta * 0.5;
  return detail::rotate_by(mul(axis, std::sin(h)), std::cos(h), v);
}

// Why `angle` could not build a rotation.
enum class AngleError { zero_self, zero_ref_axis };

inline const char* message(AngleError e) {
  return e == AngleError::zero_self ? "Rotation undefined for zero translation vector."
                                    : "ref_axis must be non-zero";
}

struct AngleResult {
  Mat3 matrix;                      // valid when error is empty
  std::optional<AngleError> error;
};

// The rotation matrix that turns the direction of ref_axis (default X) onto the direction of v.
inline AngleResult angle(const Vec3& v, const std::optional<Vec3>& ref_axis = std::nullopt) {
  const Vec3 r = ref_axis.value_or(vec3::unit_x);
  const double lv = length(v), lr = length(r);
  if (lv < 1e-10) return {{}, AngleError::zero_self};
  if (lr < 1e-10) return {{}, AngleError::zero_ref_axis};
  const Vec3 bh = div(v, lv);
  const Vec3 ah = div(r, lr);
  const Vec3 m = cross(ah, bh);
  const double d = dot(ah, bh);
  const double l = length(m);
  Quat q;
  if (l < 1e-10 && d > 0.0) return {mat3::identity, std::nullopt};
  if (l < 1e-10) {
    // Opposite directions: a half turn about an axis perpendicular to ah.
    const Vec3 axis = std::fabs(ah.x) < 0.9 ? cross(ah, vec3::unit_x) : cross(ah, vec3::unit_y);
    const Vec3 u = div(axis, length(axis));
    q = {u.x, u.y, u.z, cos_half_pi};
  } else {
    const double phi = std::atan2(l, d);
    const Vec3 u = div(m, l);
    const double s = std::sin(phi * 0.5);
    q = {u.x * s, u.y * s, u.z * s, std::cos(phi * 0.5)};
  }
  return {mat3::from_quat(q), std::nullopt};
}

// ---- Vec2 ------------------------------------------------------------------------------------

constexpr Vec2 perp(const Vec2& v) { return {-v.y, v.x}; }
constexpr double perp_dot(const Vec2& v, const Vec2& rhs) { return v.x * rhs.y - v.y * rhs.x; }

// The complex product v·rhs.
constexpr Vec2 rotate(const Vec2& v, const Vec2& rhs) {
  return {v.x * rhs.x - v.y * rhs.y, v.y * rhs.x + v.x * rhs.y};
}

// The signed angle from v to rhs in [-π, π]; positive when rhs lies counter-clockwise.
inline double angle_to(const Vec2& v, const Vec2& rhs) {
  const double d = dot(v, rhs) / std::sqrt(length_squared(rhs) * length_squared(v));
  return std::acos(clamp_unit(d)) * sign_or_nan(perp_dot(v, rhs));
}

// As the Vec3 form, in the plane; NaN when the angle is undefined.
inline Vec2 rotate_towards(const Vec2& v, const Vec2& rhs, double max_angle) {
  const double a = angle_to(v, rhs);
  const double theta = detail::turn_angle(std::fabs(a), max_angle) * sign_or_nan(a);
  const double c = std::cos(theta), s = std::sin(theta);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

}  // namespace vmath
