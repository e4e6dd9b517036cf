// Calibration of accumulator_count: a short sum-of-squares benchmark per level that times
// passes with 1, 2, 4, 8, 12 and 16 lane accumulators and keeps the fastest count.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lanewright {

// Run the level's benchmark with the monotonic clock, store the chosen count in
// accumulator_count and return it (1, 2, 4, 8, 12 or 16). Call each only at its own level.
unsigned calibrate_accumulator_count_sse41();
unsigned calibrate_accumulator_count_avx();
unsigned calibrate_accumulator_count_avx2();
unsigned calibrate_accumulator_count_avx512();

// One pass of a level: the sum of v[i] * v[i] over v[0 .. n) with `accumulators` lane
// accumulators (1, 2, 4, 8, 12 or 16; anything else is an internal fault), folded by halving
// and reduced with the level's horizontal sum.
float calibration_pass_sse41(const float* v, std::size_t n, unsigned accumulators);
float calibration_pass_avx(const float* v, std::size_t n, unsigned accumulators);
float calibration_pass_avx2(const float* v, std::size_t n, unsigned accumulators);
float calibration_pass_avx512(const float* v, std::size_t n, unsigned accumulators);

using CalibrationPass = float (*)(const float* v, std::size_t n, unsigned accumulators);

// A monotonic clock in nanoseconds; now_ns returns false when the time cannot be read.
struct CalibrationClock {
  void* context = nullptr;
  bool (*now_ns)(void* context, std::uint64_t* out) = nullptr;
};

CalibrationClock monotonic_clock();

inline constexpr std::size_t calibration_buffer_size = 4096;
inline constexpr unsigned calibration_candidates[6] = {1, 2, 4, 8, 12, 16};

// Passes per timed run for a warm-up pass of `warmup_ns`: 1 above 0.5 ms, otherwise
// 500000 / max(warmup_ns, 1), at most 100000.
std::uint64_t calibration_repetitions(std::uint64_t warmup_ns);

// The candidate with the strictly shortest time, scanning 1, 2, 4, 8, 12, 16; ties keep the
// smaller count.
unsigned choose_accumulator_count(const std::uint64_t (&times)[6]);

// The whole calibration with the given pass and clock: stores the count in
// accumulator_count and returns it. An unreadable clock is an internal fault and leaves
// accumulator_count unchanged.
unsigned calibrate_accumulator_count_with(CalibrationPass pass, const CalibrationClock& clock);

}  // namespace lanewright
