// The cuboid column store: fifteen f32 columns center.x, .y, .z, axes[0].x .. axes[2].z,
// half_extents.x, .y, .z; column c of row i is buffer[c * stride + i]. axis_aligned is not
// stored: cuboid_soa_get re-derives it from the axes.
#pragma once

#include <cstdint>
#include <vector>

#include "shapes/records.h"

namespace vrell {

struct CuboidSoa {
  std::vector<float> buffer;  // 15 * stride values
  std::uint64_t stride = 0;
  std::uint64_t count = 0;
};

inline constexpr std::uint64_t kCuboidColumns = 15;

// Writes the fifteen stored fields at row `count`; a full store grows to 8 rows, then doubles.
void cuboid_soa_push(CuboidSoa& store, const Cuboid& cuboid);

// The record of row i (each element index checked against the buffer), axis_aligned re-derived.
Cuboid cuboid_soa_get(const CuboidSoa& store, std::uint64_t i);

// Every row's record, in row order (the buffer checked once against the stride and count),
// axis_aligned re-derived.
std::vector<Cuboid> cuboid_soa_records(const CuboidSoa& store);

}  // namespace vrell
