/*
 * Gives kernels one raw pointer per column and a row count, without copying. The pointers lead
 * into the store's own buffer, so a push that regrows it leaves them dangling.
 */
#include "shape_soa/store_columns.h"

#include <span>

#include "varying/columns.h"
#include "varying/fault.h"

namespace vrell {

namespace {

template <std::size_t N>
void cut_columns(const std::vector<float>& buffer, std::uint64_t stride, std::uint64_t count, std::size_t used,
                 const float* (&out)[N]) {
  const std::span<const float> whole(buffer);
  // Columns from `used` on are null, so a kernel must not read them.
  for (std::size_t c = 0; c < N; ++c)
    out[c] = c < used ? lanewright::column_slice(whole, stride, count, c).data() : nullptr;
}

}  // namespace

CuboidColumns cuboid_columns(const CuboidSoa& store) {
  CuboidColumns out{};
  cut_columns(store.buffer, store.stride, store.count, kCuboidColumns, out.c);
  out.n = std::size_t(store.count);
  return out;
}

CapsuleColumns capsule_columns(const CapsuleSoa& store, std::size_t used) {
  // The loop in cut_columns ends at the array's size and would not notice a larger `used`.
  if (used > kCapsuleColumns) lanewright::internal_fault("index out of range");
  CapsuleColumns out{};
  cut_columns(store.buffer, store.stride, store.count, used, out.c);
  out.n = std::size_t(store.count);
  return out;
}

}  // namespace vrell
