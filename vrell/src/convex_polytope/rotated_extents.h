// The least and greatest of dot(v, axis_k) = (v.x * a.x + v.y * a.y) + v.z * a.z over a
// point set, for three axes at once: the extents of an oriented box fitted to the points.
// NaN projections take no part. Every instance gives the same values, except that when +0 and
// -0 both sit at an extreme either may come back.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

struct RotatedExtents {
  float min[3];
  float max[3];
};

// The instances take n >= 1 points and the three axes (axis 0 first).
using RotatedExtentsFn = RotatedExtents (*)(const Vec3f* vertices, std::size_t n, const Vec3f* axes);

RotatedExtents rotated_extents_scalar(const Vec3f* vertices, std::size_t n, const Vec3f* axes);
RotatedExtents rotated_extents_sse41(const Vec3f* vertices, std::size_t n, const Vec3f* axes);
RotatedExtents rotated_extents_avx(const Vec3f* vertices, std::size_t n, const Vec3f* axes);
RotatedExtents rotated_extents_avx2(const Vec3f* vertices, std::size_t n, const Vec3f* axes);
RotatedExtents rotated_extents_avx512(const Vec3f* vertices, std::size_t n, const Vec3f* axes);
inline constexpr lanewright::KernelInstances<RotatedExtentsFn> rotated_extents_instances = {
    rotated_extents_scalar, rotated_extents_sse41, rotated_extents_avx, rotated_extents_avx2, rotated_extents_avx512};

// The instance of the current level.
RotatedExtents rotated_extents_dispatch(const Vec3f* vertices, std::size_t n, const Vec3f* axes);

}  // namespace vrell
