// The sphere column store: four f32 columns x, y, z, r in one zero-filled buffer; column c of
// row i is buffer[c * stride + i], rows count .. stride - 1 are zero. Readers take each column
// as its first `count` values and never read further.
#pragma once

#include <cstdint>
#include <vector>

#include "shapes/records.h"

namespace vrell {

struct SphereSoa {
  std::vector<float> buffer;  // 4 * stride values
  std::uint64_t stride = 0;
  std::uint64_t count = 0;
};

// The stride a full store grows to for one more row: max(stride + 32, 2 * stride) rounded up to a
// multiple of 32, so that n pushes copy O(n) values in all.
std::uint64_t sphere_soa_grown_stride(std::uint64_t stride);

// The store with `stride` rows per column (no fewer than its count): its rows kept, the rest zero,
// in one new buffer. A failed allocation leaves the store as it was.
void sphere_soa_regrow(SphereSoa& store, std::uint64_t stride);

// Appends one row; a full store first grows to sphere_soa_grown_stride.
void sphere_soa_push(SphereSoa& store, const Sphere& sphere);

// The stride an append of `count` more rows leaves a with: its own while it has room for them,
// else (a.count + count) rounded up to a multiple of 32.
std::uint64_t sphere_soa_append_stride(const SphereSoa& a, std::uint64_t count);

// Appends every row of b to a, which first grows to sphere_soa_append_stride, then empties b
// (which keeps its buffer and stride). An empty b changes nothing.
void sphere_soa_append(SphereSoa& a, SphereSoa& b);

}  // namespace vrell
