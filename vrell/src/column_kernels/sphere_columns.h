// The columns of a sphere store cut to its count, with the range check every kernel dispatcher
// makes: every column read, c * stride to c * stride + count, lies inside the buffer, which the
// last one's check (its start and end computed with overflow checks) decides for all. A failed
// check (a corrupted store) is an internal fault ("index out of range").
#pragma once

#include <cstddef>

#include "column_kernels/spheres/sphere_soa.h"

namespace vrell {

struct SphereColumns {
  const float* x;
  const float* y;
  const float* z;
  const float* r;
  std::size_t n;  // rows in every column
};

SphereColumns sphere_columns(const SphereSoa& spheres);

// The x, y and z columns alone, as the point kernels read a point cloud's store: the r column
// is neither read nor checked.
struct PointColumns {
  const float* x;
  const float* y;
  const float* z;
  std::size_t n;
};

PointColumns point_columns(const SphereSoa& spheres);

}  // namespace vrell
