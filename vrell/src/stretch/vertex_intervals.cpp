/*
 * Rescans the whole vertex list for each axis, sharing nothing between axes.
 */
#include "stretch/vertex_intervals.h"

#include <cmath>
#include <limits>

namespace vrell {

void vertex_intervals(std::span<const Vec3f> vertices, std::span<const Vec3f> axes, std::span<Interval1> out) {
  constexpr float inf = std::numeric_limits<float>::infinity();
  // Surplus entries of out keep their old values.
  for (std::size_t i = 0; i < axes.size() && i < out.size(); ++i) {
    Interval1 r{inf, -inf};
    for (const Vec3f& v : vertices) {
      const float p = dot(v, axes[i]);
      if (std::isnan(p)) continue;
      if (p < r.lo) r.lo = p;
      // Not an else: a lone projection of 3 must set both ends.
      if (p > r.hi) r.hi = p;
    }
    out[i] = r;
  }
}

}  // namespace vrell
