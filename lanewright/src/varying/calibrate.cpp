/*
 * Finds by measurement how many lane accumulators run fastest and publishes the count in
 * accumulator_count. calibrate_accumulator_count_with times a warm-up pass, derives from it how
 * many passes a run needs, times the six candidates and stores the winner. The pass and the clock
 * are parameters, so the four per-level entries differ only in the pass they supply.
 */
#include "varying/calibrate.h"

#include <time.h>

#include <memory>

#include "varying/fault.h"
#include "varying/isa.h"

namespace lanewright {

namespace {

bool read_monotonic(void*, std::uint64_t* out) {
  timespec ts{};
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return false;
  *out = std::uint64_t(ts.tv_sec) * 1000000000u + std::uint64_t(ts.tv_nsec);
  return true;
}

std::uint64_t clock_now(const CalibrationClock& clock) {
  std::uint64_t now = 0;
  if (!clock.now_ns(clock.context, &now)) internal_fault("the monotonic clock cannot be read");
  return now;
}

// Elapsed time of `passes` passes with k accumulators; the total is stored to memory so the
// work cannot be dropped.
std::uint64_t time_passes(CalibrationPass pass, const CalibrationClock& clock, const float* v, unsigned k,
                          std::uint64_t passes) {
  volatile double sink = 0.0;
  const std::uint64_t start = clock_now(clock);
  double total = 0.0;
  for (std::uint64_t p = 0; p < passes; ++p) total += double(pass(v, calibration_buffer_size, k));
  sink = total;
  (void)sink;
  return clock_now(clock) - start;
}

// Interruptions can only lengthen a run, so the shortest of the three is the least disturbed one.
std::uint64_t shortest_of_three(CalibrationPass pass, const CalibrationClock& clock, const float* v, unsigned k,
                                std::uint64_t passes) {
  std::uint64_t best = UINT64_MAX;
  for (int run = 0; run < 3; ++run) {
    const std::uint64_t t = time_passes(pass, clock, v, k, passes);
    if (t < best) best = t;
  }
  return best;
}

}  // namespace

CalibrationClock monotonic_clock() { return CalibrationClock{nullptr, &read_monotonic}; }

std::uint64_t calibration_repetitions(std::uint64_t warmup_ns) {
  if (warmup_ns > 500000) return 1;
  // Aims at runs of about half a millisecond: a warm-up of 2000 ns gives 250 passes. A reading of
  // 0 counts as 1, which avoids a division by zero and ends at the cap of 100000.
  const std::uint64_t d = 500000 / (warmup_ns > 1 ? warmup_ns : 1);
  return d < 100000 ? d : 100000;
}

// Times of 90, 60, 40, 40, 55 and 70 give 4: the equal time of 8 accumulators is not strictly
// shorter.
unsigned choose_accumulator_count(const std::uint64_t (&times)[6]) {
  std::uint64_t best = times[0];
  unsigned count = calibration_candidates[0];
  for (int c = 1; c < 6; ++c) {
    if (times[c] < best) {
      best = times[c];
      count = calibration_candidates[c];
    }
  }
  return count;
}

unsigned calibrate_accumulator_count_with(CalibrationPass pass, const CalibrationClock& clock) {
  const std::unique_ptr<float[]> buffer(new float[calibration_buffer_size]);
  // The values cycle from -4.0 to 4.0 in steps of 0.5, all exact in a float.
  for (std::size_t i = 0; i < calibration_buffer_size; ++i) buffer[i] = float(i % 17) * 0.5f - 4.0f;

  const std::uint64_t warmup = shortest_of_three(pass, clock, buffer.get(), 1, 1);
  const std::uint64_t passes = calibration_repetitions(warmup);
  std::uint64_t times[6];
  // Every candidate runs the same number of passes, so the totals compare directly without a
  // division.
  for (int c = 0; c < 6; ++c) times[c] = shortest_of_three(pass, clock, buffer.get(), calibration_candidates[c], passes);

  const unsigned count = choose_accumulator_count(times);
  // Relaxed order is enough because no other data is published along with the count, and 16, the
  // largest candidate, fits the byte.
  accumulator_count.store(std::uint8_t(count), std::memory_order_relaxed);
  return count;
}

unsigned calibrate_accumulator_count_sse41() { return calibrate_accumulator_count_with(calibration_pass_sse41, monotonic_clock()); }
unsigned calibrate_accumulator_count_avx() { return calibrate_accumulator_count_with(calibration_pass_avx, monotonic_clock()); }
unsigned calibrate_accumulator_count_avx2() { return calibrate_accumulator_count_with(calibration_pass_avx2, monotonic_clock()); }
unsigned calibrate_accumulator_count_avx512() {
  return calibrate_accumulator_count_with(calibration_pass_avx512, monotonic_clock());
}

}  // namespace lanewright
