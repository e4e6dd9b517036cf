// Whether some flat-capped cylinder of a cylinder member set may touch one query cylinder, and
// whether some may touch some cylinder of a second cylinder store: reject filters, whose false
// proves that nothing touches and whose true only leaves candidates. A cylinder is first
// screened by its bounding sphere against `query_bounds` (a sphere enclosing the query's
// capsule); one that passes (P, D, re, its stored rdv, W = |D|^2) is a candidate when
//   - the capsules around the two axes touch (capsule_pair_closest.h, the query axis
//     p1 + s dir first, inv = 1 / dir_len_sq formed once per call); or
//   - for T = 0, 0.25, 0.5, 0.75, 1: the query axis point dir T + p1 lies within `radius` of the
//     element cylinder, or the element axis point D T + P within re of the query cylinder
//     (cylinder_axis_samples.h; p1, dir, radius, rdv and dir_len_sq of the query as given).
// The samples also catch axes whose capsule test, near its parallel guard, takes points that are
// not the closest ones. dir_len_sq must exceed 2^-23. The kernels read all eight item columns
// and the four bounds columns.
//
// Every member counts a cylinder only when its own screen passes, so every member gives the
// scalar member's answer for any store.
#pragma once

#include "geom/vec3f.h"
#include "member_sets/bounded_set.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

using CylindersVsCylinder = bool (*)(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1,
                                     const Vec3f& dir, float radius, float dir_len_sq, float rdv);

bool cylinders_vs_cylinder_scalar(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1,
                                  const Vec3f& dir, float radius, float dir_len_sq, float rdv);
bool cylinders_vs_cylinder_sse41(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1,
                                 const Vec3f& dir, float radius, float dir_len_sq, float rdv);
bool cylinders_vs_cylinder_avx(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                               float radius, float dir_len_sq, float rdv);
bool cylinders_vs_cylinder_avx2(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1,
                                const Vec3f& dir, float radius, float dir_len_sq, float rdv);
bool cylinders_vs_cylinder_avx512(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1,
                                  const Vec3f& dir, float radius, float dir_len_sq, float rdv);
inline constexpr lanewright::KernelInstances<CylindersVsCylinder> cylinders_vs_cylinder_instances = {
    cylinders_vs_cylinder_scalar, cylinders_vs_cylinder_sse41, cylinders_vs_cylinder_avx, cylinders_vs_cylinder_avx2,
    cylinders_vs_cylinder_avx512};

// Each cylinder row of `walked` in order as the query of the same level's cylinders_vs_cylinder,
// with dir_len_sq = (dir.x^2 + dir.y^2) + dir.z^2, the bounds centre p1.x + dir.x * 0.5 (and so
// on), the bounds radius sqrt(dir_len_sq) * 0.5 + radius and the row's rdv. The caller sends no
// walked cylinder with dir_len_sq <= 2^-23. An empty walked store gives false; otherwise its
// eight columns are range-checked first.
using CylindersVsCylinders = bool (*)(const CapsuleSoa& walked, const CapsuleSet& set);

bool cylinders_vs_cylinders_scalar(const CapsuleSoa& walked, const CapsuleSet& set);
bool cylinders_vs_cylinders_sse41(const CapsuleSoa& walked, const CapsuleSet& set);
bool cylinders_vs_cylinders_avx(const CapsuleSoa& walked, const CapsuleSet& set);
bool cylinders_vs_cylinders_avx2(const CapsuleSoa& walked, const CapsuleSet& set);
bool cylinders_vs_cylinders_avx512(const CapsuleSoa& walked, const CapsuleSet& set);
inline constexpr lanewright::KernelInstances<CylindersVsCylinders> cylinders_vs_cylinders_instances = {
    cylinders_vs_cylinders_scalar, cylinders_vs_cylinders_sse41, cylinders_vs_cylinders_avx,
    cylinders_vs_cylinders_avx2, cylinders_vs_cylinders_avx512};

}  // namespace vrell
