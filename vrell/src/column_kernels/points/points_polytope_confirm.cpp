/*
 * Scans points in index order and stops at the first one that the polytope accepts. The largest
 * plane excess settles most of the work cheaply: a point with none above zero is accepted, and one
 * beyond the point radius is passed over. Only points in the band between go to the GJK test
 * against the vertex hull, which removes the false hits that plane distances give near edges and
 * corners.
 */
#include "column_kernels/points/points_polytope_confirm.h"

#include <limits>

#include "geom/minmax.h"
#include "gjk/gjk.h"

namespace vrell {

namespace {

float excess(const Plane& p, float x, float y, float z) {
  return ((p.normal.x * x + p.normal.y * y) + p.normal.z * z) - p.d;
}

// The largest excess over the planes; the running maxima start at -inf and never become NaN.
float largest_excess(const Plane* planes, std::size_t count, float x, float y, float z) {
  constexpr float start = -std::numeric_limits<float>::infinity();
  float low[4] = {start, start, start, start}, high[4] = {start, start, start, start};
  std::size_t k = 0;
  // k never passes count, so the unsigned difference cannot wrap. With 19 planes this loop takes
  // 16 and the last loop takes 3.
  for (; count - k >= 8; k += 8) {
    for (std::size_t j = 0; j < 4; ++j) {
      low[j] = max_ignoring_nan(low[j], excess(planes[k + j], x, y, z));
      high[j] = max_ignoring_nan(high[j], excess(planes[k + 4 + j], x, y, z));
    }
  }
  float f = start;
  for (std::size_t j = 0; j < 4; ++j) f = max_ignoring_nan(max_ignoring_nan(f, low[j]), high[j]);
  for (; k < count; ++k) f = max_ignoring_nan(f, excess(planes[k], x, y, z));
  return f;
}

}  // namespace

bool points_polytope_confirm(const float* x, const float* y, const float* z, std::size_t n, const Plane* planes,
                             std::size_t plane_count, const Vec3f* vertices, std::size_t vertex_count,
                             float point_radius) {
  for (std::size_t i = 0; i < n; ++i) {
    const float f = largest_excess(planes, plane_count, x[i], y[i], z[i]);
    if (f <= 0.0f) return true;
    // The cheap comparisons come first to spare GJK runs, and the vertex count must be checked
    // before the call, which requires at least one vertex.
    if (f <= point_radius && vertex_count != 0 &&
        point_ball_touches_hull(Vec3f{x[i], y[i], z[i]}, point_radius, vertices, vertex_count))
      return true;
  }
  return false;
}

bool point_ball_touches_hull(const Vec3f& point, float margin, const Vec3f* vertices, std::size_t vertex_count) {
  // The whole margin sits on the point, which makes it a ball; the hull stays at its true size.
  return gjk_intersects(gjk_point(point, margin), gjk_point_set(vertices, vertex_count, 0.0f));
}

}  // namespace vrell
