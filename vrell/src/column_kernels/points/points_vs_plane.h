// Whether any point of a point set reaches the half-space dot(normal, p) <= threshold, the
// threshold being the plane's d plus the point radius: (x * normal.x + y * normal.y) + z * normal.z
// <= threshold, in f32 and ordered (a NaN sum or threshold is no hit). Every instance gives the
// same answer. The family has no dispatcher: its caller runs the level switch itself.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

using PointsVsPlane = bool (*)(const float* x, const float* y, const float* z, std::size_t n, const Vec3f& normal,
                               float threshold);

#define VRELL_POINTS_VS_PLANE(name) \
  bool name(const float* x, const float* y, const float* z, std::size_t n, const Vec3f& normal, float threshold);
VRELL_POINTS_VS_PLANE(points_vs_plane_scalar)
VRELL_POINTS_VS_PLANE(points_vs_plane_sse41)
VRELL_POINTS_VS_PLANE(points_vs_plane_avx)
VRELL_POINTS_VS_PLANE(points_vs_plane_avx2)
VRELL_POINTS_VS_PLANE(points_vs_plane_avx512)
#undef VRELL_POINTS_VS_PLANE
inline constexpr lanewright::KernelInstances<PointsVsPlane> points_vs_plane_instances = {
    points_vs_plane_scalar, points_vs_plane_sse41, points_vs_plane_avx, points_vs_plane_avx2, points_vs_plane_avx512};

}  // namespace vrell
