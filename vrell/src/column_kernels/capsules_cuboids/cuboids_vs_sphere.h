// Whether any cuboid of a cuboid member set touches one sphere, and whether any touches any
// sphere of a sphere store. A cuboid is first screened by its bounding sphere (bounds row i);
// one that passes is a hit when r * r >= D, with d = c - centre, p_k = (a_k.x * d.x +
// a_k.y * d.y) + a_k.z * d.z, e_k = |p_k| - h_k replaced by 0 unless 0 <= e_k (NaN gives 0)
// and D = (e_0^2 + e_1^2) + e_2^2. The axes are used as stored.
//
// Every member counts a cuboid only when its own screen passes, so every member gives the
// scalar member's answer for any store. A cuboid with a NaN centre, whose exact test passes,
// counts through the unbounded row (centre 0, radius +inf) a collider stores for it, and never
// through a NaN row.
#pragma once

#include "member_sets/bounded_set.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

using CuboidsVsSphere = bool (*)(const CuboidSet& set, const Sphere& query);

bool cuboids_vs_sphere_scalar(const CuboidSet& set, const Sphere& query);
bool cuboids_vs_sphere_sse41(const CuboidSet& set, const Sphere& query);
bool cuboids_vs_sphere_avx(const CuboidSet& set, const Sphere& query);
bool cuboids_vs_sphere_avx2(const CuboidSet& set, const Sphere& query);
bool cuboids_vs_sphere_avx512(const CuboidSet& set, const Sphere& query);
inline constexpr lanewright::KernelInstances<CuboidsVsSphere> cuboids_vs_sphere_instances = {
    cuboids_vs_sphere_scalar, cuboids_vs_sphere_sse41, cuboids_vs_sphere_avx, cuboids_vs_sphere_avx2,
    cuboids_vs_sphere_avx512};

// Each row (x, y, z, r) of `spheres` in order as the query of the same level's
// cuboids_vs_sphere; the store's four column ranges are checked once first.
using CuboidsVsSpheres = bool (*)(const SphereSoa& spheres, const CuboidSet& set);

bool cuboids_vs_spheres_scalar(const SphereSoa& spheres, const CuboidSet& set);
bool cuboids_vs_spheres_sse41(const SphereSoa& spheres, const CuboidSet& set);
bool cuboids_vs_spheres_avx(const SphereSoa& spheres, const CuboidSet& set);
bool cuboids_vs_spheres_avx2(const SphereSoa& spheres, const CuboidSet& set);
bool cuboids_vs_spheres_avx512(const SphereSoa& spheres, const CuboidSet& set);
inline constexpr lanewright::KernelInstances<CuboidsVsSpheres> cuboids_vs_spheres_instances = {
    cuboids_vs_spheres_scalar, cuboids_vs_spheres_sse41, cuboids_vs_spheres_avx, cuboids_vs_spheres_avx2,
    cuboids_vs_spheres_avx512};

}  // namespace vrell
