// Whether some capsule of a capsule member set certainly touches one flat-capped cylinder: an
// accept filter, whose true proves contact and whose false proves nothing. A capsule is first
// screened by its bounding sphere against `query_bounds` (a sphere enclosing the cylinder); one
// that passes is tested with the eight sample spheres of capsule_samples_vs_cylinder.h, the
// stored capsule sampled against the query cylinder (p1, dir, radius, its rdv as given and its
// dir_len_sq = (dir.x^2 + dir.y^2) + dir.z^2 as given). The kernels read item columns 0 .. 6
// (never rdv) and the four bounds columns.
//
// Every member counts a capsule only when its own screen passes, so every member gives the
// scalar member's answer for any store.
#pragma once

#include "geom/vec3f.h"
#include "member_sets/bounded_set.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

using CapsulesVsCylinder = bool (*)(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1,
                                    const Vec3f& dir, float rdv, float radius, float dir_len_sq);

bool capsules_vs_cylinder_scalar(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                                 float rdv, float radius, float dir_len_sq);
bool capsules_vs_cylinder_sse41(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                                float rdv, float radius, float dir_len_sq);
bool capsules_vs_cylinder_avx(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                              float rdv, float radius, float dir_len_sq);
bool capsules_vs_cylinder_avx2(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                               float rdv, float radius, float dir_len_sq);
bool capsules_vs_cylinder_avx512(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                                 float rdv, float radius, float dir_len_sq);
inline constexpr lanewright::KernelInstances<CapsulesVsCylinder> capsules_vs_cylinder_instances = {
    capsules_vs_cylinder_scalar, capsules_vs_cylinder_sse41, capsules_vs_cylinder_avx, capsules_vs_cylinder_avx2,
    capsules_vs_cylinder_avx512};

}  // namespace vrell
