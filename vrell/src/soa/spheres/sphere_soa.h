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

// Appends one row. A full store grows to max(stride + 32, 2 * stride) rows rounded up to a
// multiple of 32, so n pushes copy O(n) values in all.
void sphere_soa_push(SphereSoa& store, const Sphere& sphere);

// Appends every row of b to a in one new buffer of (a.count + b.count) rounded up to a multiple
// of 32 rows, then empties b (which keeps its buffer and stride). An empty b changes nothing.
void sphere_soa_append(SphereSoa& a, SphereSoa& b);

}  // namespace vrell
