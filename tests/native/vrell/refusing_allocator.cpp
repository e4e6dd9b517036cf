/*
 * Replaces the global operator new and operator delete, so that each allocation made through new
 * on a thread raises that thread's count, and the one whose number was chosen throws
 * std::bad_alloc. The throwing forms go through two helpers, one on malloc and one on
 * aligned_alloc, and each delete form ends in std::free, which accepts memory from both. The
 * functions in vrell_test restart the count, run a callback and read the result from the same
 * thread-local values, so allocations the callback makes on other threads are neither counted nor
 * refused.
 */
#include "refusing_allocator.h"

#include <cstdlib>
#include <new>

namespace {

// The allocations since the count was last started on this thread, and the one of them to refuse
// (counted from 1; 0 refuses none).
thread_local std::uint64_t allocations = 0;
thread_local std::uint64_t refused_allocation = 0;

// The count moves before the comparison, so the first allocation is number 1.
bool refuse_this_one() { return ++allocations == refused_allocation; }

void* allocate(std::size_t n) {
  if (refuse_this_one()) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}

void* allocate_aligned(std::size_t n, std::align_val_t alignment) {
  if (refuse_this_one()) throw std::bad_alloc();
  const std::size_t a = static_cast<std::size_t>(alignment);
  // aligned_alloc is given a multiple of the alignment: n = 20 with a = 16 asks for 32 bytes, and
  // n = 0, which rounds to 0, asks for one whole a.
  if (void* p = std::aligned_alloc(a, (n + a - 1) / a * a + (n == 0 ? a : 0))) return p;
  throw std::bad_alloc();
}

}  // namespace

// The nothrow forms are the library's, which call these.
void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate_aligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate_aligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace vrell_test {

std::uint64_t allocations_of(const std::function<void()>& call) {
  allocations = 0;
  call();
  return allocations;
}

bool refused_at(std::uint64_t n, const std::function<void()>& call) {
  RefusingNth refusing(n);
  try {
    call();
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
}

RefusingNth::RefusingNth(std::uint64_t n) {
  allocations = 0;
  refused_allocation = n;
}
RefusingNth::~RefusingNth() { refused_allocation = 0; }

}  // namespace vrell_test
