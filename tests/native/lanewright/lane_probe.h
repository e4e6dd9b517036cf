// Array-in, array-out access to every lane operation of one set, so that baseline test code
// can compare them with scalar references. Each operation reads up to three operand arrays
// a, b, c of the set's width and writes `out`. Masks are written as lanes of all-ones or
// all-zero bits at every level (a LaneMask16 is expanded); mask operands are the operand
// lanes' bits at levels 2 to 4 and their sign bits at level 5. Reductions and sign_bits write
// out[0]; compress_store reads its lane selection as the bits of b[0].
#pragma once

#include <cstddef>

#include "varying/isa.h"

namespace lanewright_test {

using LaneProbe = void (*)(const float* a, const float* b, const float* c, float* out);

struct LaneProbes {
  const char* set;
  lanewright::IsaLevel level;
  std::size_t width;
  bool integer_masks;  // level 5: masks are LaneMask16 values
  LaneProbe splat, zero, load, store;
  LaneProbe add, sub, mul, div, sqrt, abs, max, min;
  LaneProbe lt, le, gt, unordered;
  LaneProbe mask_and, mask_or, bit_xor, mask_not, select, blend, sign_bits;
  LaneProbe hsum, hmin, hmax, hmin_ignoring_nan, hmax_ignoring_nan;
  LaneProbe calibration_step;  // out = step(acc = c, a, b)
  LaneProbe index;
  LaneProbe tail_mask;  // remaining count in a[0]
  LaneProbe compress_store;  // the lanes of a selected by the bits of b[0]
  void (*load_partial)(const float* p, std::size_t n, float pad, float* out);
};

const LaneProbes& lane_probes_sse41();
const LaneProbes& lane_probes_avx();
const LaneProbes& lane_probes_avx2();
const LaneProbes& lane_probes_avx512();

}  // namespace lanewright_test
