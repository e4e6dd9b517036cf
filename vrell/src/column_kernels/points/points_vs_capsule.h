// Whether any point of a point set lies within `radius` of the segment from p1 to p1 + dir
// (rdv = 1 / |dir|^2, or 0 for a degenerate axis), radius being a capsule's radius plus the
// point radius. For point p, in f32 and in this order:
//   u = (((x - p1.x) * dir.x + (y - p1.y) * dir.y) + (z - p1.z) * dir.z) * rdv;
//   s = u clamped to [0, 1] (a NaN u gives 0); c = dir * s + p1;
//   hit when ((x - c.x)^2 + (y - c.y)^2) + (z - c.z)^2 <= radius * radius (ordered).
// With dir = (0, 0, 0) and rdv = 0 this is the test |p - p1|^2 <= radius^2 of a sphere. Every
// instance gives the same answer.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

using PointsVsCapsule = bool (*)(const float* x, const float* y, const float* z, std::size_t n, const Vec3f& p1,
                                 const Vec3f& dir, float rdv, float radius);

#define VRELL_POINTS_VS_CAPSULE(name)                                                                     \
  bool name(const float* x, const float* y, const float* z, std::size_t n, const Vec3f& p1, const Vec3f& dir, \
            float rdv, float radius);
VRELL_POINTS_VS_CAPSULE(points_vs_capsule_scalar)
VRELL_POINTS_VS_CAPSULE(points_vs_capsule_sse41)
VRELL_POINTS_VS_CAPSULE(points_vs_capsule_avx)
VRELL_POINTS_VS_CAPSULE(points_vs_capsule_avx2)
VRELL_POINTS_VS_CAPSULE(points_vs_capsule_avx512)
inline constexpr lanewright::KernelInstances<PointsVsCapsule> points_vs_capsule_instances = {
    points_vs_capsule_scalar, points_vs_capsule_sse41, points_vs_capsule_avx, points_vs_capsule_avx2,
    points_vs_capsule_avx512};

VRELL_POINTS_VS_CAPSULE(points_vs_capsule_dispatch)  // the callers' columns, already cut; n = 0 answers false
#undef VRELL_POINTS_VS_CAPSULE

}  // namespace vrell
