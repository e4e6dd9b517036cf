/*
 * Turns each math type into an array of doubles with std::bit_cast, so that one set of templates
 * compares and prints vectors, quaternions and matrices alike. The comparison helpers return an
 * AssertionResult whose failure text is built by show. Rng draws from a single engine with a
 * constant seed and rejects unsuitable candidates, so adding or reordering draws changes the later
 * inputs of that Rng.
 */
#pragma once
// Comparison helpers and deterministic random inputs for the vector-math tests.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

#include "vmath/affine3.h"
#include "vmath/mat4.h"
#include "vmath/quat.h"
#include "vmath/vec.h"

namespace vmath_test {

using namespace vmath;

inline constexpr double pi = 3.141592653589793;
inline constexpr double inf = std::numeric_limits<double>::infinity();
inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();

inline std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Equal bit patterns (tells -0.0 from 0.0; NaN equals NaN of the same payload).
inline bool same_bits(double a, double b) { return bits(a) == bits(b) || (std::isnan(a) && std::isnan(b)); }

// T must be trivially copyable and made up of doubles without padding, or the bit_cast is
// ill-formed. For two plain doubles overload resolution prefers the non-template function above,
// which also keeps the call in the loop from recursing.
template <class T> bool same_bits(const T& a, const T& b) {
  const auto l = std::bit_cast<std::array<double, sizeof(T) / sizeof(double)>>(a);
  const auto r = std::bit_cast<std::array<double, sizeof(T) / sizeof(double)>>(b);
  for (std::size_t k = 0; k < l.size(); ++k)
    if (!same_bits(l[k], r[k])) return false;
  return true;
}

template <class T> std::string show(const T& v) {
  const auto a = std::bit_cast<std::array<double, sizeof(T) / sizeof(double)>>(v);
  std::string s = "(";
  for (std::size_t k = 0; k < a.size(); ++k) {
    char buf[40];
    // 17 significant digits tell any two different doubles apart. The longest piece, separator
    // included, is 26 characters and fits the buffer.
    std::snprintf(buf, sizeof buf, "%s%.17g", k ? ", " : "", a[k]);
    s += buf;
  }
  return s + ")";
}

// Every component within tol of the other's.
template <class T> ::testing::AssertionResult near(const T& a, const T& b, double tol = 1e-12) {
  const auto l = std::bit_cast<std::array<double, sizeof(T) / sizeof(double)>>(a);
  const auto r = std::bit_cast<std::array<double, sizeof(T) / sizeof(double)>>(b);
  // The negated <= makes a NaN difference fail, so two NaNs are not near, and neither are two
  // equal infinities, since inf - inf is NaN.
  for (std::size_t k = 0; k < l.size(); ++k)
    if (!(std::fabs(l[k] - r[k]) <= tol))
      return ::testing::AssertionFailure() << show(a) << " vs " << show(b) << " (component " << k << ")";
  return ::testing::AssertionSuccess();
}

template <class T> ::testing::AssertionResult bit_equal(const T& a, const T& b) {
  if (same_bits(a, b)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << show(a) << " vs " << show(b);
}

// q and -q are the same rotation.
inline ::testing::AssertionResult same_rotation(const Quat& a, const Quat& b, double tol = 1e-12) {
  if (near(a, b, tol) || near(a, neg(b), tol)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << show(a) << " vs " << show(b) << " (up to sign)";
}

struct Rng {
  std::mt19937_64 gen{0x5eed};
  double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(gen); }
  // A braced list is evaluated left to right, so x, y and z are drawn in that order on every
  // compiler.
  Vec3 vec3(double lo = -1.0, double hi = 1.0) { return {uniform(lo, hi), uniform(lo, hi), uniform(lo, hi)}; }
  Vec3 unit_vec3() {
    for (;;) {
      const Vec3 v = vec3();
      const double l = length(v);
      // Dropping points outside the unit ball keeps directions uniform, as the cube's corners
      // would otherwise be favoured. The lower bound limits the scale factor to 10.
      if (l > 0.1 && l <= 1.0) return mul(v, 1.0 / l);
    }
  }
  Quat unit_quat() {
    for (;;) {
      const Quat q{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
      const double l = length(q);
      if (l > 0.1 && l <= 1.0) return mul(q, 1.0 / l);
    }
  }
  // Columns in [-1, 1], determinant bounded away from zero.
  Mat3 mat3() {
    for (;;) {
      const Mat3 m{vec3(), vec3(), vec3()};
      if (std::fabs(determinant(m)) > 0.1) return m;
    }
  }
  Mat4 mat4() {
    for (;;) {
      const Mat4 m{{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)},
                   {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)},
                   {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)},
                   {uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}};
      if (std::fabs(determinant(m)) > 0.1) return m;
    }
  }
};

}  // namespace vmath_test
