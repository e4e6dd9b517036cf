#include "pointcloud/aligned_floats.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace vrell {

namespace {

// The heap's aligned allocation wants at least the alignment of a pointer pair.
constexpr std::size_t kMinimumAlignment = 16;

float* allocate(std::size_t n, std::size_t alignment) {
  if (n == 0) return nullptr;
  if (n > std::numeric_limits<std::size_t>::max() / sizeof(float)) throw std::bad_alloc();
  void* p = ::operator new(n * sizeof(float), std::align_val_t(std::max(alignment, kMinimumAlignment)));
  return static_cast<float*>(p);
}

}  // namespace

AlignedFloats::AlignedFloats(std::size_t n, std::size_t alignment, Unset)
    : data_(allocate(n, alignment)), size_(n), alignment_(alignment) {}

AlignedFloats::AlignedFloats(std::size_t n, std::size_t alignment) : AlignedFloats(n, alignment, Unset{}) {
  if (n != 0) std::memset(data_, 0, n * sizeof(float));
}

AlignedFloats AlignedFloats::uninitialized(std::size_t n, std::size_t alignment) {
  return AlignedFloats(n, alignment, Unset{});
}

AlignedFloats::AlignedFloats(const AlignedFloats& other)
    : data_(allocate(other.size_, other.alignment_)), size_(other.size_), alignment_(other.alignment_) {
  if (size_ != 0) std::memcpy(data_, other.data_, size_ * sizeof(float));
}

AlignedFloats::AlignedFloats(AlignedFloats&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      alignment_(other.alignment_) {}

AlignedFloats& AlignedFloats::operator=(const AlignedFloats& other) {
  if (this != &other) *this = AlignedFloats(other);
  return *this;
}

AlignedFloats& AlignedFloats::operator=(AlignedFloats&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    alignment_ = other.alignment_;
  }
  return *this;
}

AlignedFloats::~AlignedFloats() { release(); }

void AlignedFloats::release() noexcept {
  if (data_ != nullptr) ::operator delete(data_, std::align_val_t(std::max(alignment_, kMinimumAlignment)));
  data_ = nullptr;
  size_ = 0;
}

}  // namespace vrell
