// Whether one capsule certainly touches some flat-capped cylinder of a cylinder member set, and
// whether some capsule of a capsule store certainly touches one: accept filters, whose true
// proves contact and whose false proves nothing. A cylinder is first screened by its bounding
// sphere against `query_bounds` (a sphere enclosing the capsule); one that passes is tested with
// the eight sample spheres of capsule_samples_vs_cylinder.h, the query capsule (p1, dir, radius)
// sampled against the stored cylinder with its |dir|^2 = (dir.x^2 + dir.y^2) + dir.z^2 formed
// from the row and its stored rdv. The kernels read all eight item columns and the four bounds
// columns.
//
// Every member counts a cylinder only when its own screen passes, so every member gives the
// scalar member's answer for any store.
#pragma once

#include "geom/vec3f.h"
#include "member_sets/bounded_set.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

using CylindersVsCapsule = bool (*)(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1,
                                    const Vec3f& dir, float radius);

bool cylinders_vs_capsule_scalar(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                                 float radius);
bool cylinders_vs_capsule_sse41(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                                float radius);
bool cylinders_vs_capsule_avx(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                              float radius);
bool cylinders_vs_capsule_avx2(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                               float radius);
bool cylinders_vs_capsule_avx512(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                                 float radius);
inline constexpr lanewright::KernelInstances<CylindersVsCapsule> cylinders_vs_capsule_instances = {
    cylinders_vs_capsule_scalar, cylinders_vs_capsule_sse41, cylinders_vs_capsule_avx, cylinders_vs_capsule_avx2,
    cylinders_vs_capsule_avx512};

// Each capsule row of `capsules` in order (p1, dir and radius; rdv is not read) as the query of
// the same level's cylinders_vs_capsule, with the bounds centre p1.x + dir.x * 0.5 (and so on)
// and radius sqrt((dir.x^2 + dir.y^2) + dir.z^2) * 0.5 + radius. An empty store gives false;
// otherwise its columns 0 .. 6 are range-checked first.
using CylindersVsCapsules = bool (*)(const CapsuleSoa& capsules, const CapsuleSet& set);

bool cylinders_vs_capsules_scalar(const CapsuleSoa& capsules, const CapsuleSet& set);
bool cylinders_vs_capsules_sse41(const CapsuleSoa& capsules, const CapsuleSet& set);
bool cylinders_vs_capsules_avx(const CapsuleSoa& capsules, const CapsuleSet& set);
bool cylinders_vs_capsules_avx2(const CapsuleSoa& capsules, const CapsuleSet& set);
bool cylinders_vs_capsules_avx512(const CapsuleSoa& capsules, const CapsuleSet& set);
inline constexpr lanewright::KernelInstances<CylindersVsCapsules> cylinders_vs_capsules_instances = {
    cylinders_vs_capsules_scalar, cylinders_vs_capsules_sse41, cylinders_vs_capsules_avx, cylinders_vs_capsules_avx2,
    cylinders_vs_capsules_avx512};

}  // namespace vrell
