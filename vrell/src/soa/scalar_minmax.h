// The lane maximum and minimum on single values, for the scalar instances: one NaN operand is
// ignored and the other returned, two NaNs give a, a tie gives b (max(+0, -0) = -0).
#pragma once

namespace vrell {

constexpr float max_ignoring_nan(float a, float b) { return b != b ? a : (a > b ? a : b); }
constexpr float min_ignoring_nan(float a, float b) { return b != b ? a : (a < b ? a : b); }

}  // namespace vrell
