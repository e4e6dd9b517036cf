/*
 * Cuts the sphere buffer into raw column pointers, the sphere view adding the radius to the point
 * view. The pointers borrow the store's buffer, so a push that regrows it leaves them dangling.
 */
#include "soa/sphere_columns.h"

#include <span>

#include "varying/columns.h"

namespace vrell {

namespace {

const float* column(const SphereSoa& spheres, std::uint64_t c) {
  return lanewright::column_slice(std::span<const float>(spheres.buffer), spheres.stride, spheres.count, c).data();
}

}  // namespace

PointColumns point_columns(const SphereSoa& spheres) {
  const float* x = column(spheres, 0);
  const float* y = column(spheres, 1);
  const float* z = column(spheres, 2);
  return PointColumns{x, y, z, std::size_t(spheres.count)};
}

SphereColumns sphere_columns(const SphereSoa& spheres) {
  const PointColumns p = point_columns(spheres);
  return SphereColumns{p.x, p.y, p.z, column(spheres, 3), p.n};
}

}  // namespace vrell
