#include "pointcloud/aligned_floats.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace vrell {

namespace {

// The heap's aligned allocation wants at least the alignment of a pointer pair.
constexpr std::size_t kMinimumAlignment = 16;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Columns of megabytes are written once, row after row, by the tree build, and read at random by
// queries: on huge pages that takes one fault and one TLB entry where small pages take five
// hundred. Such a column starts on a huge page's boundary and asks the kernel for huge pages;
// that is a hint only, and nothing depends on whether it is taken.
std::size_t heap_alignment(std::size_t n, std::size_t alignment) {
  const std::size_t wanted = std::max(alignment, kMinimumAlignment);
  return n * sizeof(float) >= kHugePage ? std::max(wanted, kHugePage) : wanted;
}

float* allocate(std::size_t n, std::size_t alignment) {
  if (n == 0) return nullptr;
  if (n > std::numeric_limits<std::size_t>::max() / sizeof(float)) throw std::bad_alloc();
  const std::size_t bytes = n * sizeof(float);
  void* p = ::operator new(bytes, std::align_val_t(heap_alignment(n, alignment)));
#ifdef MADV_HUGEPAGE
  if (bytes >= kHugePage) madvise(p, bytes & ~(kHugePage - 1), MADV_HUGEPAGE);
#endif
  return static_cast<float*>(p);
}

}  // namespace

// The heap's aligned allocation takes a size rounded up to a multiple of the alignment, and
// finds an aligned start in a block longer by the alignment.
std::size_t aligned_floats_bytes(std::size_t n, std::size_t alignment) {
  if (n == 0) return 0;
  const std::size_t a = heap_alignment(n, alignment);
  return (n * sizeof(float) + a - 1) / a * a + a;
}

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
  if (data_ != nullptr) ::operator delete(data_, std::align_val_t(heap_alignment(size_, alignment_)));
  data_ = nullptr;
  size_ = 0;
}

}  // namespace vrell
