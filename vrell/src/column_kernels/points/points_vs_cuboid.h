// Whether any point of a point set lies within a radius of one oriented box (centre c, axes a_k
// used as stored, half extents h_k), given the squared radius R2. For point p, in f32 and in
// this order:
//   d = p - c; for k = 0, 1, 2: e_k = |(a_k.x * d.x + a_k.y * d.y) + a_k.z * d.z| - h_k, kept when
//   0 <= e_k, else 0 (a NaN e_k gives 0); hit when (e_0^2 + e_1^2) + e_2^2 <= R2 (ordered).
// Every instance gives the same answer. The family has no dispatcher: its caller runs the level
// switch itself.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

using PointsVsCuboid = bool (*)(const float* x, const float* y, const float* z, std::size_t n, const Vec3f& center,
                                const Vec3f (&axes)[3], const Vec3f& half_extents, float radius_sq);

#define VRELL_POINTS_VS_CUBOID(name)                                                                             \
  bool name(const float* x, const float* y, const float* z, std::size_t n, const Vec3f& center, const Vec3f(&axes)[3], \
            const Vec3f& half_extents, float radius_sq);
VRELL_POINTS_VS_CUBOID(points_vs_cuboid_scalar)
VRELL_POINTS_VS_CUBOID(points_vs_cuboid_sse41)
VRELL_POINTS_VS_CUBOID(points_vs_cuboid_avx)
VRELL_POINTS_VS_CUBOID(points_vs_cuboid_avx2)
VRELL_POINTS_VS_CUBOID(points_vs_cuboid_avx512)
#undef VRELL_POINTS_VS_CUBOID
inline constexpr lanewright::KernelInstances<PointsVsCuboid> points_vs_cuboid_instances = {
    points_vs_cuboid_scalar, points_vs_cuboid_sse41, points_vs_cuboid_avx, points_vs_cuboid_avx2,
    points_vs_cuboid_avx512};

}  // namespace vrell
