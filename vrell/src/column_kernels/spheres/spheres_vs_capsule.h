// Whether any sphere of a sphere set touches one capsule (p1, dir = p2 - p1, rdv = 1 / |dir|^2
// or 0 for a degenerate axis, radius R). For sphere (x, y, z, r), in f32 and in this order:
//   t = (((x - p1.x) * dir.x + (y - p1.y) * dir.y) + (z - p1.z) * dir.z) * rdv;
//   s = t clamped to [0, 1] (a NaN t gives 0); c = dir * s + p1;
//   q = ((x - c.x)^2 + (y - c.y)^2) + (z - c.z)^2; touches when (r + R)^2 >= q (ordered).
// Every instance gives the same answer. The family has no dispatcher: its caller runs the level
// switch itself.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

using SpheresVsCapsule = bool (*)(const float* x, const float* y, const float* z, const float* r, std::size_t n,
                                  const Vec3f& p1, const Vec3f& dir, float rdv, float radius);

#define VRELL_SPHERES_VS_CAPSULE(name)                                                                     \
  bool name(const float* x, const float* y, const float* z, const float* r, std::size_t n, const Vec3f& p1, \
            const Vec3f& dir, float rdv, float radius);
VRELL_SPHERES_VS_CAPSULE(spheres_vs_capsule_scalar)
VRELL_SPHERES_VS_CAPSULE(spheres_vs_capsule_sse41)
VRELL_SPHERES_VS_CAPSULE(spheres_vs_capsule_avx)
VRELL_SPHERES_VS_CAPSULE(spheres_vs_capsule_avx2)
VRELL_SPHERES_VS_CAPSULE(spheres_vs_capsule_avx512)
#undef VRELL_SPHERES_VS_CAPSULE
inline constexpr lanewright::KernelInstances<SpheresVsCapsule> spheres_vs_capsule_instances = {
    spheres_vs_capsule_scalar, spheres_vs_capsule_sse41, spheres_vs_capsule_avx, spheres_vs_capsule_avx2,
    spheres_vs_capsule_avx512};

}  // namespace vrell
