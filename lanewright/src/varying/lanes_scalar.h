// Scalar member of the lane operations: the one-element padded load used by the scalar
// instances' tails. Baseline code; safe to include anywhere.
#pragma once

#include <cstddef>

namespace lanewright {

// p[0] when n != 0, pad otherwise; reads nothing when n == 0.
static inline float lane_load_partial_scalar(const float* p, std::size_t n, float pad) {
  return n != 0 ? p[0] : pad;
}

}  // namespace lanewright
