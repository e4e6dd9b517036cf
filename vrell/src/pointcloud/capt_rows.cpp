// The scalar instance of capt_rows (baseline code).
#include "pointcloud/capt_rows.h"

#include <bit>

namespace vrell {

std::size_t capt_rows_scalar(float* x_out, float* y_out, float* z_out, const float* x, const float* y, const float* z,
                             const std::uint64_t* bits, std::size_t words) {
  std::size_t n = 0;
  for (std::size_t w = 0; w < words; ++w)
    for (std::uint64_t left = bits[w]; left != 0; left &= left - 1) {
      const std::size_t e = 64 * w + std::size_t(std::countr_zero(left));
      x_out[n] = x[e], y_out[n] = y[e], z_out[n] = z[e];
      ++n;
    }
  return n;
}

}  // namespace vrell
