// Whether any capsule of a capsule member set touches one query capsule, and whether any touches
// any capsule of a second capsule store. A capsule is first screened by its bounding sphere
// against `query_bounds` (which must enclose the query); one that passes is decided by the
// squared distance of the two axes (capsule_pair_closest.h, segment_segment_dist_sq lane by
// lane), with inv = 1 / dir_len_sq formed once per call. The kernels read item columns 0 .. 6
// (p1, dir, radius; never rdv) and the four bounds columns. dir_len_sq = (dir.x^2 + dir.y^2) +
// dir.z^2; a query axis with dir_len_sq <= 2^-23 is its point p1.
//
// Every member counts a capsule only when its own screen passes, so every member gives the
// scalar member's answer for any store.
#pragma once

#include "geom/vec3f.h"
#include "member_sets/bounded_set.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

using CapsulesVsCapsule = bool (*)(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1,
                                   const Vec3f& dir, float radius, float dir_len_sq);

bool capsules_vs_capsule_scalar(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                                float radius, float dir_len_sq);
bool capsules_vs_capsule_sse41(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                               float radius, float dir_len_sq);
bool capsules_vs_capsule_avx(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                             float radius, float dir_len_sq);
bool capsules_vs_capsule_avx2(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                              float radius, float dir_len_sq);
bool capsules_vs_capsule_avx512(const CapsuleSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                                float radius, float dir_len_sq);
inline constexpr lanewright::KernelInstances<CapsulesVsCapsule> capsules_vs_capsule_instances = {
    capsules_vs_capsule_scalar, capsules_vs_capsule_sse41, capsules_vs_capsule_avx, capsules_vs_capsule_avx2,
    capsules_vs_capsule_avx512};

// Each capsule row of `walked` in order (p1, dir and radius; rdv is not read), with
// v = (dir.x^2 + dir.y^2) + dir.z^2, as the query of the same level's capsules_vs_capsule with the
// bounds centre p1.x + dir.x * 0.5 (and so on) and radius sqrt(v) * 0.5 + radius. An empty walked
// store gives false; otherwise its columns 0 .. 6 are range-checked first.
using CapsulesVsCapsules = bool (*)(const CapsuleSoa& walked, const CapsuleSet& set);

bool capsules_vs_capsules_scalar(const CapsuleSoa& walked, const CapsuleSet& set);
bool capsules_vs_capsules_sse41(const CapsuleSoa& walked, const CapsuleSet& set);
bool capsules_vs_capsules_avx(const CapsuleSoa& walked, const CapsuleSet& set);
bool capsules_vs_capsules_avx2(const CapsuleSoa& walked, const CapsuleSet& set);
bool capsules_vs_capsules_avx512(const CapsuleSoa& walked, const CapsuleSet& set);
inline constexpr lanewright::KernelInstances<CapsulesVsCapsules> capsules_vs_capsules_instances = {
    capsules_vs_capsules_scalar, capsules_vs_capsules_sse41, capsules_vs_capsules_avx, capsules_vs_capsules_avx2,
    capsules_vs_capsules_avx512};

}  // namespace vrell
