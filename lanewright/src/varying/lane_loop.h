// The lane loop of the kernels that ask whether any element hits. Include only from per-set
// units (the policy P is a set's Lanes).
//
// group_test(load) runs the family's lane-group test and returns its mask; load(column)
// yields the current group's lanes of a column (each column a pointer to n floats). Full
// groups use P::load and end the scan at the first group with a hit; the last, partial group
// uses the padded partial load and is ANDed with the tail mask, so padded lanes never hit.
#pragma once

#include <cstddef>

namespace lanewright {

template <class P, class GroupTest>
inline bool any_lane_hits(std::size_t n, GroupTest&& group_test, float pad = 0.0f) {
  std::size_t i = 0;
  for (; n - i >= P::width; i += P::width) {
    if (P::any(group_test([i](const float* column) { return P::load(column + i); }))) return true;
  }
  if (i == n) return false;
  const std::size_t remaining = n - i;
  const auto mask =
      group_test([i, remaining, pad](const float* column) { return P::load_partial(column + i, remaining, pad); });
  return P::any(P::mask_and(mask, P::tail_mask(remaining)));
}

}  // namespace lanewright
