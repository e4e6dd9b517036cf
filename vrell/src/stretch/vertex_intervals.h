// The [min, max] projections of a vertex list on a few axes, for the hulls of the sweeps.
#pragma once

#include <cstddef>
#include <span>

#include "geom/vec3f.h"

namespace vrell {

struct Interval1 {
  float lo, hi;
};

// out[i] = the least and largest dot(v, axes[i]) over the vertices, NaN projections skipped;
// (+inf, -inf) when there are none. Each projection is (x a.x + y a.y) + z a.z; the first of
// equal extremes is kept.
void vertex_intervals(std::span<const Vec3f> vertices, std::span<const Vec3f> axes, std::span<Interval1> out);

}  // namespace vrell
