// The cuboid column store: fifteen f32 columns center.x, .y, .z, axes[0].x .. axes[2].z,
// half_extents.x, .y, .z; column c of row i is buffer[c * stride + i]. axis_aligned is not
// stored: cuboid_soa_get re-derives it from the axes.
#pragma once

#include <cstdint>
#include <vector>

#include "shapes/derive.h"
#include "shapes/records.h"

namespace vrell {

struct CuboidSoa {
  std::vector<float> buffer;  // 15 * stride values
  std::uint64_t stride = 0;
  std::uint64_t count = 0;
};

inline constexpr std::uint64_t kCuboidColumns = 15;

// The stored fields of a record in column order, and the record of a row, axis_aligned
// re-derived.
inline void cuboid_row_of(const Cuboid& b, float (&row)[kCuboidColumns]) {
  const float v[kCuboidColumns] = {b.center.x,  b.center.y,  b.center.z,  b.axes[0].x,      b.axes[0].y,
                                   b.axes[0].z, b.axes[1].x, b.axes[1].y, b.axes[1].z,      b.axes[2].x,
                                   b.axes[2].y, b.axes[2].z, b.half_extents.x, b.half_extents.y, b.half_extents.z};
  for (std::uint64_t k = 0; k < kCuboidColumns; ++k) row[k] = v[k];
}
inline Cuboid cuboid_of_row(const float (&v)[kCuboidColumns]) {
  Cuboid b{{v[0], v[1], v[2]},
           {{v[3], v[4], v[5]}, {v[6], v[7], v[8]}, {v[9], v[10], v[11]}},
           {v[12], v[13], v[14]},
           false};
  b.axis_aligned = derive_axis_aligned(b.axes);
  return b;
}

// Writes the fifteen stored fields at row `count`; a full store grows to 8 rows, then doubles.
void cuboid_soa_push(CuboidSoa& store, const Cuboid& cuboid);

// The record of row i (each element index checked against the buffer), axis_aligned re-derived.
Cuboid cuboid_soa_get(const CuboidSoa& store, std::uint64_t i);

// Every row's record, in row order (the buffer checked once against the stride and count),
// axis_aligned re-derived.
std::vector<Cuboid> cuboid_soa_records(const CuboidSoa& store);

}  // namespace vrell
