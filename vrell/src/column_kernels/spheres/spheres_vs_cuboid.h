// Whether any sphere of a sphere set touches one oriented box (centre c, axes a_k used as
// stored, half extents h_k). For sphere (x, y, z, r), in f32 and in this order:
//   d = (x - c.x, y - c.y, z - c.z); for k = 0, 1, 2: p = (a_k.x * d.x + a_k.y * d.y) + a_k.z * d.z,
//   e_k = |p| - h_k, kept when e_k >= 0, else 0 (a NaN e_k gives 0);
//   q = (e_0^2 + e_1^2) + e_2^2; touches when r * r >= q (ordered).
// A centre with a NaN coordinate therefore touches every box unless its radius is NaN. Every
// instance gives the same answer. The family has no dispatcher: its caller runs the level
// switch itself.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

using SpheresVsCuboid = bool (*)(const float* x, const float* y, const float* z, const float* r, std::size_t n,
                                 const Vec3f& center, const Vec3f (&axes)[3], const Vec3f& half_extents);

#define VRELL_SPHERES_VS_CUBOID(name)                                                                          \
  bool name(const float* x, const float* y, const float* z, const float* r, std::size_t n, const Vec3f& center, \
            const Vec3f(&axes)[3], const Vec3f& half_extents);
VRELL_SPHERES_VS_CUBOID(spheres_vs_cuboid_scalar)
VRELL_SPHERES_VS_CUBOID(spheres_vs_cuboid_sse41)
VRELL_SPHERES_VS_CUBOID(spheres_vs_cuboid_avx)
VRELL_SPHERES_VS_CUBOID(spheres_vs_cuboid_avx2)
VRELL_SPHERES_VS_CUBOID(spheres_vs_cuboid_avx512)
#undef VRELL_SPHERES_VS_CUBOID
inline constexpr lanewright::KernelInstances<SpheresVsCuboid> spheres_vs_cuboid_instances = {
    spheres_vs_cuboid_scalar, spheres_vs_cuboid_sse41, spheres_vs_cuboid_avx, spheres_vs_cuboid_avx2,
    spheres_vs_cuboid_avx512};

}  // namespace vrell
