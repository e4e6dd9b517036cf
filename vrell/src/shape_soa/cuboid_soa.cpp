/*
 * Spreads a cuboid over the columns of one shared buffer and gathers it back, with one order of
 * fields for both directions.
 */
#include "shape_soa/cuboid_soa.h"

#include "shape_soa/doubling.h"
#include "shapes/derive.h"
#include "soa/column_buffer.h"

namespace vrell {

void cuboid_soa_push(CuboidSoa& store, const Cuboid& b) {
  const float row[kCuboidColumns] = {b.center.x,       b.center.y,       b.center.z,
                                     b.axes[0].x,      b.axes[0].y,      b.axes[0].z,
                                     b.axes[1].x,      b.axes[1].y,      b.axes[1].z,
                                     b.axes[2].x,      b.axes[2].y,      b.axes[2].z,
                                     b.half_extents.x, b.half_extents.y, b.half_extents.z};
  // This may replace the buffer and change the stride, so it comes before any index is formed. A
  // ninth push onto a stride of 8 gives stride 16, and its column 2 lands at 2 * 16 + 8 = 40.
  const std::uint64_t i = doubling_store_reserve(store.buffer, kCuboidColumns, store.stride, store.count);
  for (std::uint64_t c = 0; c < kCuboidColumns; ++c) store.buffer[c * store.stride + i] = row[c];
  // Raised last, so a reservation that throws leaves the row count as it was.
  store.count = i + 1;
}

namespace {

Cuboid cuboid_of_row(const float (&v)[kCuboidColumns]) {
  // Takes the values in the order cuboid_soa_push lays them down; the false only fills the flag
  // until the axes are in place to derive it.
  Cuboid b{{v[0], v[1], v[2]},
           {{v[3], v[4], v[5]}, {v[6], v[7], v[8]}, {v[9], v[10], v[11]}},
           {v[12], v[13], v[14]},
           false};
  b.axis_aligned = derive_axis_aligned(b.axes);
  return b;
}

}  // namespace

Cuboid cuboid_soa_get(const CuboidSoa& store, std::uint64_t i) {
  float v[kCuboidColumns];
  for (std::uint64_t c = 0; c < kCuboidColumns; ++c)
    v[c] = store.buffer[column_element(store.buffer, store.stride, c, i)];
  return cuboid_of_row(v);
}

std::vector<Cuboid> cuboid_soa_records(const CuboidSoa& store) {
  // One check of the whole layout stands in for the per-element checks of cuboid_soa_get, so the
  // loop can index the raw pointer.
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
