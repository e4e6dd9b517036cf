// The x, y and z columns of a point cloud's sphere store cut to its point count, each range
// checked against the buffer (x: count <= length; y: stride + count; z: 2 stride + count). A
// failed check is an internal fault ("index out of range"); a record built by pointcloud_new
// or read from a checked state never fails it. The r column is not read.
#pragma once

#include <cstddef>

#include "pointcloud/pointcloud.h"

namespace vrell {

struct PointColumns {
  const float* x;
  const float* y;
  const float* z;
  std::size_t n;
};

PointColumns point_columns(const Pointcloud& cloud);

}  // namespace vrell
