// An operator new for test binaries that refuses one chosen allocation of a call: each binary that
// links refusing_allocator.cpp has every allocation of the program counted, on each thread apart.
#pragma once

#include <cstdint>
#include <functional>

namespace vrell_test {

// How many allocations the call makes.
std::uint64_t allocations_of(const std::function<void()>& call);

// The call with its nth allocation refused (counted from 1): whether it threw std::bad_alloc (a
// step that does without what it was refused completes instead).
bool refused_at(std::uint64_t n, const std::function<void()>& call);

// While it lives, the nth allocation on this thread from its making is refused.
class RefusingNth {
public:
  explicit RefusingNth(std::uint64_t n);
  ~RefusingNth();
  RefusingNth(const RefusingNth&) = delete;
  RefusingNth& operator=(const RefusingNth&) = delete;
};

}  // namespace vrell_test
