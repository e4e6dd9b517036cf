// Whether any point of a point set, every point inflated by one radius (squared: r2), touches a
// filled convex polygon. For point p, in f32 and in this order (three-term dot products summed
// (a * x + b * y) + c * z):
//   d = p - center; h = dot(d, normal); misses unless r2 >= h * h;
//   u = dot(d, u_axis), v = dot(d, v_axis), and over every edge k from corner
//   a = vertices_2d[k] to b = vertices_2d[(k + 1) mod m]:
//     inside while (n_k.x * u + n_k.y * v) - (o_k + 1e-6) <= 0 (a NaN side value is outside);
//     e = b - a, len_sq = e.x^2 + e.y^2, inv = 1 / len_sq when len_sq > 2^-23 else 0;
//     t = ((u - a.x) * e.x + (v - a.y) * e.y) * inv clamped to [0, 1] (NaN gives 0);
//     dist_sq = (u - (e.x * t + a.x))^2 + (v - (e.y * t + a.y))^2;
//     w = min(w, dist_sq) from w = 3.4028235e38, ignoring a NaN dist_sq;
//   e2 = 0 when inside every edge and the polygon is not flat (polygon_ref), else w; touches
//   when r2 >= h * h + e2. A polygon of no corners is flat with w = 3.4028235e38: it touches
//   no point.
// The view holds one edge normal and offset per corner (polygon_ref refuses a record with
// fewer). Every instance gives the same answer. The family has no dispatcher: its caller runs
// the level switch itself.
#pragma once

#include <cstddef>

#include "plane/polygon_ref.h"
#include "varying/kernel_tables.h"

namespace vrell {

using PointsVsPolygon = bool (*)(const float* x, const float* y, const float* z, std::size_t n,
                                 const ConvexPolygonRef& polygon, float radius_sq);

#define VRELL_POINTS_VS_POLYGON(name)                                                                     \
  bool name(const float* x, const float* y, const float* z, std::size_t n, const ConvexPolygonRef& polygon, \
            float radius_sq);
VRELL_POINTS_VS_POLYGON(points_vs_polygon_scalar)
VRELL_POINTS_VS_POLYGON(points_vs_polygon_sse41)
VRELL_POINTS_VS_POLYGON(points_vs_polygon_avx)
VRELL_POINTS_VS_POLYGON(points_vs_polygon_avx2)
VRELL_POINTS_VS_POLYGON(points_vs_polygon_avx512)
#undef VRELL_POINTS_VS_POLYGON
inline constexpr lanewright::KernelInstances<PointsVsPolygon> points_vs_polygon_instances = {
    points_vs_polygon_scalar, points_vs_polygon_sse41, points_vs_polygon_avx, points_vs_polygon_avx2,
    points_vs_polygon_avx512};

}  // namespace vrell
