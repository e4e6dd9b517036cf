// The screens that pick, out of a cloud's points, the ones a shape's point test can accept, so
// that the test reads only those: each copies the points it keeps, in their order, to the output
// columns and returns their number. Every instance keeps the same points.
//
// points_in_box keeps a point inside the closed box (lo <= p <= hi on every axis, ordered) and a
// point with a coordinate of magnitude above `far` (which a box of the reach of a shape of
// moderate size leaves to the exact test, where overflow may decide it).
//
// points_within_planes keeps a point that no plane puts beyond `bound`: for every plane (n, d),
// not (((n.x * x + n.y * y) + n.z * z) - d > bound) in f32 and in this order, the excess of the
// polytope's point tests, so a NaN excess puts no point beyond. The hints name planes tried
// first, a heuristic of speed only: each instance may reorder and add to them (the scalar one
// leaves them), and a hint outside the list is an internal fault.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pointcloud/aabb.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

// Most values an instance writes past the points it keeps (their values unspecified).
inline constexpr std::size_t kPointsScreenOverrun = 15;

// The planes a plane screen tries first, most useful first: `count` of them in `plane`.
struct PlaneHints {
  static constexpr std::uint32_t kMost = 8;
  std::uint32_t plane[kMost];
  std::uint32_t count = 0;
};

// Hints for a plane list: the planes whose normals reach furthest along +x, -x, +y, -y, +z and
// -z (the first of equal ones; NaN components reach nowhere), each once, in that order.
PlaneHints plane_hints(const Plane* planes, std::size_t count);

using PointsInBox = std::size_t (*)(float* x_out, float* y_out, float* z_out, const float* x, const float* y,
                                    const float* z, std::size_t n, const Aabb& box, float far);
using PointsWithinPlanes = std::size_t (*)(float* x_out, float* y_out, float* z_out, const float* x, const float* y,
                                           const float* z, std::size_t n, const Plane* planes, std::size_t count,
                                           float bound, PlaneHints& hints);

#define VRELL_POINTS_IN_BOX(name)                                                                              \
  std::size_t name(float* x_out, float* y_out, float* z_out, const float* x, const float* y, const float* z, \
                   std::size_t n, const Aabb& box, float far);
#define VRELL_POINTS_WITHIN_PLANES(name)                                                                       \
  std::size_t name(float* x_out, float* y_out, float* z_out, const float* x, const float* y, const float* z, \
                   std::size_t n, const Plane* planes, std::size_t count, float bound, PlaneHints& hints);
VRELL_POINTS_IN_BOX(points_in_box_scalar)
VRELL_POINTS_IN_BOX(points_in_box_sse41)
VRELL_POINTS_IN_BOX(points_in_box_avx)
VRELL_POINTS_IN_BOX(points_in_box_avx2)
VRELL_POINTS_IN_BOX(points_in_box_avx512)
VRELL_POINTS_WITHIN_PLANES(points_within_planes_scalar)
VRELL_POINTS_WITHIN_PLANES(points_within_planes_sse41)
VRELL_POINTS_WITHIN_PLANES(points_within_planes_avx)
VRELL_POINTS_WITHIN_PLANES(points_within_planes_avx2)
VRELL_POINTS_WITHIN_PLANES(points_within_planes_avx512)
#undef VRELL_POINTS_IN_BOX
#undef VRELL_POINTS_WITHIN_PLANES
inline constexpr lanewright::KernelInstances<PointsInBox> points_in_box_instances = {
    points_in_box_scalar, points_in_box_sse41, points_in_box_avx, points_in_box_avx2, points_in_box_avx512};
inline constexpr lanewright::KernelInstances<PointsWithinPlanes> points_within_planes_instances = {
    points_within_planes_scalar, points_within_planes_sse41, points_within_planes_avx, points_within_planes_avx2,
    points_within_planes_avx512};

}  // namespace vrell
