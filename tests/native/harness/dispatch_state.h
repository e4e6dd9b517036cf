// Saves the two process-wide dispatch bytes and puts them back, so a test may set them.
#pragma once

#include "varying/isa.h"

namespace lanewright_test {

class DispatchState {
 public:
  DispatchState()
      : level_(lanewright::cached_isa_level.load()), count_(lanewright::accumulator_count.load()) {}
  ~DispatchState() {
    lanewright::cached_isa_level.store(level_);
    lanewright::accumulator_count.store(count_);
  }
  void set(lanewright::IsaLevel level, std::uint8_t count) {
    lanewright::cached_isa_level.store(level);
    lanewright::accumulator_count.store(count);
  }

 private:
  lanewright::IsaLevel level_;
  std::uint8_t count_;
};

}  // namespace lanewright_test
