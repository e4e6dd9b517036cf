// The sphere column store: four f32 columns x, y, z, r in one zero-filled buffer; column c of
// row i is buffer[c * stride + i], rows count .. stride - 1 are zero. Readers take each column
// as its first `count` values and never read further.
#pragma once

#include <cstdint>
#include <vector>

namespace vrell {

struct SphereSoa {
  std::vector<float> buffer;  // 4 * stride values
  std::uint64_t stride = 0;
  std::uint64_t count = 0;
};

}  // namespace vrell
