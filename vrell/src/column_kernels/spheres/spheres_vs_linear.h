// Whether any sphere of a sphere set touches the points o + dir * t, t in [tmin, tmax]: a line
// (-inf, +inf), a ray (0, +inf) or a segment from o to o + dir (0, 1). For sphere (x, y, z, r),
// in f32 and in this order:
//   u = ((x - o.x) * dir.x + (y - o.y) * dir.y) + (z - o.z) * dir.z, then u * inv_len_sq;
//   s = min(max(u, tmin), tmax), both ignoring a NaN operand;
//   p = dir * s + o; q = ((x - p.x)^2 + (y - p.y)^2) + (z - p.z)^2; touches when r * r >= q.
// inv_len_sq is 1 / |dir|^2, or 0 for a direction of squared length at most 2^-23 (rdv_of), so
// a degenerate direction is the point o. Every instance gives the same answer.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

struct SphereSoa;

using SpheresVsLinear = bool (*)(const float* x, const float* y, const float* z, const float* r, std::size_t n,
                                 const Vec3f& origin, const Vec3f& dir, float inv_len_sq, float tmin, float tmax);

#define VRELL_SPHERES_VS_LINEAR(name)                                                                          \
  bool name(const float* x, const float* y, const float* z, const float* r, std::size_t n, const Vec3f& origin, \
            const Vec3f& dir, float inv_len_sq, float tmin, float tmax);
VRELL_SPHERES_VS_LINEAR(spheres_vs_linear_scalar)
VRELL_SPHERES_VS_LINEAR(spheres_vs_linear_sse41)
VRELL_SPHERES_VS_LINEAR(spheres_vs_linear_avx)
VRELL_SPHERES_VS_LINEAR(spheres_vs_linear_avx2)
VRELL_SPHERES_VS_LINEAR(spheres_vs_linear_avx512)
#undef VRELL_SPHERES_VS_LINEAR
inline constexpr lanewright::KernelInstances<SpheresVsLinear> spheres_vs_linear_instances = {
    spheres_vs_linear_scalar, spheres_vs_linear_sse41, spheres_vs_linear_avx, spheres_vs_linear_avx2,
    spheres_vs_linear_avx512};

// A range open above (tmax = +inf: a line or a ray). An empty set answers false before
// anything else; otherwise the checked column slices go to the instance of the current level.
bool spheres_vs_linear_dispatch(const Vec3f& origin, const Vec3f& dir, float inv_len_sq, float tmin,
                                const SphereSoa& spheres);

}  // namespace vrell
