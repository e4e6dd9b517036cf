// Whether any point of a point set, every point inflated by the radius r, touches one solid
// flat-capped cylinder: the cylinder test of spheres_vs_cylinder.h with r shared by all points,
// so (R + r)^2, R^2 and r^2 are computed once per call (each one f32 sum or product). The caller
// gives D2 = (dir.x^2 + dir.y^2) + dir.z^2. Every instance gives the same answer. The family has
// no dispatcher: its caller runs the level switch itself.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

using PointsVsCylinder = bool (*)(const float* x, const float* y, const float* z, std::size_t n, const Vec3f& p1,
                                  const Vec3f& dir, float rdv, float radius, float point_radius, float axis_len_sq);

#define VRELL_POINTS_VS_CYLINDER(name)                                                                       \
  bool name(const float* x, const float* y, const float* z, std::size_t n, const Vec3f& p1, const Vec3f& dir, \
            float rdv, float radius, float point_radius, float axis_len_sq);
VRELL_POINTS_VS_CYLINDER(points_vs_cylinder_scalar)
VRELL_POINTS_VS_CYLINDER(points_vs_cylinder_sse41)
VRELL_POINTS_VS_CYLINDER(points_vs_cylinder_avx)
VRELL_POINTS_VS_CYLINDER(points_vs_cylinder_avx2)
VRELL_POINTS_VS_CYLINDER(points_vs_cylinder_avx512)
#undef VRELL_POINTS_VS_CYLINDER
inline constexpr lanewright::KernelInstances<PointsVsCylinder> points_vs_cylinder_instances = {
    points_vs_cylinder_scalar, points_vs_cylinder_sse41, points_vs_cylinder_avx, points_vs_cylinder_avx2,
    points_vs_cylinder_avx512};

}  // namespace vrell
