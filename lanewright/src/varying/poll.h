// Stopping long work from outside. Work whose length a caller's sizes set (a tree over the
// caller's points, a sweep over a polytope's plane pairs, a decoder over the caller's bytes)
// takes a Poll and asks it, every so often, whether to go on. Each loop counts its own work in
// units of about a nanosecond, picked from what one of its steps costs, and the meter asks the
// poll once per kPollBudget units: about once a millisecond, never by reading a clock.
//
// A poll that says stop ends the work with WorkStopped, thrown where it asked. Such work builds
// its result in locals of its own and hands it over only at its end, so the unwinding frees what
// was made and leaves every object of the caller as it was. The default poll never stops.
#pragma once

#include <algorithm>
#include <cstdint>

namespace lanewright {

struct WorkStopped {};

struct Poll {
  bool (*stop)(void* context) = nullptr;  // asked with `context`; true ends the work
  void* context = nullptr;
};

// Units of work (about a nanosecond each) between two asks.
inline constexpr std::uint64_t kPollBudget = std::uint64_t{1} << 20;

// The units counted since the poll was last asked.
struct PollMeter {
  Poll poll;
  std::uint64_t spent = 0;
};

// Counts `units` of work; once a budget's worth is counted, asks the poll and throws
// WorkStopped when it says stop.
inline void poll_spend(PollMeter& meter, std::uint64_t units) {
  meter.spent += units;
  if (meter.spent < kPollBudget) [[likely]] return;
  meter.spent = 0;
  if (meter.poll.stop != nullptr && meter.poll.stop(meter.poll.context)) throw WorkStopped{};
}

// Runs chunk(begin, end) over consecutive ranges that cover [0, n), each of as many steps of
// `units_per_step` units as a budget holds (one at least), counting each range's units after it
// ran. Stops early, false, when a chunk returns false.
template <class Chunk>
bool poll_chunks(PollMeter& meter, std::uint64_t n, std::uint64_t units_per_step, Chunk&& chunk) {
  const std::uint64_t steps = std::max<std::uint64_t>(1, kPollBudget / std::max<std::uint64_t>(1, units_per_step));
  for (std::uint64_t begin = 0; begin < n;) {
    const std::uint64_t end = begin + std::min(steps, n - begin);
    if (!chunk(begin, end)) return false;
    poll_spend(meter, (end - begin) * units_per_step);
    begin = end;
  }
  return true;
}

}  // namespace lanewright
