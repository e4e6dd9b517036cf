#include "guarded_buffers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

namespace {

// The size of the next allocation to map with a guard page, 0 when none is wanted.
thread_local std::size_t armed_bytes = 0;

struct Mapping {
  void* user;
  char* base;
  std::size_t length;
};

constexpr std::size_t kMaxMappings = 256;
Mapping mappings[kMaxMappings];
std::size_t live_mappings = 0;
std::mutex mappings_lock;

void* map_guarded(std::size_t bytes) {
  const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
  const std::size_t data_pages = (bytes + page - 1) / page;
  const std::size_t length = (data_pages + 1) * page;
  void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  char* base = static_cast<char*>(p);
  if (mprotect(base + data_pages * page, page, PROT_NONE) != 0) std::abort();
  void* user = base + data_pages * page - bytes;
  std::lock_guard<std::mutex> hold(mappings_lock);
  for (Mapping& m : mappings) {
    if (m.user == nullptr) {
      m = {user, base, length};
      ++live_mappings;
      return user;
    }
  }
  std::abort();  // more guarded buffers alive than any test needs
}

bool unmap_guarded(void* user) {
  std::lock_guard<std::mutex> hold(mappings_lock);
  if (live_mappings == 0) return false;
  for (Mapping& m : mappings) {
    if (m.user == user) {
      munmap(m.base, m.length);
      m = {};
      --live_mappings;
      return true;
    }
  }
  return false;
}

}  // namespace

// Every unaligned form is replaced, so that whatever allocates with one of them frees through
// the matching replacement (the aligned forms stay as they are, in pairs of their own).
void* operator new(std::size_t bytes) {
  if (armed_bytes != 0 && bytes == armed_bytes) {
    armed_bytes = 0;
    return map_guarded(bytes);
  }
  if (void* p = std::malloc(bytes != 0 ? bytes : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t bytes) { return operator new(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return operator new(bytes);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }

void operator delete(void* p) noexcept {
  if (p != nullptr && !unmap_guarded(p)) std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }

namespace vrell_test {

std::vector<float> guarded_buffer(std::size_t n) {
  armed_bytes = n * sizeof(float);
  std::vector<float> v(n, 0.0f);
  armed_bytes = 0;
  return v;
}

}  // namespace vrell_test
