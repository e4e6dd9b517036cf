/*
 * Grows and merges column stores by copying into a new buffer, because a wider stride moves the
 * start of every column after the first. Both calls check a store's shape before they index its
 * buffer.
 */
#include "soa/spheres/sphere_soa.h"

#include <algorithm>
#include <utility>

#include "soa/column_buffer.h"
#include "varying/fault.h"

namespace vrell {

void sphere_soa_push(SphereSoa& store, const Sphere& sphere) {
  check_column_buffer(store.buffer, 4, store.stride, store.count);
  if (store.count == store.stride) {
    const std::uint64_t doubled = store.stride > UINT64_MAX / 2 ? UINT64_MAX : 2 * store.stride;
    const std::uint64_t stepped = store.stride > UINT64_MAX - 32 ? UINT64_MAX : store.stride + 32;
    // From an empty store the strides run 32, 64, 128; the saturated terms above keep a huge
    // stride from wrapping to a small one.
    const std::uint64_t new_stride = round_up_32(std::max(doubled, stepped));
    store.buffer = regrow_columns(store.buffer, 4, store.stride, store.count, new_stride);
    store.stride = new_stride;
  }
  const std::uint64_t i = store.count, s = store.stride;
  store.buffer[i] = sphere.center.x;
  store.buffer[s + i] = sphere.center.y;
  store.buffer[2 * s + i] = sphere.center.z;
  store.buffer[3 * s + i] = sphere.radius;
  store.count = i + 1;
}

void sphere_soa_append(SphereSoa& a, SphereSoa& b) {
  if (b.count == 0) return;
  check_column_buffer(a.buffer, 4, a.stride, a.count);
  check_column_buffer(b.buffer, 4, b.stride, b.count);
  std::uint64_t n = 0;
  if (__builtin_add_overflow(a.count, b.count, &n)) lanewright::internal_fault("column store too large");
  const std::uint64_t new_stride = round_up_32(n);
  std::vector<float> merged = regrow_columns(a.buffer, 4, a.stride, a.count, new_stride);
  // Row 0 of b lands in row a.count: with a.count = 2 and a new stride of 32, its radius goes to 3
  // * 32 + 2 = 98.
  for (std::uint64_t c = 0; c < 4; ++c)
    std::copy_n(b.buffer.begin() + c * b.stride, b.count, merged.begin() + c * new_stride + a.count);
  a.buffer = std::move(merged);
  a.stride = new_stride;
  a.count = n;
  b.count = 0;
}

}  // namespace vrell
