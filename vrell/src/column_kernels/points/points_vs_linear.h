// Whether any point of a point set, every point inflated by one radius r, touches the points
// o + e * t, t in [tmin, tmax] (a line, a ray or a segment from o to o + e). For point p, in f32
// and in this order:
//   u = (((x - o.x) * e.x + (y - o.y) * e.y) + (z - o.z) * e.z) * inv_len_sq;
//   s = min(max(u, tmin), tmax), both ignoring a NaN operand; c = e * s + o;
//   hit when ((x - c.x)^2 + (y - c.y)^2) + (z - c.z)^2 <= r * r (ordered).
// inv_len_sq is 1 / |e|^2, or 0 for a direction of squared length at most 2^-23 (rdv_of). The
// points are the x, y and z columns of a point cloud's store. Every instance gives the same
// answer.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

using PointsVsLinear = bool (*)(const float* x, const float* y, const float* z, std::size_t n, const Vec3f& origin,
                                const Vec3f& dir, float inv_len_sq, float radius, float tmin, float tmax);

#define VRELL_POINTS_VS_LINEAR(name)                                                                          \
  bool name(const float* x, const float* y, const float* z, std::size_t n, const Vec3f& origin, const Vec3f& dir, \
            float inv_len_sq, float radius, float tmin, float tmax);
VRELL_POINTS_VS_LINEAR(points_vs_linear_scalar)
VRELL_POINTS_VS_LINEAR(points_vs_linear_sse41)
VRELL_POINTS_VS_LINEAR(points_vs_linear_avx)
VRELL_POINTS_VS_LINEAR(points_vs_linear_avx2)
VRELL_POINTS_VS_LINEAR(points_vs_linear_avx512)
inline constexpr lanewright::KernelInstances<PointsVsLinear> points_vs_linear_instances = {
    points_vs_linear_scalar, points_vs_linear_sse41, points_vs_linear_avx, points_vs_linear_avx2,
    points_vs_linear_avx512};

VRELL_POINTS_VS_LINEAR(points_vs_linear_dispatch)  // the callers' columns, already cut; n = 0 answers false
#undef VRELL_POINTS_VS_LINEAR

}  // namespace vrell
