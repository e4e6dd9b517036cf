#include "soa/sphere_columns.h"

#include <span>

#include "varying/columns.h"

namespace vrell {

SphereColumns sphere_columns(const SphereSoa& spheres) {
  const std::span<const float> buffer(spheres.buffer);
  const auto column = [&](std::uint64_t c) {
    return lanewright::column_slice(buffer, spheres.stride, spheres.count, c).data();
  };
  const float* x = column(0);
  const float* y = column(1);
  const float* z = column(2);
  const float* r = column(3);
  return SphereColumns{x, y, z, r, std::size_t(spheres.count)};
}

}  // namespace vrell
