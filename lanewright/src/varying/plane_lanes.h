// Loading plane records {normal x, y, z, d} (four consecutive floats each) into lanes: lane k
// of NX, NY, NZ and D holds record k for k < n (n <= L) and the pad record for n <= k < L. The records
// are staged through four scratch columns of 32 floats, one per component. Include only from
// per-set units (the policy P is a set's Lanes).
#pragma once

#include <cstddef>

#include "varying/fault.h"

namespace lanewright {

template <class P>
struct PlaneLanes {
  typename P::F nx, ny, nz, d;
};

template <class P>
inline PlaneLanes<P> lane_load_planes(const float* records, std::size_t n, const float (&pad)[4]) {
  static_assert(P::width <= 32, "the scratch columns hold 32 planes");
  if (n > P::width) internal_fault("more plane records than lanes");
  alignas(64) float columns[4][32];
  for (std::size_t k = 0; k < P::width; ++k) {
    const float* record = k < n ? records + 4 * k : pad;
    for (std::size_t c = 0; c < 4; ++c) columns[c][k] = record[c];
  }
  return {P::load(columns[0]), P::load(columns[1]), P::load(columns[2]), P::load(columns[3])};
}

}  // namespace lanewright
