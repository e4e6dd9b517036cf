// Whether any sphere of a sphere set overlaps one query sphere. Sphere i overlaps the query
// (centre c, radius R) when, in f32 and in this order, dx = c.x - x_i, dy = c.y - y_i,
// dz = c.z - z_i, s = r_i + R and (dx * dx + dy * dy) + dz * dz <= s * s. The comparison is
// ordered, so a NaN anywhere in a pair makes it miss; touching spheres overlap. Every instance
// gives the same answer for the same input.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

struct Sphere;
struct SphereSoa;

// The instances take the columns x, y, z, r of n rows each and the query; true at the first
// overlapping sphere.
using SpheresVsSphere = bool (*)(const float* x, const float* y, const float* z, const float* r, std::size_t n,
                                 const Vec3f& center, float radius);

bool spheres_vs_sphere_scalar(const float* x, const float* y, const float* z, const float* r, std::size_t n,
                              const Vec3f& center, float radius);
bool spheres_vs_sphere_sse41(const float* x, const float* y, const float* z, const float* r, std::size_t n,
                             const Vec3f& center, float radius);
bool spheres_vs_sphere_avx(const float* x, const float* y, const float* z, const float* r, std::size_t n,
                           const Vec3f& center, float radius);
bool spheres_vs_sphere_avx2(const float* x, const float* y, const float* z, const float* r, std::size_t n,
                            const Vec3f& center, float radius);
bool spheres_vs_sphere_avx512(const float* x, const float* y, const float* z, const float* r, std::size_t n,
                              const Vec3f& center, float radius);
inline constexpr lanewright::KernelInstances<SpheresVsSphere> spheres_vs_sphere_instances = {
    spheres_vs_sphere_scalar, spheres_vs_sphere_sse41, spheres_vs_sphere_avx, spheres_vs_sphere_avx2,
    spheres_vs_sphere_avx512};

// An empty set answers false before anything else (it neither probes the processor nor
// calibrates); otherwise the checked column slices go to the instance of the current level.
bool spheres_vs_sphere_dispatch(const SphereSoa& spheres, const Sphere& query);

}  // namespace vrell
