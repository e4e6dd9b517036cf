#pragma once
// Dot and cross products, lengths, distances, normalization and length clamping of vectors.
// One square root and one division where a reciprocal length is needed; no rescaling against
// overflow or underflow.

#include <cmath>
#include <optional>
#include <utility>

#include "vmath/vec.h"

namespace vmath {

// ((a.x·b.x + a.y·b.y) + a.z·b.z) + a.w·b.w, shortened for fewer components.
template <Vector V> constexpr double dot(const V& a, const V& b) {
  return detail::fold_left(mul(a, b), [](double l, double r) { return l + r; });
}

constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y};
}

template <Vector V> constexpr double length_squared(const V& a) { return dot(a, a); }
template <Vector V> double length(const V& a) { return std::sqrt(length_squared(a)); }

// 1 / length, with no check (+inf for the zero vector).
template <Vector V> double length_recip(const V& a) { return 1.0 / length(a); }

template <Vector V> double distance(const V& a, const V& b) { return length(sub(a, b)); }
template <Vector V> constexpr double distance_squared(const V& a, const V& b) {
  return length_squared(sub(a, b));
}

// A reciprocal length is usable when it is positive and finite: not for a zero vector (or one
// whose squares underflow), not when the squared length overflowed, not for NaN.
constexpr bool usable_recip(double r) { return r > 0.0 && r < std::numeric_limits<double>::infinity(); }

// Every component times 1/length, with no check.
template <Vector V> V normalize(const V& a) { return mul(a, length_recip(a)); }

template <Vector V> std::optional<V> try_normalize(const V& a) {
  const double r = length_recip(a);
  if (!usable_recip(r)) return std::nullopt;
  return mul(a, r);
}

template <Vector V> V normalize_or(const V& a, const V& fallback) {
  const double r = length_recip(a);
  return usable_recip(r) ? mul(a, r) : fallback;
}

template <Vector V> V normalize_or_zero(const V& a) { return normalize_or(a, V{}); }

// (unit vector, length), or (unit x, 0.0) when the vector cannot be normalized.
template <Vector V> std::pair<V, double> normalize_and_length(const V& a) {
  const double l = length(a);
  const double r = 1.0 / l;
  if (!usable_recip(r)) return {unit_x_of<V>(), 0.0};
  return {mul(a, r), l};
}

// |length² - 1| <= 2e-4: the tolerance applies to the squared length.
template <Vector V> bool is_normalized(const V& a) {
  return std::fabs(length_squared(a) - 1.0) <= 2e-4;
}

namespace detail {
// Every component becomes (c / len)·bound.
template <Vector V> V rescale(const V& a, double len, double bound) {
  return map(a, [=](double c) { return (c / len) * bound; });
}
}  // namespace detail

// The minimum is tested first; both tests are strict and false for NaN. No condition on the
// bounds: a negative bound reverses the direction.
template <Vector V> V clamp_length(const V& a, double min, double max) {
  const double l2 = length_squared(a);
  if (min * min > l2) return detail::rescale(a, std::sqrt(l2), min);
  if (l2 > max * max) return detail::rescale(a, std::sqrt(l2), max);
  return a;
}

template <Vector V> V clamp_length_max(const V& a, double max) {
  const double l2 = length_squared(a);
  return l2 > max * max ? detail::rescale(a, std::sqrt(l2), max) : a;
}

template <Vector V> V clamp_length_min(const V& a, double min) {
  const double l2 = length_squared(a);
  return min * min > l2 ? detail::rescale(a, std::sqrt(l2), min) : a;
}

}  // namespace vmath
