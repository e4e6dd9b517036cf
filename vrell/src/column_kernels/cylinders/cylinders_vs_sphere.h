// Whether any flat-capped cylinder of a cylinder member set touches one sphere (centre c,
// radius r), exactly, and whether any touches any sphere of a sphere store. A cylinder is first
// screened by its bounding sphere; one that passes (p1, dir = d, radius R, rdv) is tested with
//   v = c - p1, s = ((v.x d.x + v.y d.y) + v.z d.z) rdv (rdv as stored), p = v - d s,
//   q2 = (p.x^2 + p.y^2) + p.z^2, dd = (d.x^2 + d.y^2) + d.z^2, x2 = (s - clamp(s))^2 dd with
//   clamp = max(., 0) (NaN gives 0) then min(., 1), W = ((q2 + R R) + x2) - r r:
//   0 <= s <= 1 (the centre within the axial span): a hit when (r + R)^2 >= q2;
//   otherwise a hit when (q2 <= R R and x2 <= r r), or W <= 0, or W W <= ((R R) q2) 4; the
//   last two are (sqrt(q2) - R)^2 + x2 <= r^2, the distance to the rim, without a square root.
// Every comparison is ordered (a NaN never hits). rdv = 0 makes the cylinder the ball of radius
// R around p1. The kernels read all eight item columns and the four bounds columns.
//
// Every member counts a cylinder only when its own screen passes, so every member gives the
// scalar member's answer for any store.
#pragma once

#include "member_sets/bounded_set.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

using CylindersVsSphere = bool (*)(const CapsuleSet& set, const Sphere& query);

bool cylinders_vs_sphere_scalar(const CapsuleSet& set, const Sphere& query);
bool cylinders_vs_sphere_sse41(const CapsuleSet& set, const Sphere& query);
bool cylinders_vs_sphere_avx(const CapsuleSet& set, const Sphere& query);
bool cylinders_vs_sphere_avx2(const CapsuleSet& set, const Sphere& query);
bool cylinders_vs_sphere_avx512(const CapsuleSet& set, const Sphere& query);
inline constexpr lanewright::KernelInstances<CylindersVsSphere> cylinders_vs_sphere_instances = {
    cylinders_vs_sphere_scalar, cylinders_vs_sphere_sse41, cylinders_vs_sphere_avx, cylinders_vs_sphere_avx2,
    cylinders_vs_sphere_avx512};

// Each row (x, y, z, r) of `spheres` in order as the query of the same level's
// cylinders_vs_sphere; the store's four column ranges are checked once first.
using CylindersVsSpheres = bool (*)(const SphereSoa& spheres, const CapsuleSet& set);

bool cylinders_vs_spheres_scalar(const SphereSoa& spheres, const CapsuleSet& set);
bool cylinders_vs_spheres_sse41(const SphereSoa& spheres, const CapsuleSet& set);
bool cylinders_vs_spheres_avx(const SphereSoa& spheres, const CapsuleSet& set);
bool cylinders_vs_spheres_avx2(const SphereSoa& spheres, const CapsuleSet& set);
bool cylinders_vs_spheres_avx512(const SphereSoa& spheres, const CapsuleSet& set);
inline constexpr lanewright::KernelInstances<CylindersVsSpheres> cylinders_vs_spheres_instances = {
    cylinders_vs_spheres_scalar, cylinders_vs_spheres_sse41, cylinders_vs_spheres_avx, cylinders_vs_spheres_avx2,
    cylinders_vs_spheres_avx512};

}  // namespace vrell
