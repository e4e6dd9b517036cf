#pragma once
// The 24 Euler-angle orders and the conversions between three angles and a rotation.
//
// A plain order ABC with angles (a, b, c) is the intrinsic rotation R_A(a)·R_B(b)·R_C(c); its
// Ex twin is the extrinsic R_C(c)·R_B(b)·R_A(a). Both conversions are table-driven: every
// order reduces to a lead axis i, a middle axis j, the remaining axis k, a sign s (-1 when j
// follows i in the cycle X→Y→Z→X), whether the first and last letters repeat, and whether
// the lead and trail angles are the first and last angle (plain) or the other way round (Ex).

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "vmath/mat4.h"

namespace vmath {

enum class EulerRot : std::uint8_t {
  ZYX, ZXY, YXZ, YZX, XYZ, XZY, ZYZ, ZXZ, YXY, YZY, XYX, XZX,
  ZYXEx, ZXYEx, YXZEx, YZXEx, XYZEx, XZYEx, ZYZEx, ZXZEx, YXYEx, YZYEx, XYXEx, XZXEx,
};

inline constexpr std::size_t euler_rot_count = 24;

inline constexpr std::array<std::string_view, euler_rot_count> euler_rot_names{
    "ZYX",   "ZXY",   "YXZ",   "YZX",   "XYZ",   "XZY",   "ZYZ",   "ZXZ",   "YXY",   "YZY",   "XYX",   "XZX",
    "ZYXEx", "ZXYEx", "YXZEx", "YZXEx", "XYZEx", "XZYEx", "ZYZEx", "ZXZEx", "YXYEx", "YZYEx", "XYXEx", "XZXEx",
};

constexpr std::uint8_t euler_rot_value(EulerRot order) { return static_cast<std::uint8_t>(order); }
constexpr std::string_view euler_rot_name(EulerRot order) { return euler_rot_names[euler_rot_value(order)]; }

constexpr std::optional<EulerRot> euler_rot_from_value(long long v) {
  if (v < 0 || v >= static_cast<long long>(euler_rot_count)) return std::nullopt;
  return static_cast<EulerRot>(v);
}
constexpr std::optional<EulerRot> euler_rot_from_name(std::string_view n) {
  for (std::size_t k = 0; k < euler_rot_count; ++k)
    if (euler_rot_names[k] == n) return static_cast<EulerRot>(k);
  return std::nullopt;
}

// The parameters that drive both conversions.
struct EulerOrder {
  int i, j, k;     // lead, middle and remaining axis (0 = X, 1 = Y, 2 = Z)
  double s;        // -1 when j == (i + 1) mod 3, else +1
  bool repeated;   // first and last letters equal
  bool extrinsic;  // an Ex order: the lead angle is c and the trail angle a
};

constexpr EulerOrder euler_order(EulerRot order) {
  const std::string_view n = euler_rot_name(order);
  const bool extrinsic = n.size() == 5;
  const auto axis = [](char c) { return c - 'X'; };
  const int i = axis(extrinsic ? n[2] : n[0]);
  const int j = axis(n[1]);
  return {i, j, 3 - i - j, j == (i + 1) % 3 ? -1.0 : 1.0, n[0] == n[2], extrinsic};
}

namespace detail {
// Lead and trail angles of the order.
struct OuterAngles {
  double lead, trail;
};
constexpr OuterAngles outer_angles(const EulerOrder& o, double a, double c) {
  return o.extrinsic ? OuterAngles{c, a} : OuterAngles{a, c};
}
constexpr double& component(Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
constexpr double element(const Mat3& m, int c, int r) {  // component r of column c
  const Vec3& col = c == 0 ? m.x_axis : c == 1 ? m.y_axis : m.z_axis;
  return r == 0 ? col.x : r == 1 ? col.y : col.z;
}
constexpr double& element(Mat3& m, int c, int r) {
  Vec3& col = c == 0 ? m.x_axis : c == 1 ? m.y_axis : m.z_axis;
  return component(col, r);
}
}  // namespace detail

namespace quat {

inline Quat from_euler(EulerRot order, double a, double b, double c) {
  const EulerOrder o = euler_order(order);
  const auto [lead, trail] = detail::outer_angles(o, a, c);
  const double hi = lead * 0.5, hj = (o.s * b) * 0.5, hk = trail * 0.5;
  const double si = std::sin(hi), ci = std::cos(hi);
  const double sj = std::sin(hj), cj = std::cos(hj);
  const double sh = std::sin(hk), ch = std::cos(hk);
  const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
  double ai, aj, ak, w;
  if (o.repeated) {
    ai = cj * (cs + sc);
    aj = sj * (cc + ss);
    ak = sj * (cs - sc);
    w = cj * (cc - ss);
  } else {
    ai = cj * sc - sj * cs;
    aj = cj * ss + sj * cc;
    ak = cj * cs - sj * sc;
    w = cj * cc + sj * ss;
  }
  Vec3 v{};
  detail::component(v, o.i) = ai;
  detail::component(v, o.j) = o.s * aj;
  detail::component(v, o.k) = ak;
  return {v.x, v.y, v.z, w};
}

}  // namespace quat

namespace mat3 {

// Closed form, directly from the angles (not through a quaternion).
inline Mat3 from_euler(EulerRot order, double a, double b, double c) {
  const EulerOrder o = euler_order(order);
  const auto [lead, trail] = detail::outer_angles(o, a, c);
  const double ti = o.s * lead, tj = o.s * b, th = o.s * trail;
  const double si = std::sin(ti), ci = std::cos(ti);
  const double sj = std::sin(tj), cj = std::cos(tj);
  const double sh = std::sin(th), ch = std::cos(th);
  const double cc = ci * ch, cs = ci * sh, sc = si * ch, ss = si * sh;
  const int i = o.i, j = o.j, k = o.k;
  Mat3 m{};
  using detail::element;
  if (o.repeated) {
    element(m, i, i) = cj;
    element(m, i, j) = sj * si;
    element(m, i, k) = sj * ci;
    element(m, j, i) = sj * sh;
    element(m, j, j) = cc - cj * ss;
    element(m, j, k) = (-cj) * cs - sc;
    element(m, k, i) = ch * (-sj);
    element(m, k, j) = cj * sc + cs;
    element(m, k, k) = cj * cc - ss;
  } else {
    element(m, i, i) = cj * ch;
    element(m, i, j) = sj * sc - cs;
    element(m, i, k) = sj * cc + ss;
    element(m, j, i) = cj * sh;
    element(m, j, j) = sj * ss + cc;
    element(m, j, k) = sj * cs - sc;
    element(m, k, i) = -sj;
    element(m, k, j) = cj * si;
    element(m, k, k) = cj * ci;
  }
  return m;
}

}  // namespace mat3

namespace mat4 {
inline Mat4 from_euler(EulerRot order, double a, double b, double c) {
  return from_mat3(mat3::from_euler(order, a, b, c));
}
}  // namespace mat4

// Three angles (a, b, c), in the parameter order of from_euler.
struct EulerAngles {
  double a, b, c;
  bool operator==(const EulerAngles&) const = default;
};

// Below this the middle angle's cosine (or, for repeated orders, sine) counts as zero.
inline constexpr double euler_gimbal_threshold = 0x1p-48;

// The angles of a rotation matrix. Nothing normalises or checks the matrix. In the gimbal
// branch the trail angle is zero (negative zero for the orders with s = -1).
inline EulerAngles to_euler(const Mat3& m, EulerRot order) {
  const EulerOrder o = euler_order(order);
  const int i = o.i, j = o.j, k = o.k;
  const auto e = [&m](int c, int r) { return detail::element(m, c, r); };
  double x, y, z;
  if (o.repeated) {
    const double sy = std::sqrt(e(i, j) * e(i, j) + e(i, k) * e(i, k));
    y = std::atan2(sy, e(i, i));
    if (sy > euler_gimbal_threshold) {
      x = std::atan2(e(i, j), e(i, k));
      z = std::atan2(e(j, i), -e(k, i));
    } else {
      x = std::atan2(-e(j, k), e(j, j));
      z = 0.0;
    }
  } else {
    const double cy = std::sqrt(e(i, i) * e(i, i) + e(j, i) * e(j, i));
    y = std::atan2(-e(k, i), cy);
    if (cy > euler_gimbal_threshold) {
      x = std::atan2(e(k, j), e(k, k));
      z = std::atan2(e(j, i), e(i, i));
    } else {
      x = std::atan2(-e(j, k), e(j, j));
      z = 0.0;
    }
  }
  if (o.s < 0.0) {
    x = -x;
    y = -y;
    z = -z;
  }
  return o.extrinsic ? EulerAngles{z, y, x} : EulerAngles{x, y, z};
}

inline EulerAngles to_euler(const Mat4& m, EulerRot order) { return to_euler(mat3::from_mat4(m), order); }

// The rotation matrix of q, not normalised, then the matrix rule.
inline EulerAngles to_euler(const Quat& q, EulerRot order) { return to_euler(mat3::from_quat(q), order); }

}  // namespace vmath
