#pragma once
// Element-wise vector math: minimum and maximum with the MAXSD/MINSD rule, reductions, C math
// library functions per component, rounding, Euclidean division, fused multiply-add, predicates
// and the tolerance comparison.

#include <cmath>
#include <cstddef>
#include <utility>

#include "vmath/vec.h"

namespace vmath {

template <Vector V> constexpr V min(const V& a, const V& b) { return detail::zip(a, b, lesser_of); }
template <Vector V> constexpr V max(const V& a, const V& b) { return detail::zip(a, b, greater_of); }

// lesser_of(greater_of(s, min), max) per component, with no test that min <= max.
template <Vector V> constexpr V clamp(const V& a, const V& lo, const V& hi) {
  return detail::zip(a, lo, hi, [](double s, double l, double h) { return lesser_of(greater_of(s, l), h); });
}

// Folds from the right: a NaN in the last component wins, one elsewhere is passed over.
template <Vector V> constexpr double min_element(const V& a) { return detail::fold_right(a, lesser_of); }
template <Vector V> constexpr double max_element(const V& a) { return detail::fold_right(a, greater_of); }

namespace detail {
// Scan from the left: ties keep the earlier index, a NaN is never chosen (but a NaN in x stays
// the best value). Vec2 decides by one comparison instead.
template <Vector V, class Better, class Keep>
constexpr std::size_t position(const V& a, Better better, Keep keep) {
  const auto c = to_array(a);
  std::size_t index = 0;
  double best = c[0];
  for (std::size_t k = 1; k < c.size(); ++k) {
    if (better(c[k], best)) index = k;
    best = keep(c[k], best);
  }
  return index;
}
}  // namespace detail

template <Vector V> constexpr std::size_t max_position(const V& a) {
  if constexpr (dim<V> == 2) return a.x >= a.y ? 0 : 1;
  else return detail::position(a, [](double c, double b) { return c > b; }, greater_of);
}

template <Vector V> constexpr std::size_t min_position(const V& a) {
  if constexpr (dim<V> == 2) return a.x <= a.y ? 0 : 1;
  else return detail::position(a, [](double c, double b) { return c < b; }, lesser_of);
}

template <Vector V> constexpr double element_sum(const V& a) {
  return detail::fold_left(a, [](double l, double r) { return l + r; });
}
template <Vector V> constexpr double element_product(const V& a) {
  return detail::fold_left(a, [](double l, double r) { return l * r; });
}

template <Vector V> V powf(const V& a, double n) {
  return detail::map(a, [n](double s) { return std::pow(s, n); });
}

// 0.0 where rhs < self, 1.0 elsewhere (equal components and NaN included).
template <Vector V> constexpr V step(const V& a, const V& rhs) {
  return detail::zip(a, rhs, [](double s, double r) { return r < s ? 0.0 : 1.0; });
}

// s·a + b rounded once.
template <Vector V> V mul_add(const V& s, const V& a, const V& b) {
  return detail::zip(s, a, b, [](double x, double y, double z) { return std::fma(x, y, z); });
}

template <Vector V> V sin(const V& a) { return detail::map(a, [](double s) { return std::sin(s); }); }
template <Vector V> V cos(const V& a) { return detail::map(a, [](double s) { return std::cos(s); }); }
template <Vector V> std::pair<V, V> sin_cos(const V& a) { return {sin(a), cos(a)}; }

// The 63 magnitude bits of self with the sign bit of rhs.
template <Vector V> V copysign(const V& a, const V& rhs) {
  return detail::zip(a, rhs, [](double s, double r) { return std::copysign(s, r); });
}

// Euclidean quotient and remainder, with no test for a zero divisor.
inline double div_euclid(double s, double r) {
  const double q = std::trunc(s / r);
  if (std::fmod(s, r) < 0.0) return r > 0.0 ? q - 1.0 : q + 1.0;
  return q;
}
inline double rem_euclid(double s, double r) {
  const double m = std::fmod(s, r);
  return m < 0.0 ? m + std::fabs(r) : m;
}
template <Vector V> V div_euclid(const V& a, const V& rhs) {
  return detail::zip(a, rhs, [](double s, double r) { return div_euclid(s, r); });
}
template <Vector V> V rem_euclid(const V& a, const V& rhs) {
  return detail::zip(a, rhs, [](double s, double r) { return rem_euclid(s, r); });
}

template <Vector V> bool is_nan(const V& a) { return detail::any_of(a, [](double c) { return std::isnan(c); }); }
template <Vector V> bool is_finite(const V& a) {
  return detail::all_of(a, [](double c) { return std::isfinite(c); });
}

// |self - rhs| <= max_abs_diff for every component; any NaN fails.
template <Vector V> bool abs_diff_eq(const V& a, const V& rhs, double max_abs_diff) {
  return detail::all_of(a, rhs, [=](double s, double r) { return std::fabs(s - r) <= max_abs_diff; });
}

template <Vector V> V abs(const V& a) { return detail::map(a, [](double s) { return std::fabs(s); }); }
template <Vector V> V signum(const V& a) { return detail::map(a, sign_or_nan); }
template <Vector V> V floor(const V& a) { return detail::map(a, [](double s) { return std::floor(s); }); }
template <Vector V> V ceil(const V& a) { return detail::map(a, [](double s) { return std::ceil(s); }); }
template <Vector V> V trunc(const V& a) { return detail::map(a, [](double s) { return std::trunc(s); }); }
template <Vector V> V round(const V& a) { return detail::map(a, [](double s) { return std::round(s); }); }
template <Vector V> V fract(const V& a) { return detail::map(a, [](double s) { return s - std::trunc(s); }); }
template <Vector V> V fract_gl(const V& a) { return detail::map(a, [](double s) { return s - std::floor(s); }); }
template <Vector V> V exp(const V& a) { return detail::map(a, [](double s) { return std::exp(s); }); }
template <Vector V> V exp2(const V& a) { return detail::map(a, [](double s) { return std::exp2(s); }); }
template <Vector V> V ln(const V& a) { return detail::map(a, [](double s) { return std::log(s); }); }
template <Vector V> V log2(const V& a) { return detail::map(a, [](double s) { return std::log2(s); }); }
template <Vector V> V sqrt(const V& a) { return detail::map(a, [](double s) { return std::sqrt(s); }); }
template <Vector V> constexpr V recip(const V& a) { return detail::map(a, [](double s) { return 1.0 / s; }); }
template <Vector V> constexpr V saturate(const V& a) {
  return detail::map(a, [](double s) { return lesser_of(greater_of(s, 0.0), 1.0); });
}

}  // namespace vmath
