#include "member_sets/store_columns.h"

#include "varying/fault.h"

namespace vrell {

namespace {

// Column c of a store spans buffer[c * stride, c * stride + count); the ranges grow with c, so
// the range of the last column used lies inside the buffer exactly when every used one does.
// One overflow-checked test of that range stands for all of them.
template <std::size_t N>
void cut_columns(const std::vector<float>& buffer, std::uint64_t stride, std::uint64_t count, std::size_t used,
                 const float* (&out)[N]) {
  std::uint64_t last_start = 0, end = 0;
  if (used == 0 || used > N || __builtin_mul_overflow(std::uint64_t(used - 1), stride, &last_start) ||
      __builtin_add_overflow(last_start, count, &end) || end > buffer.size())
    lanewright::internal_fault("index out of range");
  for (std::size_t c = 0; c < N; ++c) out[c] = c < used ? buffer.data() + c * stride : nullptr;
}

}  // namespace

CuboidColumns cuboid_columns(const CuboidSoa& store) {
  CuboidColumns out;
  cut_columns(store.buffer, store.stride, store.count, kCuboidColumns, out.c);
  out.n = std::size_t(store.count);
  return out;
}

CapsuleColumns capsule_columns(const CapsuleSoa& store, std::size_t used) {
  CapsuleColumns out;
  cut_columns(store.buffer, store.stride, store.count, used, out.c);
  out.n = std::size_t(store.count);
  return out;
}

}  // namespace vrell
