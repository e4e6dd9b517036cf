// Comparison helpers of the curve tests: bit-exact floats and vectors, and their printing.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>

#include "geom/vec3f.h"

namespace vrell {
// Backs the curve tests with two kinds of comparison, one on the bit patterns of floats and one
// within a tolerance per component; both return a gtest assertion result, so a failure shows the
// two operands. This printer stands in the vector's own namespace because gtest finds it by
// argument-dependent lookup.
inline void PrintTo(const Vec3f& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
}  // namespace vrell

namespace curlavon_test {

using vrell::Vec3f;

inline std::uint32_t bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// Same bit pattern, so +0 and -0 differ and NaN equals NaN.
inline ::testing::AssertionResult same_bits(float a, float b) {
  if (bits(a) == bits(b)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " (0x" << std::hex << bits(a) << ") vs " << b << " (0x" << bits(b) << ")";
}

inline ::testing::AssertionResult same_bits(Vec3f a, Vec3f b) {
  if (bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) && bits(a.z) == bits(b.z)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

inline ::testing::AssertionResult near(Vec3f a, Vec3f b, float tol) {
  // The tolerance is inclusive, and each test is written so that NaN fails it. Equal infinities
  // fail as well, since inf - inf is NaN; +0 and -0 pass even with a tolerance of 0.
  if (std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ") beyond " << tol;
}

inline constexpr float eps = 1.1920929e-7f;  // 2^-23

}  // namespace curlavon_test
