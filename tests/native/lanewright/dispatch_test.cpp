// The level read and the count selection, through the sample family's dispatchers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "differential.h"
#include "dispatch_state.h"
#include "sample_family.h"
#include "varying/dispatch.h"

namespace {

using lanewright::AccumulatorArm;
using lanewright::IsaLevel;
using lanewright_test::DispatchState;

// Follows a dispatch from the two process-wide bytes to the instance that runs: the cached level
// picks the instruction set and is probed on first use, and the accumulator count picks the arm
// and is calibrated on first SIMD use. The tests write a chosen state into those bytes, call the
// sample dispatchers, then check the answer, the accumulators it reports and what the bytes hold
// afterwards. IsaLevel::unprobed and a count of 0 mean not yet determined. DispatchState puts both
// bytes back, so one test's settings do not reach the next.
TEST(AccumulatorArms, CountsSelectTheirArmAndEverythingElseTheFallback) {
  const struct {
    std::uint64_t k;
    AccumulatorArm arm;
  } cases[] = {
      {0, AccumulatorArm::fallback},  {1, AccumulatorArm::fallback},  {2, AccumulatorArm::acc2},
      {3, AccumulatorArm::fallback},  {4, AccumulatorArm::acc4},      {5, AccumulatorArm::fallback},
      {6, AccumulatorArm::acc6},      {8, AccumulatorArm::acc8},      {10, AccumulatorArm::acc10},
      {12, AccumulatorArm::acc12},    {14, AccumulatorArm::acc14},    {15, AccumulatorArm::fallback},
      {16, AccumulatorArm::acc16},    {17, AccumulatorArm::fallback}, {18, AccumulatorArm::fallback},
      {255, AccumulatorArm::fallback}, {UINT64_MAX, AccumulatorArm::fallback},
  };
  for (const auto& c : cases) EXPECT_EQ(c.arm, lanewright::accumulator_arm_from_count(c.k)) << c.k;
}

// Clamping comes before the arm is selected: a stored 200 becomes 16 and runs 16 accumulators,
// while 17 given straight to accumulator_arm_from_count selects the fallback. The used column can
// also be lower than the clamped count: a stored 6 is returned as 6 by accumulator_count_for, yet
// the sample dispatcher runs its one-accumulator instance.
TEST(AccumulatorArms, StoredCountsAreClampedToSixteen) {
  DispatchState saved;
  const struct {
    std::uint8_t stored;
    unsigned used;  // accumulators of the instance the sample dispatcher runs
  } cases[] = {{1, 1}, {2, 2}, {4, 4}, {6, 1}, {8, 8}, {10, 1}, {12, 12}, {14, 1}, {16, 16}, {17, 16}, {200, 16}, {255, 16}, {7, 1}};
  // The points lie 0, 1 and 2 from the origin, so the radius of 1.5 takes in two of them.
  const float x[3] = {0, 1, 2}, y[3] = {0, 0, 0};
  for (const auto& c : cases) {
    saved.set(IsaLevel::unprobed, c.stored);
    EXPECT_EQ(lanewright::accumulator_count_for(IsaLevel::avx), std::min<unsigned>(c.stored, 16));
    const auto answer = lanewright_test::points_count_within_dispatch(x, y, 3, 0, 0, 1.5f);
    EXPECT_EQ(answer.count, 2.0f);
    // The scalar instance reports one accumulator whatever is stored, so the used column holds
    // only for SIMD levels.
    if (lanewright::current_isa_level() != IsaLevel::scalar) {
      EXPECT_EQ(answer.accumulators, c.used) << int(c.stored);
    }
    EXPECT_EQ(lanewright::accumulator_count.load(), c.stored) << "a stored count is never rewritten";
  }
}

TEST(AccumulatorArms, TheScalarLevelHasNoCountToRead) {
  DispatchState saved;
  // A count of 0 would make a SIMD level calibrate. It must still be 0 after the fault, which
  // shows that no calibration ran.
  saved.set(IsaLevel::unprobed, 0);
  EXPECT_THROW(lanewright::accumulator_count_for(IsaLevel::scalar), lanewright::InternalFault);
  EXPECT_EQ(lanewright::accumulator_count.load(), 0);
}

TEST(LevelRead, ProbesOnceAndStoresTheLevel) {
  DispatchState saved;
  saved.set(IsaLevel::unprobed, 0);
  EXPECT_EQ(lanewright::current_isa_level(), lanewright::probe_isa_level());
  EXPECT_EQ(lanewright::cached_isa_level.load(), lanewright::probe_isa_level());
  // A stored level is used as it is, whatever it is.
  lanewright::cached_isa_level.store(IsaLevel::sse41);
  EXPECT_EQ(lanewright::current_isa_level(), IsaLevel::sse41);
}

// The level of this processor under the build's KELVANOR_ISA_CEILING, which the build passes
// as the set's name (empty: no ceiling).
IsaLevel processor_level_under_ceiling() {
  lanewright::IsaFeatures features;
  lanewright::detect_isa_features(features);
  const IsaLevel processor = lanewright::isa_level_from_features(features);
  const std::string ceiling = KELVANOR_TEST_ISA_CEILING;
  if (ceiling.empty()) return processor;
  for (IsaLevel level : {IsaLevel::scalar, IsaLevel::sse41, IsaLevel::avx, IsaLevel::avx2, IsaLevel::avx512}) {
    // The enum is ordered from narrow to wide, so std::min caps the processor's level. A ceiling
    // above the processor changes nothing: avx2 under an avx512 ceiling stays avx2.
    if (ceiling == kelvanor_test::level_name(level)) return std::min(processor, level);
  }
  // FAIL would not compile here, because it returns without a value; ADD_FAILURE records the
  // failure and lets the function go on.
  ADD_FAILURE() << "unknown ceiling " << ceiling;
  return processor;
}

TEST(LevelRead, TheFirstDispatchStoresNoLevelAboveTheBuildsCeiling) {
  const IsaLevel expected = processor_level_under_ceiling();
  DispatchState saved;
  saved.set(IsaLevel::unprobed, 0);
  // Forty points at the origin all lie within radius 1, so the answer is 40 whichever instance
  // runs.
  const float x[40] = {}, y[40] = {};
  EXPECT_EQ(lanewright_test::points_count_within_dispatch(x, y, 40, 0, 0, 1).count, 40.0f);
  EXPECT_EQ(lanewright::cached_isa_level.load(), expected) << kelvanor_test::level_name(expected);
  EXPECT_EQ(lanewright::probe_isa_level(), expected);
  // Only a SIMD arm calibrates: at the scalar level the scalar instance ran.
  if (expected == IsaLevel::scalar) {
    EXPECT_EQ(lanewright::accumulator_count.load(), 0);
  }
}

TEST(LevelRead, ScalarAndUnknownLevelsNeverCalibrate) {
  DispatchState saved;
  const float x[40] = {}, y[40] = {};
  // 1 is the scalar level and the other values name no level; 2 to 5 are the SIMD levels, which do
  // calibrate. An unknown level runs the scalar instance and stays in the byte as it was.
  for (std::uint8_t value : {1, 6, 7, 8, 200, 255}) {
    saved.set(IsaLevel(value), 0);
    const auto answer = lanewright_test::points_count_within_dispatch(x, y, 40, 0, 0, 1);
    EXPECT_EQ(answer.count, 40.0f);
    EXPECT_EQ(answer.accumulators, 1u);
    EXPECT_TRUE(lanewright_test::points_within_dispatch(x, y, 40, 0, 0, 1));
    EXPECT_EQ(lanewright::accumulator_count.load(), 0) << int(value);
    EXPECT_EQ(lanewright::cached_isa_level.load(), IsaLevel(value));
  }
}

class DispatchLevels : public kelvanor_test::LevelTest {};

TEST_P(DispatchLevels, FirstSimdDispatchCalibratesAndUsesTheReturnedCount) {
  KELVANOR_REQUIRE_LEVEL(level());
  DispatchState saved;
  // Storing the level bypasses the probe, so one machine can exercise each set it supports. The
  // zero count is what brings on the calibration.
  saved.set(level(), 0);
  std::vector<float> x(100, 0.0f), y(100, 0.0f);
  const auto answer = lanewright_test::points_count_within_dispatch(x.data(), y.data(), x.size(), 0, 0, 1);
  EXPECT_EQ(answer.count, 100.0f);
  const unsigned stored = lanewright::accumulator_count.load();
  EXPECT_TRUE(stored == 1 || stored == 2 || stored == 4 || stored == 8 || stored == 12 || stored == 16) << stored;
  // A dispatcher that went on with the 0 it had read would run the fallback and report 1, whatever
  // calibration had chosen.
  EXPECT_EQ(answer.accumulators, stored);
  EXPECT_EQ(lanewright::cached_isa_level.load(), level());
}

KELVANOR_INSTANTIATE_LEVELS(DispatchLevels);

// Threads racing on the first dispatch all get the same level and a valid count.
TEST(LevelRead, RacingFirstDispatchesAgree) {
  DispatchState saved;
  saved.set(IsaLevel::unprobed, 0);
  std::vector<float> x(64, 0.0f), y(64, 0.0f);
  std::vector<std::thread> threads;
  // The slots exist before the threads start and each thread writes only its own, so the writes do
  // not conflict. A slot still at -1 means its thread gave no answer.
  std::vector<float> counts(6, -1.0f);
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&, t] { counts[t] = lanewright_test::points_count_within_dispatch(x.data(), y.data(), 64, 0, 0, 1).count; });
  // The threads refer to x, y and counts on this stack, so they must end before the results are
  // read and before the saved bytes are restored.
  for (auto& t : threads) t.join();
  for (float c : counts) EXPECT_EQ(c, 64.0f);
  EXPECT_EQ(lanewright::cached_isa_level.load(), lanewright::probe_isa_level());
  const unsigned stored = lanewright::accumulator_count.load();
  if (lanewright::probe_isa_level() != IsaLevel::scalar) {
    EXPECT_TRUE(stored == 1 || stored == 2 || stored == 4 || stored == 8 || stored == 12 || stored == 16) << stored;
  }
}

}  // namespace
