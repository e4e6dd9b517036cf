// The scalar instance of points_vs_polygon (baseline code).
#include "column_kernels/points/points_vs_polygon.h"

namespace vrell {

namespace {

// The squared in-plane distance from (u, v) to the polygon's boundary when (u, v) lies outside
// some edge (by more than the 1e-6 slack) or the polygon is flat, else 0.
float outside_dist_sq(const ConvexPolygonRef& poly, float u, float v) {
  const std::size_t m = poly.n_2d;
  bool inside = !poly.flat;
  float w = 3.4028235e38f;
  for (std::size_t k = 0; k < m; ++k) {
    const Vec2f a = poly.vertices_2d[k];
    const Vec2f b = poly.vertices_2d[k + 1 == m ? 0 : k + 1];
    const Vec2f en = poly.edge_normals_2d[k];
    const float s = (en.x * u + en.y * v) - (poly.edge_offsets_2d[k] + 1e-6f);
    if (!(s <= 0.0f)) inside = false;
    const float ex = b.x - a.x;
    const float ey = b.y - a.y;
    const float len_sq = ex * ex + ey * ey;
    const float inv = len_sq > 1.1920929e-7f ? 1.0f / len_sq : 0.0f;
    float t = ((u - a.x) * ex + (v - a.y) * ey) * inv;
    t = 0.0f <= t ? t : 0.0f;
    if (1.0f < t) t = 1.0f;
    const float du = u - (ex * t + a.x);
    const float dv = v - (ey * t + a.y);
    const float dist_sq = du * du + dv * dv;
    if (w != w || dist_sq < w) w = dist_sq;  // a NaN dist_sq compares false and leaves w
  }
  return inside ? 0.0f : w;
}

}  // namespace

bool points_vs_polygon_scalar(const float* x, const float* y, const float* z, std::size_t n,
                              const ConvexPolygonRef& polygon, float radius_sq) {
  const Vec3f c = polygon.center, nn = polygon.normal, ua = polygon.u_axis, va = polygon.v_axis;
  for (std::size_t i = 0; i < n; ++i) {
    const float dx = x[i] - c.x;
    const float dy = y[i] - c.y;
    const float dz = z[i] - c.z;
    const float h = (dx * nn.x + dy * nn.y) + dz * nn.z;
    const float h2 = h * h;
    if (!(radius_sq >= h2)) continue;
    const float e2 = outside_dist_sq(polygon, (dx * ua.x + dy * ua.y) + dz * ua.z, (dx * va.x + dy * va.y) + dz * va.z);
    if (radius_sq >= h2 + e2) return true;
  }
  return false;
}

}  // namespace vrell
