// Per-set benchmark loops over the lane operations: each runs one operation group over n
// floats (n a multiple of 16) of a and b and returns a value that depends on every element.
#pragma once

#include <cstddef>

#include "varying/isa.h"

namespace lanewright_bench {

using LaneLoop = float (*)(const float* a, const float* b, std::size_t n);

struct LaneLoops {
  const char* set;
  lanewright::IsaLevel level;
  std::size_t width;
  LaneLoop add_mul;         // acc = add(acc, mul(a, b))
  LaneLoop min_max;         // lo = min(lo, a); hi = max(hi, b)
  LaneLoop div_sqrt;        // acc = add(acc, sqrt(div(a, b)))
  LaneLoop compare_select;  // acc = add(acc, select(le(a, b), 0, 1))
  LaneLoop hsum;            // s += hsum(a) per group
  LaneLoop hmin;            // s = min(s, NaN-ignoring hmin(a)) per group
  LaneLoop load_partial;    // acc = add(acc, load_partial(a, 1 .. L - 1, 0))
};

const LaneLoops& lane_loops_sse41();
const LaneLoops& lane_loops_avx();
const LaneLoops& lane_loops_avx2();
const LaneLoops& lane_loops_avx512();

}  // namespace lanewright_bench
