// Whether any sphere of a sphere set touches one solid flat-capped cylinder (first cap centre
// p1, axis dir to the second, rdv = 1 / |dir|^2 or 0, radius R, squared axis length
// D2 = (dir.x^2 + dir.y^2) + dir.z^2). For sphere (x, y, z, r), in f32 and in this order:
//   e = centre - p1; s = ((dir.x * e.x + dir.y * e.y) + dir.z * e.z) * rdv;
//   c = s clamped to [0, 1] (a NaN s gives 0); rho = e - dir * s; q2 = (rho.x^2 + rho.y^2) + rho.z^2;
//   w = ((s - c) * (s - c)) * D2, the squared distance beyond the nearer cap plane;
//   within the span (0 <= s <= 1): touches when q2 <= (R + r) * (R + r);
//   beyond a cap, with B = ((R * R + q2) + w) - r * r: touches when B <= 0, or B * B <= (q2 * R * R) * 4,
//   or both q2 <= R * R and w <= r * r.
// That is the exact distance test to the solid without a square root: beyond a cap the nearest
// point is on the cap's disc, at squared distance w when q <= R and w + (q - R)^2 on the rim.
// Every comparison is ordered; every instance gives the same answer. The family has no
// dispatcher: its caller runs the level switch itself.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

using SpheresVsCylinder = bool (*)(const float* x, const float* y, const float* z, const float* r, std::size_t n,
                                   const Vec3f& p1, const Vec3f& dir, float rdv, float radius, float axis_len_sq);

#define VRELL_SPHERES_VS_CYLINDER(name)                                                                    \
  bool name(const float* x, const float* y, const float* z, const float* r, std::size_t n, const Vec3f& p1, \
            const Vec3f& dir, float rdv, float radius, float axis_len_sq);
VRELL_SPHERES_VS_CYLINDER(spheres_vs_cylinder_scalar)
VRELL_SPHERES_VS_CYLINDER(spheres_vs_cylinder_sse41)
VRELL_SPHERES_VS_CYLINDER(spheres_vs_cylinder_avx)
VRELL_SPHERES_VS_CYLINDER(spheres_vs_cylinder_avx2)
VRELL_SPHERES_VS_CYLINDER(spheres_vs_cylinder_avx512)
#undef VRELL_SPHERES_VS_CYLINDER
inline constexpr lanewright::KernelInstances<SpheresVsCylinder> spheres_vs_cylinder_instances = {
    spheres_vs_cylinder_scalar, spheres_vs_cylinder_sse41, spheres_vs_cylinder_avx, spheres_vs_cylinder_avx2,
    spheres_vs_cylinder_avx512};

}  // namespace vrell
