// An owned f32 buffer whose start is aligned to a power of two of bytes, for the search tree's
// point columns. All-zero bytes are a valid empty buffer; copies are deep and keep the
// alignment; an empty buffer allocates nothing.
#pragma once

#include <cstddef>

namespace vrell {

class AlignedFloats {
 public:
  AlignedFloats() = default;
  // n zero floats aligned to `alignment` bytes (a power of two); allocation failure throws
  // std::bad_alloc.
  AlignedFloats(std::size_t n, std::size_t alignment);
  // n floats left unset (for a writer that sets every one of them).
  static AlignedFloats uninitialized(std::size_t n, std::size_t alignment);
  AlignedFloats(const AlignedFloats& other);
  AlignedFloats(AlignedFloats&& other) noexcept;
  AlignedFloats& operator=(const AlignedFloats& other);
  AlignedFloats& operator=(AlignedFloats&& other) noexcept;
  ~AlignedFloats();

  float* data() { return data_; }
  const float* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t alignment() const { return alignment_; }

 private:
  struct Unset {};
  AlignedFloats(std::size_t n, std::size_t alignment, Unset);
  void release() noexcept;

  float* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t alignment_ = 0;
};

// The bytes a buffer of n floats aligned to `alignment` takes from the heap, the room its
// alignment may leave unused included.
std::size_t aligned_floats_bytes(std::size_t n, std::size_t alignment);

}  // namespace vrell
