#pragma once
// Scalar helpers shared by the f64 vector, quaternion and matrix code.

#include <cmath>
#include <limits>

namespace vmath {

// The default quiet NaN: sign clear, exponent all ones, only the top fraction bit set.
inline constexpr double quiet_nan = std::numeric_limits<double>::quiet_NaN();

// cos(pi/2) in double precision; the scalar part of the half-turn quaternions.
inline constexpr double cos_half_pi = 6.123233995736766e-17;

// a if a > b, else b: the second operand wins on a tie and whenever either is NaN.
constexpr double greater_of(double a, double b) { return a > b ? a : b; }

// a if a < b, else b: the second operand wins on a tie and whenever either is NaN.
constexpr double lesser_of(double a, double b) { return a < b ? a : b; }

// 1.0 with the sign bit of v (so -0.0 gives -1.0); the positive quiet NaN for a NaN.
inline double sign_or_nan(double v) { return std::isnan(v) ? quiet_nan : std::copysign(1.0, v); }

// v limited to [-1, 1]; a NaN passes through unchanged.
constexpr double clamp_unit(double v) {
  if (v < -1.0) return -1.0;
  if (v > 1.0) return 1.0;
  return v;
}

}  // namespace vmath
