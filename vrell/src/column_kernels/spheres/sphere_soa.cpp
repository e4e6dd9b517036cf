/*
 * Grows and fills a sphere store while keeping its four columns evenly spaced. Push and append
 * both check the buffer, regrow it when the new rows do not fit, write the values, and raise the
 * count last. A regrow moves every column but the first, so offsets must come from the stride in
 * force afterwards.
 */
#include "column_kernels/spheres/sphere_soa.h"

#include <algorithm>

#include "column_kernels/column_buffer.h"
#include "varying/fault.h"

namespace vrell {

std::uint64_t sphere_soa_grown_stride(std::uint64_t stride) {
  // Both candidates saturate rather than wrap, since a wrapped sum would shrink the store. Stride
  // 0 gives max(0, 32) = 32, and 64 gives max(128, 96) = 128.
  const std::uint64_t doubled = stride > UINT64_MAX / 2 ? UINT64_MAX : 2 * stride;
  const std::uint64_t stepped = stride > UINT64_MAX - 32 ? UINT64_MAX : stride + 32;
  return round_up_32(std::max(doubled, stepped));
}

void sphere_soa_regrow(SphereSoa& store, std::uint64_t stride) {
  // The old stride locates the existing columns, so it is replaced only after the copy.
  store.buffer = regrow_columns(store.buffer, 4, store.stride, store.count, stride);
  store.stride = stride;
}

void sphere_soa_push(SphereSoa& store, const Sphere& sphere) {
  check_column_buffer(store.buffer, 4, store.stride, store.count);
  if (store.count == store.stride) sphere_soa_regrow(store, sphere_soa_grown_stride(store.stride));
  const std::uint64_t i = store.count, s = store.stride;
  store.buffer[i] = sphere.center.x;
  store.buffer[s + i] = sphere.center.y;
  store.buffer[2 * s + i] = sphere.center.z;
  store.buffer[3 * s + i] = sphere.radius;
  store.count = i + 1;
}

std::uint64_t sphere_soa_append_stride(const SphereSoa& a, std::uint64_t count) {
  std::uint64_t n = 0;
  if (__builtin_add_overflow(a.count, count, &n)) lanewright::internal_fault("column store too large");
  return n <= a.stride ? a.stride : round_up_32(n);
}

void sphere_soa_append(SphereSoa& a, SphereSoa& b) {
  if (b.count == 0) return;
  check_column_buffer(a.buffer, 4, a.stride, a.count);
  check_column_buffer(b.buffer, 4, b.stride, b.count);
  const std::uint64_t stride = sphere_soa_append_stride(a, b.count);
  if (stride != a.stride) sphere_soa_regrow(a, stride);
  // The two strides may differ, so each column is copied separately, landing just after a's
  // existing rows.
  for (std::uint64_t c = 0; c < 4; ++c)
    std::copy_n(b.buffer.begin() + c * b.stride, b.count, a.buffer.begin() + c * stride + a.count);
  a.count += b.count;
  b.count = 0;
}

}  // namespace vrell
