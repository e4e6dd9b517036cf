// Minimum, maximum and clamp of f32 values with fixed NaN rules, the scalar twins of the lane
// operations: min and max ignore a NaN operand (a NaN x gives y, a NaN y gives x) and give y on
// a tie, as the lane forms do; clamp01 lets a NaN through, clamp01_nan_zero turns it into 0.
#pragma once

#include <cmath>

namespace vrell {

inline float max_ignoring_nan(float x, float y) {
  if (std::isnan(y)) return x;
  if (std::isnan(x)) return y;
  return x > y ? x : y;
}

inline float min_ignoring_nan(float x, float y) {
  if (std::isnan(y)) return x;
  if (std::isnan(x)) return y;
  return x < y ? x : y;
}

// min(1, max(0, x)) with ordered comparisons: a NaN x stays NaN.
inline float clamp01(float x) {
  const float low = 0.0f > x ? 0.0f : x;
  return 1.0f < low ? 1.0f : low;
}

// (x when 0 <= x, else 0), then (1 when 1 < that, else that): a NaN x gives 0. Equal to the
// lane clamp min(max(x, 0), 1) except for the sign of a zero result.
inline float clamp01_nan_zero(float x) {
  const float low = 0.0f <= x ? x : 0.0f;
  return 1.0f < low ? 1.0f : low;
}

}  // namespace vrell
