// Padded partial loads never read past the last valid element: the data end where an
// unreadable page begins, so any over-read crashes the test.
#include <gtest/gtest.h>

#include "differential.h"
#include "lane_probe.h"
#include "varying/calibrate.h"
#include "varying/lanes_scalar.h"

namespace {

using kelvanor_test::bits_of;
using kelvanor_test::GuardedFloats;
using lanewright::IsaLevel;

// The default branch takes avx512 and every level not named above it.
const lanewright_test::LaneProbes& probes_for(IsaLevel level) {
  switch (level) {
    case IsaLevel::sse41: return lanewright_test::lane_probes_sse41();
    case IsaLevel::avx: return lanewright_test::lane_probes_avx();
    case IsaLevel::avx2: return lanewright_test::lane_probes_avx2();
    default: return lanewright_test::lane_probes_avx512();
  }
}

class TailLoads : public kelvanor_test::LevelTest {};

TEST_P(TailLoads, PartialLoadStopsAtTheLastValidElement) {
  KELVANOR_REQUIRE_LEVEL(level());
  const auto& p = probes_for(level());
  // Every data value is at least 0.25, so a negative pad cannot be mistaken for a loaded element.
  const float pad = -7.5f;
  // n = 0 .. L + 2; the readable range is min(n, L) floats and ends at the guard page.
  for (std::size_t n = 0; n <= p.width + 2; ++n) {
    const std::size_t live = n < p.width ? n : p.width;
    GuardedFloats data(live);
    for (std::size_t i = 0; i < live; ++i) data.data()[i] = float(i) + 0.25f;
    // Sixteen floats hold the widest set's output; narrower sets fill only the first p.width.
    float out[16];
    p.load_partial(data.data(), n, pad, out);
    for (std::size_t i = 0; i < p.width; ++i) {
      const float want = i < live ? float(i) + 0.25f : pad;
      // Comparing bits demands the exact pattern, which a float comparison would not: it treats
      // 0.0 and -0.0 as equal.
      EXPECT_EQ(bits_of(out[i]), bits_of(want)) << p.set << " n = " << n << " lane " << i;
    }
  }
}

TEST_P(TailLoads, CalibrationPassReadsOnlyItsElements) {
  KELVANOR_REQUIRE_LEVEL(level());
  const lanewright::CalibrationPass passes[] = {lanewright::calibration_pass_sse41, lanewright::calibration_pass_avx,
                                                lanewright::calibration_pass_avx2, lanewright::calibration_pass_avx512};
  // The table starts at sse41, which is level 2, so level 5 picks passes[3], the AVX-512 pass.
  const lanewright::CalibrationPass pass = passes[unsigned(level()) - 2];
  const std::size_t L = kelvanor_test::lanes_of(level());
  // Each size leaves a partial last group: L = 4 gives 1, 3, 5, 14 and 67.
  for (std::size_t n : {std::size_t(1), L - 1, L + 1, 3 * L + 2, 16 * L + L - 1}) {
    GuardedFloats data(n);
    double want = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
      // The values cycle through -2 to 2, so squares and sums are small integers that float holds
      // exactly. The total is then the same for every k, however the additions are grouped, and
      // exact equality is fair.
      data.data()[i] = float(i % 5) - 2.0f;
      want += double(data.data()[i]) * data.data()[i];
    }
    for (unsigned k : lanewright::calibration_candidates) EXPECT_EQ(pass(data.data(), n, k), float(want)) << n << " " << k;
  }
}

KELVANOR_INSTANTIATE_LEVELS(TailLoads);

TEST(TailLoads, ScalarPartialLoadReadsNothingForAnEmptyRange) {
  GuardedFloats empty(0);
  EXPECT_EQ(lanewright::lane_load_partial_scalar(empty.data(), 0, 3.0f), 3.0f);
  GuardedFloats one(1);
  one.data()[0] = 9.0f;
  // A count of 5 exceeds the single readable float, yet one scalar lane needs only the first
  // element.
  EXPECT_EQ(lanewright::lane_load_partial_scalar(one.data(), 5, 3.0f), 9.0f);
}

}  // namespace
