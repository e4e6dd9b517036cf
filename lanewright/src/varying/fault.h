// Internal faults: states that a correct caller never produces (a corrupted column store, an
// unreadable clock). They end the call with an InternalFault exception, which the binding
// layer turns into the module's panic.
#pragma once

#include <stdexcept>

namespace lanewright {

struct InternalFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void internal_fault(const char* message);

}  // namespace lanewright
