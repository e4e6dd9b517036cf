// Folding K lane accumulators into one by halving: with m = K, while m > 1, h = ceil(m / 2)
// and acc[j] += acc[j + h] for j < m - h; m = h. K - 1 lane additions in a fixed order, e.g.
// K = 4 gives (acc0 + acc2) + (acc1 + acc3). Include only from per-set units (the policy P
// is a set's Lanes).
#pragma once

#include <cstddef>

namespace lanewright {

template <class P, std::size_t K>
inline typename P::F fold_accumulators(typename P::F (&acc)[16]) {
  static_assert(K >= 1 && K <= 16, "at most 16 accumulators");
  std::size_t m = K;
  while (m > 1) {
    const std::size_t h = (m + 1) / 2;
    for (std::size_t j = 0; j + h < m; ++j) acc[j] = P::add(acc[j], acc[j + h]);
    m = h;
  }
  return acc[0];
}

}  // namespace lanewright
