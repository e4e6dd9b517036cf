// Whether any row of three point columns lies within a squared reach of a centre: row p hits
// when, in f32 and in this order, dx = q.x - p.x, dy = q.y - p.y, dz = q.z - p.z and
// (dx * dx + dy * dy) + dz * dz <= rsq. The comparison is ordered, so NaN never hits. The
// search tree's leaf kernel; every instance gives the same answer.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

// The instances take the x, y and z columns with their lengths; the y and z columns must hold
// at least as many rows as the x column, which sets the row count (an internal fault
// otherwise).
using PointsVsSphere = bool (*)(const float* x, std::size_t nx, const float* y, std::size_t ny, const float* z,
                                std::size_t nz, const Vec3f& q, float rsq);

bool points_vs_sphere_scalar(const float* x, std::size_t nx, const float* y, std::size_t ny, const float* z,
                             std::size_t nz, const Vec3f& q, float rsq);
bool points_vs_sphere_sse41(const float* x, std::size_t nx, const float* y, std::size_t ny, const float* z,
                            std::size_t nz, const Vec3f& q, float rsq);
bool points_vs_sphere_avx(const float* x, std::size_t nx, const float* y, std::size_t ny, const float* z,
                          std::size_t nz, const Vec3f& q, float rsq);
bool points_vs_sphere_avx2(const float* x, std::size_t nx, const float* y, std::size_t ny, const float* z,
                           std::size_t nz, const Vec3f& q, float rsq);
bool points_vs_sphere_avx512(const float* x, std::size_t nx, const float* y, std::size_t ny, const float* z,
                             std::size_t nz, const Vec3f& q, float rsq);
inline constexpr lanewright::KernelInstances<PointsVsSphere> points_vs_sphere_instances = {
    points_vs_sphere_scalar, points_vs_sphere_sse41, points_vs_sphere_avx, points_vs_sphere_avx2,
    points_vs_sphere_avx512};

// The instance of the current level (reading, or calibrating, the accumulator count at the SIMD
// levels, as every dispatcher does).
bool points_vs_sphere_dispatch(const float* x, std::size_t nx, const float* y, std::size_t ny, const float* z,
                               std::size_t nz, const Vec3f& q, float rsq);

}  // namespace vrell
