// Whether any point of a point set lies within `radius` of the inner side of every half-space
// of a convex polytope: a conservative pre-test (a point near an edge or corner but outside the
// body passes too). For point p and planes (n_i, d_i) in list order, in f32 and in this order:
//   v_i = (((n_i.x * x + n_i.y * y) + n_i.z * z) - d_i) - radius;
//   acc = max(acc, v_i) from acc = -inf, ignoring a NaN v_i; hit when acc <= 0.
// No planes, or only NaN plane values, leave acc at -inf: a hit. Every instance gives the same
// answer. The family has no dispatcher: its caller runs the level switch itself.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

// The points' columns, then the polytope's planes (normal x, y, z, d each, contiguous).
using PointsVsPolytope = bool (*)(const float* x, const float* y, const float* z, std::size_t n, const Plane* planes,
                                  std::size_t plane_count, float radius);

#define VRELL_POINTS_VS_POLYTOPE(name)                                                                            \
  bool name(const float* x, const float* y, const float* z, std::size_t n, const Plane* planes, std::size_t plane_count, \
            float radius);
VRELL_POINTS_VS_POLYTOPE(points_vs_polytope_scalar)
VRELL_POINTS_VS_POLYTOPE(points_vs_polytope_sse41)
VRELL_POINTS_VS_POLYTOPE(points_vs_polytope_avx)
VRELL_POINTS_VS_POLYTOPE(points_vs_polytope_avx2)
VRELL_POINTS_VS_POLYTOPE(points_vs_polytope_avx512)
#undef VRELL_POINTS_VS_POLYTOPE
inline constexpr lanewright::KernelInstances<PointsVsPolytope> points_vs_polytope_instances = {
    points_vs_polytope_scalar, points_vs_polytope_sse41, points_vs_polytope_avx, points_vs_polytope_avx2,
    points_vs_polytope_avx512};

}  // namespace vrell
