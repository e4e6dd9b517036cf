/*
 * Scatters cuboid records into columns and gathers them back, one row at a time or all together;
 * cuboid_row_of and cuboid_of_row fix the column order for both directions.
 */
#include "member_sets/cuboid_soa.h"

#include "member_sets/doubling.h"
#include "column_kernels/column_buffer.h"

namespace vrell {

void cuboid_soa_push(CuboidSoa& store, const Cuboid& b) {
  float row[kCuboidColumns];
  cuboid_row_of(b, row);
  // May regrow the buffer and change the stride, so the element indices below are formed only
  // afterwards.
  const std::uint64_t i = doubling_store_reserve(store.buffer, kCuboidColumns, store.stride, store.count);
  for (std::uint64_t c = 0; c < kCuboidColumns; ++c) store.buffer[c * store.stride + i] = row[c];
  store.count = i + 1;
}

Cuboid cuboid_soa_get(const CuboidSoa& store, std::uint64_t i) {
  float v[kCuboidColumns];
  for (std::uint64_t c = 0; c < kCuboidColumns; ++c)
    v[c] = store.buffer[column_element(store.buffer, store.stride, c, i)];
  return cuboid_of_row(v);
}

std::vector<Cuboid> cuboid_soa_records(const CuboidSoa& store) {
  // This single check covers the unchecked pointer reads below; with stride 8, column 12 of row 3
  // is read at 99.
  check_column_buffer(store.buffer, kCuboidColumns, store.stride, store.count);
  std::vector<Cuboid> out;
  out.reserve(store.count);
  const float* const base = store.buffer.data();
  for (std::uint64_t i = 0; i < store.count; ++i) {
    float v[kCuboidColumns];
    for (std::uint64_t c = 0; c < kCuboidColumns; ++c) v[c] = base[c * store.stride + i];
    out.push_back(cuboid_of_row(v));
  }
  return out;
}

}  // namespace vrell
