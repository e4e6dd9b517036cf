// How many spheres of a sphere set overlap one query sphere, by the overlap test of
// spheres_vs_sphere: dx = c.x - x_i, dy = c.y - y_i, dz = c.z - z_i, s = r_i + R, overlap when
// (dx * dx + dy * dy) + dz * dz <= s * s (ordered: a NaN never counts; touching counts).
// Counts are integers at every level, so every instance and every accumulator count gives the
// exact number of overlapping spheres, at any set size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

struct Sphere;
struct SphereSoa;

// The instances take the columns x, y, z, r of n rows each and the query.
using SpheresCountVsSphere = std::uint64_t (*)(const float* x, const float* y, const float* z, const float* r,
                                               std::size_t n, const Vec3f& center, float radius);

std::uint64_t spheres_count_vs_sphere_scalar(const float* x, const float* y, const float* z, const float* r,
                                             std::size_t n, const Vec3f& center, float radius);

// Per SIMD set: one accumulator, and 2, 4, 8, 12 or 16 lane accumulators in blocks of that
// many lane groups (sets of fewer than eight lane groups take the one-accumulator pass).
#define VRELL_COUNT_VS_SPHERE_SET(set)                                                                      \
  std::uint64_t spheres_count_vs_sphere_##set(const float* x, const float* y, const float* z, const float* r, \
                                              std::size_t n, const Vec3f& center, float radius);             \
  std::uint64_t spheres_count_vs_sphere_##set##_acc2(const float* x, const float* y, const float* z,         \
                                                     const float* r, std::size_t n, const Vec3f& center,     \
                                                     float radius);                                          \
  std::uint64_t spheres_count_vs_sphere_##set##_acc4(const float* x, const float* y, const float* z,         \
                                                     const float* r, std::size_t n, const Vec3f& center,     \
                                                     float radius);                                          \
  std::uint64_t spheres_count_vs_sphere_##set##_acc8(const float* x, const float* y, const float* z,         \
                                                     const float* r, std::size_t n, const Vec3f& center,     \
                                                     float radius);                                          \
  std::uint64_t spheres_count_vs_sphere_##set##_acc12(const float* x, const float* y, const float* z,        \
                                                      const float* r, std::size_t n, const Vec3f& center,    \
                                                      float radius);                                         \
  std::uint64_t spheres_count_vs_sphere_##set##_acc16(const float* x, const float* y, const float* z,        \
                                                      const float* r, std::size_t n, const Vec3f& center,    \
                                                      float radius);
VRELL_COUNT_VS_SPHERE_SET(sse41)
VRELL_COUNT_VS_SPHERE_SET(avx)
VRELL_COUNT_VS_SPHERE_SET(avx2)
VRELL_COUNT_VS_SPHERE_SET(avx512)
#undef VRELL_COUNT_VS_SPHERE_SET

#define VRELL_COUNT_VS_SPHERE_ARMS(set)                                                         \
  lanewright::arms_by_count<SpheresCountVsSphere>(spheres_count_vs_sphere_##set,                \
                                                  {{2, spheres_count_vs_sphere_##set##_acc2},   \
                                                   {4, spheres_count_vs_sphere_##set##_acc4},   \
                                                   {8, spheres_count_vs_sphere_##set##_acc8},   \
                                                   {12, spheres_count_vs_sphere_##set##_acc12}, \
                                                   {16, spheres_count_vs_sphere_##set##_acc16}})
inline constexpr lanewright::KernelArms<SpheresCountVsSphere> spheres_count_vs_sphere_arms = {
    spheres_count_vs_sphere_scalar, VRELL_COUNT_VS_SPHERE_ARMS(sse41), VRELL_COUNT_VS_SPHERE_ARMS(avx),
    VRELL_COUNT_VS_SPHERE_ARMS(avx2), VRELL_COUNT_VS_SPHERE_ARMS(avx512)};
#undef VRELL_COUNT_VS_SPHERE_ARMS

// An empty set counts 0 before anything else (no probe, no calibration); otherwise the checked
// column slices go to the instance of the current level and accumulator count.
std::uint64_t spheres_count_vs_sphere_dispatch(const SphereSoa& spheres, const Sphere& query);

}  // namespace vrell
