// The accumulator calibration: its arithmetic and choice with a scripted clock, its passes
// against an exact reference, and a real run per level.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "differential.h"
#include "dispatch_state.h"
#include "varying/calibrate.h"
#include "varying/fault.h"

namespace {

using lanewright::IsaLevel;

// Checks how an accumulator count is chosen by timing: warm-up time becomes a repetition count,
// and the shortest run per candidate decides the winner. The scripted tests hand
// calibrate_accumulator_count_with a fake pass and a fake clock, so the number of calls and the
// choice are exact; the level tests use the real passes and real timing. logging_pass has no
// context argument and reports through the global pass_log, which must point at a live PassLog
// before calibration starts. The result is stored process-wide, so tests that calibrate hold a
// DispatchState.
TEST(Calibration, RepetitionsAimAtHalfAMillisecond) {
  const struct {
    std::uint64_t warmup_ns, passes;
  } cases[] = {
      {0, 100000},      {1, 100000}, {4, 100000},  {5, 100000}, {6, 83333},
      {1000, 500},      {3000, 166}, {499999, 1},  {500000, 1}, {500001, 1},
      {UINT64_MAX, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(lanewright::calibration_repetitions(c.warmup_ns), c.passes) << c.warmup_ns;
}

// The six times belong to 1, 2, 4, 8, 12 and 16 accumulators, in that order. A later candidate
// wins only if it is strictly faster than the best so far: in {100, 50, 50, 60, 50, 50} the second
// entry sets 50, nothing after it is lower, and 2 is kept.
TEST(Calibration, ChoosesTheStrictlyFastestCountAndKeepsTheSmallerOnTies) {
  const struct {
    std::uint64_t t[6];
    unsigned count;
  } cases[] = {
      {{100, 100, 100, 100, 100, 100}, 1},  // all equal: 1
      {{100, 90, 80, 70, 60, 50}, 16},
      {{100, 90, 80, 70, 80, 90}, 8},
      {{100, 50, 50, 60, 50, 50}, 2},  // ties with the best keep 2
      {{10, 11, 12, 13, 14, 15}, 1},
      {{UINT64_MAX, UINT64_MAX, 7, UINT64_MAX, 7, 6}, 16},
      {{UINT64_MAX, UINT64_MAX - 1, UINT64_MAX, UINT64_MAX, UINT64_MAX, UINT64_MAX}, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(lanewright::choose_accumulator_count(c.t), c.count);
}

// A scripted clock: each timed interval lasts the next value of `durations` (cycled), and the
// pass only counts its calls per accumulator count.
struct Script {
  std::vector<std::uint64_t> durations;
  std::size_t next = 0;
  std::uint64_t now = 1000;
  // False while the next read opens an interval, true while it closes one. Only a closing read
  // advances the time.
  bool started = false;
  int reads = 0;
  // Index of the read that fails, counted from 0; -1 matches no read.
  int fail_at_read = -1;
};

bool scripted_now(void* context, std::uint64_t* out) {
  auto& s = *static_cast<Script*>(context);
  if (s.reads++ == s.fail_at_read) return false;
  // With durations {3000, 1000} the reads return 1000, 4000, 4000, 5000: no time passes between
  // intervals. The list must not be empty, since its size is the divisor.
  if (s.started) s.now += s.durations[s.next++ % s.durations.size()];
  s.started = !s.started;
  *out = s.now;
  return true;
}

struct PassLog {
  std::vector<unsigned> calls;  // accumulator count of every pass
  bool buffer_ok = true;
};
PassLog* pass_log = nullptr;

float logging_pass(const float* v, std::size_t n, unsigned k) {
  pass_log->calls.push_back(k);
  if (n != lanewright::calibration_buffer_size) pass_log->buffer_ok = false;
  for (std::size_t i = 0; i < n; ++i)
    if (v[i] != float(i % 17) * 0.5f - 4.0f) pass_log->buffer_ok = false;
  return 1.0f;
}

TEST(Calibration, TimesEveryCandidateThreeTimesAndStoresTheChoice) {
  lanewright_test::DispatchState saved;
  saved.set(IsaLevel::unprobed, 0);
  PassLog log;
  pass_log = &log;
  // Warm-up runs take 3000, 1000, 2000 ns: C = 1000, D = 500. Then three runs per candidate
  // 1, 2, 4, 8, 12, 16; candidate 8 has the single shortest run.
  Script script;
  script.durations = {3000, 1000, 2000,             // warm-up
                      900,  800,  950,              // k = 1
                      700,  700,  710,              // k = 2
                      650,  640,  660,              // k = 4
                      600,  500,  700,              // k = 8
                      640,  500,  900,              // k = 12: ties k = 8, so 8 stays
                      800,  800,  800};             // k = 16
  const lanewright::CalibrationClock clock{&script, scripted_now};
  EXPECT_EQ(lanewright::calibrate_accumulator_count_with(logging_pass, clock), 8u);
  EXPECT_EQ(lanewright::accumulator_count.load(), 8);
  // Each interval takes two reads: 3 warm-up runs and 6 candidates with 3 runs each make 21
  // intervals, so 42 reads.
  EXPECT_EQ(script.reads, 2 * (3 + 18));
  EXPECT_TRUE(log.buffer_ok);
  // Three single passes, then 3 * 500 passes per candidate, in candidate order.
  ASSERT_EQ(log.calls.size(), 3u + 18u * 500u);
  // The index carries on from the warm-up into the candidates, so each block of 1500 calls must
  // follow the previous one directly.
  std::size_t i = 0;
  for (; i < 3; ++i) EXPECT_EQ(log.calls[i], 1u);
  for (unsigned k : lanewright::calibration_candidates)
    for (int p = 0; p < 3 * 500; ++p, ++i) ASSERT_EQ(log.calls[i], k) << i;
  pass_log = nullptr;
}

TEST(Calibration, AnUnreadableClockIsAnInternalFaultAndLeavesTheCountUnset) {
  lanewright_test::DispatchState saved;
  // Reads 0 and 1 open and close the first warm-up run, read 7 closes the first timed run, and
  // read 41 is the last of all. Even that late a failure must store nothing.
  for (int fail_at : {0, 1, 7, 41}) {
    saved.set(IsaLevel::unprobed, 0);
    PassLog log;
    pass_log = &log;
    Script script;
    script.durations = {1000};
    script.fail_at_read = fail_at;
    const lanewright::CalibrationClock clock{&script, scripted_now};
    EXPECT_THROW(lanewright::calibrate_accumulator_count_with(logging_pass, clock), lanewright::InternalFault) << fail_at;
    EXPECT_EQ(lanewright::accumulator_count.load(), 0) << fail_at;
    pass_log = nullptr;
  }
}

TEST(Calibration, SlowWarmUpTimesSinglePasses) {
  lanewright_test::DispatchState saved;
  PassLog log;
  pass_log = &log;
  Script script;
  // 500000 / 600000 is 0 in integers and is raised to 1, so each of the 18 timed runs makes a
  // single pass.
  script.durations = {600000};
  const lanewright::CalibrationClock clock{&script, scripted_now};
  EXPECT_EQ(lanewright::calibrate_accumulator_count_with(logging_pass, clock), 1u);  // all equal
  EXPECT_EQ(log.calls.size(), 3u + 18u);
  pass_log = nullptr;
}

// Indexed by level minus 2, so the order must follow the enum from sse41 to avx512. The
// calibrations table below relies on the same order.
const lanewright::CalibrationPass passes[] = {lanewright::calibration_pass_sse41, lanewright::calibration_pass_avx,
                                              lanewright::calibration_pass_avx2, lanewright::calibration_pass_avx512};
using CalibrateFn = unsigned (*)();
const CalibrateFn calibrations[] = {lanewright::calibrate_accumulator_count_sse41, lanewright::calibrate_accumulator_count_avx,
                                    lanewright::calibrate_accumulator_count_avx2,
                                    lanewright::calibrate_accumulator_count_avx512};

class CalibrationLevels : public kelvanor_test::LevelTest {};

// The benchmark's sum of squares is exact in f32 (multiples of 0.25 below 2^16), so every
// accumulator count and every tail length must give the exact sum.
TEST_P(CalibrationLevels, PassesSumTheSquaresExactly) {
  KELVANOR_REQUIRE_LEVEL(level());
  const auto pass = passes[unsigned(level()) - 2];
  const std::size_t L = kelvanor_test::lanes_of(level());
  for (std::size_t n : kelvanor_test::edge_sizes(L)) {
    for (std::size_t misalign : {0, 1, 3}) {
      kelvanor_test::Columns buffer(1, n + 4096, misalign);
      float* v = buffer.column(0);
      for (std::size_t i = 0; i < n + 4096; ++i) v[i] = float(i % 17) * 0.5f - 4.0f;
      // 4096 is a multiple of 4, 8 and 16 lanes, so the longer run leaves the same tail as n but
      // goes through many full vectors first.
      for (std::size_t size : {n, n + 4096}) {
        double want = 0.0;
        for (std::size_t i = 0; i < size; ++i) want += double(v[i]) * double(v[i]);
        for (unsigned k : lanewright::calibration_candidates)
          ASSERT_EQ(pass(v, size, k), float(want)) << "n = " << size << ", k = " << k << ", misalign " << misalign;
      }
    }
  }
  // Three is not a candidate count, and it is rejected even though an empty input has nothing to
  // sum.
  EXPECT_THROW(pass(nullptr, 0, 3), lanewright::InternalFault);
}

TEST_P(CalibrationLevels, RealCalibrationStoresAValidCount) {
  KELVANOR_REQUIRE_LEVEL(level());
  lanewright_test::DispatchState saved;
  saved.set(IsaLevel::unprobed, 0);
  const unsigned count = calibrations[unsigned(level()) - 2]();
  // The winner depends on the machine's timing, so only membership in the candidate list can be
  // checked.
  EXPECT_TRUE(count == 1 || count == 2 || count == 4 || count == 8 || count == 12 || count == 16) << count;
  EXPECT_EQ(lanewright::accumulator_count.load(), count);
}

KELVANOR_INSTANTIATE_LEVELS(CalibrationLevels);

}  // namespace
