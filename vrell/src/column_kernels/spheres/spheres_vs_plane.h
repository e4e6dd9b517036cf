// Whether any sphere of a sphere set reaches the half-space dot(normal, p) <= d, the normal used
// as stored. Sphere (x, y, z, r) touches when, in f32 and in this order,
//   ((x * normal.x + y * normal.y) + z * normal.z) - d <= r
// (ordered: a NaN does not touch), the comparison of the sphere's own test of a plane, so that the
// pair answers alike on every path. Every instance gives the same answer. The family has no
// dispatcher: its caller runs the level switch itself.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

using SpheresVsPlane = bool (*)(const float* x, const float* y, const float* z, const float* r, std::size_t n,
                                const Vec3f& normal, float d);

#define VRELL_SPHERES_VS_PLANE(name)                                                                           \
  bool name(const float* x, const float* y, const float* z, const float* r, std::size_t n, const Vec3f& normal, \
            float d);
VRELL_SPHERES_VS_PLANE(spheres_vs_plane_scalar)
VRELL_SPHERES_VS_PLANE(spheres_vs_plane_sse41)
VRELL_SPHERES_VS_PLANE(spheres_vs_plane_avx)
VRELL_SPHERES_VS_PLANE(spheres_vs_plane_avx2)
VRELL_SPHERES_VS_PLANE(spheres_vs_plane_avx512)
#undef VRELL_SPHERES_VS_PLANE
inline constexpr lanewright::KernelInstances<SpheresVsPlane> spheres_vs_plane_instances = {
    spheres_vs_plane_scalar, spheres_vs_plane_sse41, spheres_vs_plane_avx, spheres_vs_plane_avx2,
    spheres_vs_plane_avx512};

}  // namespace vrell
