// The axis-aligned bounding box of a point cloud's points: per axis the smallest and the
// largest coordinate, NaN coordinates ignored (an axis with only NaN gives lo = +inf,
// hi = -inf). The point radius is not included. Every instance returns the same box except for
// the sign of a zero bound when an axis holds both +0.0 and -0.0: the scalar instance keeps the
// first of equal values, the lane instances the later one within a lane.
#pragma once

#include <cstddef>

#include "pointcloud/aabb.h"
#include "varying/kernel_tables.h"

namespace vrell {

struct Pointcloud;

// The instances fill `out` from the x, y and z columns of n >= 1 rows; the y and z columns must
// hold at least as many rows as the x column (an internal fault otherwise).
using PointsAabb = void (*)(Aabb& out, const float* x, std::size_t nx, const float* y, std::size_t ny,
                            const float* z, std::size_t nz);

void points_aabb_scalar(Aabb& out, const float* x, std::size_t nx, const float* y, std::size_t ny, const float* z,
                        std::size_t nz);
void points_aabb_sse41(Aabb& out, const float* x, std::size_t nx, const float* y, std::size_t ny, const float* z,
                       std::size_t nz);
void points_aabb_avx(Aabb& out, const float* x, std::size_t nx, const float* y, std::size_t ny, const float* z,
                     std::size_t nz);
void points_aabb_avx2(Aabb& out, const float* x, std::size_t nx, const float* y, std::size_t ny, const float* z,
                      std::size_t nz);
void points_aabb_avx512(Aabb& out, const float* x, std::size_t nx, const float* y, std::size_t ny, const float* z,
                        std::size_t nz);
// The instances of an accumulator count of 12: twelve lane groups per step into the same six
// accumulators, so the same box as the level's default instance.
void points_aabb_sse41_v12(Aabb& out, const float* x, std::size_t nx, const float* y, std::size_t ny,
                           const float* z, std::size_t nz);
void points_aabb_avx_v12(Aabb& out, const float* x, std::size_t nx, const float* y, std::size_t ny, const float* z,
                         std::size_t nz);
void points_aabb_avx2_v12(Aabb& out, const float* x, std::size_t nx, const float* y, std::size_t ny,
                          const float* z, std::size_t nz);
void points_aabb_avx512_v12(Aabb& out, const float* x, std::size_t nx, const float* y, std::size_t ny,
                            const float* z, std::size_t nz);
inline constexpr lanewright::KernelArms<PointsAabb> points_aabb_arms = {
    points_aabb_scalar,
    lanewright::arms_by_count<PointsAabb>(points_aabb_sse41, {{12, points_aabb_sse41_v12}}),
    lanewright::arms_by_count<PointsAabb>(points_aabb_avx, {{12, points_aabb_avx_v12}}),
    lanewright::arms_by_count<PointsAabb>(points_aabb_avx2, {{12, points_aabb_avx2_v12}}),
    lanewright::arms_by_count<PointsAabb>(points_aabb_avx512, {{12, points_aabb_avx512_v12}}),
};

// The box of the cloud's stored points (the x, y, z columns of its sphere store, cut to its
// count and checked): all six values 0 for a cloud without points, before any probe or
// calibration; otherwise the instance of the current level and accumulator count (12 has an
// instance of its own).
Aabb points_aabb_dispatch(const Pointcloud& cloud);

}  // namespace vrell
