#pragma once
// Double-precision 2-, 3- and 4-component vectors: records, constants, the component-wise
// number operators and the conversions between sizes.

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <limits>
#include <optional>

#include "vmath/scalar.h"

namespace vmath {

struct Vec2 {
  double x, y;
  bool operator==(const Vec2&) const = default;  // IEEE comparison per component
};

struct Vec3 {
  double x, y, z;
  bool operator==(const Vec3&) const = default;
};

struct Vec4 {
  double x, y, z, w;
  bool operator==(const Vec4&) const = default;
};

template <class V>
concept Vector = std::same_as<V, Vec2> || std::same_as<V, Vec3> || std::same_as<V, Vec4>;

template <Vector V>
inline constexpr std::size_t dim = sizeof(V) / sizeof(double);

template <Vector V> constexpr V splat(double v) {
  if constexpr (dim<V> == 2) return {v, v};
  else if constexpr (dim<V> == 3) return {v, v, v};
  else return {v, v, v, v};
}

// Class constants. (Lower-case names: INFINITY and NAN are macros of the C library.)
namespace vec2 {
inline constexpr Vec2 zero{0.0, 0.0};
inline constexpr Vec2 one{1.0, 1.0};
inline constexpr Vec2 neg_one{-1.0, -1.0};
inline constexpr Vec2 unit_x{1.0, 0.0};
inline constexpr Vec2 unit_y{0.0, 1.0};
inline constexpr Vec2 neg_x{-1.0, 0.0};
inline constexpr Vec2 neg_y{0.0, -1.0};
inline constexpr Vec2 infinity = splat<Vec2>(std::numeric_limits<double>::infinity());
inline constexpr Vec2 neg_infinity = splat<Vec2>(-std::numeric_limits<double>::infinity());
inline constexpr Vec2 nan = splat<Vec2>(quiet_nan);
}  // namespace vec2

namespace vec3 {
inline constexpr Vec3 zero{0.0, 0.0, 0.0};
inline constexpr Vec3 one{1.0, 1.0, 1.0};
inline constexpr Vec3 neg_one{-1.0, -1.0, -1.0};
inline constexpr Vec3 unit_x{1.0, 0.0, 0.0};
inline constexpr Vec3 unit_y{0.0, 1.0, 0.0};
inline constexpr Vec3 unit_z{0.0, 0.0, 1.0};
inline constexpr Vec3 neg_x{-1.0, 0.0, 0.0};
inline constexpr Vec3 neg_y{0.0, -1.0, 0.0};
inline constexpr Vec3 neg_z{0.0, 0.0, -1.0};
inline constexpr Vec3 infinity = splat<Vec3>(std::numeric_limits<double>::infinity());
inline constexpr Vec3 neg_infinity = splat<Vec3>(-std::numeric_limits<double>::infinity());
inline constexpr Vec3 nan = splat<Vec3>(quiet_nan);
}  // namespace vec3

namespace vec4 {
inline constexpr Vec4 zero{0.0, 0.0, 0.0, 0.0};
inline constexpr Vec4 one{1.0, 1.0, 1.0, 1.0};
inline constexpr Vec4 neg_one{-1.0, -1.0, -1.0, -1.0};
inline constexpr Vec4 unit_x{1.0, 0.0, 0.0, 0.0};
inline constexpr Vec4 unit_y{0.0, 1.0, 0.0, 0.0};
inline constexpr Vec4 unit_z{0.0, 0.0, 1.0, 0.0};
inline constexpr Vec4 unit_w{0.0, 0.0, 0.0, 1.0};
inline constexpr Vec4 neg_x{-1.0, 0.0, 0.0, 0.0};
inline constexpr Vec4 neg_y{0.0, -1.0, 0.0, 0.0};
inline constexpr Vec4 neg_z{0.0, 0.0, -1.0, 0.0};
inline constexpr Vec4 neg_w{0.0, 0.0, 0.0, -1.0};
inline constexpr Vec4 infinity = splat<Vec4>(std::numeric_limits<double>::infinity());
inline constexpr Vec4 neg_infinity = splat<Vec4>(-std::numeric_limits<double>::infinity());
inline constexpr Vec4 nan = splat<Vec4>(quiet_nan);
}  // namespace vec4

// The unit x vector of each size.
template <Vector V> constexpr V unit_x_of() {
  V v{};
  v.x = 1.0;
  return v;
}

// Components in record order.
template <Vector V> constexpr std::array<double, dim<V>> to_array(const V& v) {
  if constexpr (dim<V> == 2) return {v.x, v.y};
  else if constexpr (dim<V> == 3) return {v.x, v.y, v.z};
  else return {v.x, v.y, v.z, v.w};
}

template <Vector V> constexpr V from_array(const std::array<double, dim<V>>& a) {
  if constexpr (dim<V> == 2) return {a[0], a[1]};
  else if constexpr (dim<V> == 3) return {a[0], a[1], a[2]};
  else return {a[0], a[1], a[2], a[3]};
}

// Per-component building blocks. Every operation below is spelled out per component, so the
// order of the floating-point operations is exactly the one written.
namespace detail {

template <class F> constexpr Vec2 map(const Vec2& a, F f) { return {f(a.x), f(a.y)}; }
template <class F> constexpr Vec3 map(const Vec3& a, F f) { return {f(a.x), f(a.y), f(a.z)}; }
template <class F> constexpr Vec4 map(const Vec4& a, F f) {
  return {f(a.x), f(a.y), f(a.z), f(a.w)};
}

template <class F> constexpr Vec2 zip(const Vec2& a, const Vec2& b, F f) {
  return {f(a.x, b.x), f(a.y, b.y)};
}
template <class F> constexpr Vec3 zip(const Vec3& a, const Vec3& b, F f) {
  return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z)};
}
template <class F> constexpr Vec4 zip(const Vec4& a, const Vec4& b, F f) {
  return {f(a.x, b.x), f(a.y, b.y), f(a.z, b.z), f(a.w, b.w)};
}

template <class F> constexpr Vec2 zip(const Vec2& a, const Vec2& b, const Vec2& c, F f) {
  return {f(a.x, b.x, c.x), f(a.y, b.y, c.y)};
}
template <class F> constexpr Vec3 zip(const Vec3& a, const Vec3& b, const Vec3& c, F f) {
  return {f(a.x, b.x, c.x), f(a.y, b.y, c.y), f(a.z, b.z, c.z)};
}
template <class F> constexpr Vec4 zip(const Vec4& a, const Vec4& b, const Vec4& c, F f) {
  return {f(a.x, b.x, c.x), f(a.y, b.y, c.y), f(a.z, b.z, c.z), f(a.w, b.w, c.w)};
}

// Components combined from the left: ((x op y) op z) op w.
template <class F> constexpr double fold_left(const Vec2& a, F f) { return f(a.x, a.y); }
template <class F> constexpr double fold_left(const Vec3& a, F f) { return f(f(a.x, a.y), a.z); }
template <class F> constexpr double fold_left(const Vec4& a, F f) {
  return f(f(f(a.x, a.y), a.z), a.w);
}

// Components combined from the right: x op (y op (z op w)).
template <class F> constexpr double fold_right(const Vec2& a, F f) { return f(a.x, a.y); }
template <class F> constexpr double fold_right(const Vec3& a, F f) { return f(a.x, f(a.y, a.z)); }
template <class F> constexpr double fold_right(const Vec4& a, F f) {
  return f(a.x, f(a.y, f(a.z, a.w)));
}

// True when pred holds for any / every component.
template <Vector V, class P> constexpr bool any_of(const V& a, P pred) {
  for (double c : to_array(a))
    if (pred(c)) return true;
  return false;
}
template <Vector V, class P> constexpr bool all_of(const V& a, P pred) {
  for (double c : to_array(a))
    if (!pred(c)) return false;
  return true;
}
template <Vector V, class P> constexpr bool all_of(const V& a, const V& b, P pred) {
  const auto l = to_array(a), r = to_array(b);
  for (std::size_t k = 0; k < dim<V>; ++k)
    if (!pred(l[k], r[k])) return false;
  return true;
}

}  // namespace detail

// Item access v[i]: a negative index counts from the end; nullopt when out of range.
template <Vector V> constexpr std::optional<double> component(const V& v, long long i) {
  constexpr long long n = static_cast<long long>(dim<V>);
  if (i < 0) i += n;
  if (i < 0 || i >= n) return std::nullopt;
  return to_array(v)[static_cast<std::size_t>(i)];
}

// Number operators: one IEEE operation per component; a scalar applies to every component and
// may stand on either side (the left operand stays the left operand of the arithmetic).
template <Vector V> constexpr V add(const V& a, const V& b) {
  return detail::zip(a, b, [](double l, double r) { return l + r; });
}
template <Vector V> constexpr V add(const V& a, double s) {
  return detail::map(a, [s](double l) { return l + s; });
}
template <Vector V> constexpr V add(double s, const V& a) {
  return detail::map(a, [s](double r) { return s + r; });
}

template <Vector V> constexpr V sub(const V& a, const V& b) {
  return detail::zip(a, b, [](double l, double r) { return l - r; });
}
template <Vector V> constexpr V sub(const V& a, double s) {
  return detail::map(a, [s](double l) { return l - s; });
}
template <Vector V> constexpr V sub(double s, const V& a) {
  return detail::map(a, [s](double r) { return s - r; });
}

template <Vector V> constexpr V mul(const V& a, const V& b) {
  return detail::zip(a, b, [](double l, double r) { return l * r; });
}
template <Vector V> constexpr V mul(const V& a, double s) {
  return detail::map(a, [s](double l) { return l * s; });
}
template <Vector V> constexpr V mul(double s, const V& a) {
  return detail::map(a, [s](double r) { return s * r; });
}

// True division per component: never a product with a reciprocal, no test for zero.
template <Vector V> constexpr V div(const V& a, const V& b) {
  return detail::zip(a, b, [](double l, double r) { return l / r; });
}
template <Vector V> constexpr V div(const V& a, double s) {
  return detail::map(a, [s](double l) { return l / s; });
}
template <Vector V> constexpr V div(double s, const V& a) {
  return detail::map(a, [s](double r) { return s / r; });
}

// C fmod per component: the result has the sign of the dividend.
template <Vector V> V rem(const V& a, const V& b) {
  return detail::zip(a, b, [](double l, double r) { return std::fmod(l, r); });
}
template <Vector V> V rem(const V& a, double s) {
  return detail::map(a, [s](double l) { return std::fmod(l, s); });
}
template <Vector V> V rem(double s, const V& a) {
  return detail::map(a, [s](double r) { return std::fmod(s, r); });
}

// Unary minus: every sign bit flipped (zeros become -0.0, NaNs keep their payload).
template <Vector V> constexpr V neg(const V& a) {
  return detail::map(a, [](double c) { return -c; });
}

// Conversions between sizes.
constexpr Vec3 extend(const Vec2& v, double z) { return {v.x, v.y, z}; }
constexpr Vec4 extend(const Vec3& v, double w) { return {v.x, v.y, v.z, w}; }
constexpr Vec2 truncate(const Vec3& v) { return {v.x, v.y}; }
constexpr Vec3 truncate(const Vec4& v) { return {v.x, v.y, v.z}; }
constexpr Vec4 to_homogeneous(const Vec3& v) { return {v.x, v.y, v.z, 1.0}; }

namespace vec3 {
// Three divisions by the same w, with no test of w.
constexpr Vec3 from_homogeneous(const Vec4& v) { return {v.x / v.w, v.y / v.w, v.z / v.w}; }
}  // namespace vec3

}  // namespace vmath
