// Whether any capsule of a capsule member set touches one sphere (centre c, radius R), and
// whether any touches any sphere of a sphere store. A capsule is first screened by its
// bounding sphere (bounds row i); one that passes is a hit when S * S >= D, with w = c - p1,
// t = ((w.x * dir.x + w.y * dir.y) + w.z * dir.z) * rdv clamped below to 0 (NaN gives 0) and
// then above to 1, the axis point dir * t + p1, e = c - that point, D = (e.x^2 + e.y^2) + e.z^2
// and S = radius + R. rdv is used as stored: a capsule with rdv = 0 is the sphere around p1.
//
// Every member counts a capsule only when its own screen passes, so every member gives the
// scalar member's answer for any store. A capsule with a NaN in p1, dir or radius never hits.
#pragma once

#include "member_sets/bounded_set.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

using CapsulesVsSphere = bool (*)(const CapsuleSet& set, const Sphere& query);

bool capsules_vs_sphere_scalar(const CapsuleSet& set, const Sphere& query);
bool capsules_vs_sphere_sse41(const CapsuleSet& set, const Sphere& query);
bool capsules_vs_sphere_avx(const CapsuleSet& set, const Sphere& query);
bool capsules_vs_sphere_avx2(const CapsuleSet& set, const Sphere& query);
bool capsules_vs_sphere_avx512(const CapsuleSet& set, const Sphere& query);
inline constexpr lanewright::KernelInstances<CapsulesVsSphere> capsules_vs_sphere_instances = {
    capsules_vs_sphere_scalar, capsules_vs_sphere_sse41, capsules_vs_sphere_avx, capsules_vs_sphere_avx2,
    capsules_vs_sphere_avx512};

// Each row (x, y, z, r) of `spheres` in order as the query of the same level's
// capsules_vs_sphere; the store's four column ranges are checked once first.
using CapsulesVsSpheres = bool (*)(const SphereSoa& spheres, const CapsuleSet& set);

bool capsules_vs_spheres_scalar(const SphereSoa& spheres, const CapsuleSet& set);
bool capsules_vs_spheres_sse41(const SphereSoa& spheres, const CapsuleSet& set);
bool capsules_vs_spheres_avx(const SphereSoa& spheres, const CapsuleSet& set);
bool capsules_vs_spheres_avx2(const SphereSoa& spheres, const CapsuleSet& set);
bool capsules_vs_spheres_avx512(const SphereSoa& spheres, const CapsuleSet& set);
inline constexpr lanewright::KernelInstances<CapsulesVsSpheres> capsules_vs_spheres_instances = {
    capsules_vs_spheres_scalar, capsules_vs_spheres_sse41, capsules_vs_spheres_avx, capsules_vs_spheres_avx2,
    capsules_vs_spheres_avx512};

}  // namespace vrell
