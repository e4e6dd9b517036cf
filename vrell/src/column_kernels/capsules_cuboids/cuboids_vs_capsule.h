// Whether any cuboid of a cuboid member set touches one capsule, and whether any touches any
// capsule of a capsule store. A cuboid is first screened by its bounding sphere against the
// capsule's (`query_bounds`, which serves only the screen). One that passes is decided in its
// own frame: with d = p1 - centre, s_k = d . a_k and u_k = dir . a_k, the axis point at t is
// s + u * t, and f(t) = (e_0^2 + e_1^2) + e_2^2 with e_k = max(|u_k * t + s_k| - h_k, 0) (a
// NaN excess gives 0) is its squared distance to the box for orthonormal axes. The cuboid is a
// hit when f(t) <= radius_sq at one of 28 parameters, each clamped to [0, 1] (NaN gives 0):
// the ends 0 and 1; the crossings of the six face planes, (-+h_k - s_k) * inv_k with
// inv_k = 1 / u_k, or 3.4028235e38 when |u_k| <= 2^-23 or u_k is NaN; the twelve edge
// parameters ((sj h_j - s_j) u_j + (sk h_k - s_k) u_k) * w_jk for the axis pairs (0, 1),
// (0, 2), (1, 2) and signs sj, sk = -1, +1, with w_jk = 1 / (u_j^2 + u_k^2) when that sum
// exceeds 2^-23 min(|u|^2, 1) and |u|^2 > 2^-23, else 0 (also for a NaN); and the eight corner
// parameters (((s0 h_0 - s_0) u_0 + (s1 h_1 - s_1) u_1) + (s2 h_2 - s_2) u_2) * w with
// w = 1 / |u|^2 when |u|^2 = (u_0^2 + u_1^2) + u_2^2 > 2^-23, else 0 (segment_box_samples.h).
// Dot products are (x + y) + z.
//
// Every member counts a cuboid only when its own screen passes, so every member gives the
// scalar member's answer for any store. A cuboid with a NaN centre, whose exact test passes,
// counts through the unbounded row (centre 0, radius +inf) a collider stores for it, and never
// through a NaN row.
#pragma once

#include "geom/vec3f.h"
#include "member_sets/bounded_set.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

using CuboidsVsCapsule = bool (*)(const CuboidSet& set, const Sphere& query_bounds, const Vec3f& p1,
                                  const Vec3f& dir, float radius_sq);

bool cuboids_vs_capsule_scalar(const CuboidSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                               float radius_sq);
bool cuboids_vs_capsule_sse41(const CuboidSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                              float radius_sq);
bool cuboids_vs_capsule_avx(const CuboidSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                            float radius_sq);
bool cuboids_vs_capsule_avx2(const CuboidSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                             float radius_sq);
bool cuboids_vs_capsule_avx512(const CuboidSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                               float radius_sq);
inline constexpr lanewright::KernelInstances<CuboidsVsCapsule> cuboids_vs_capsule_instances = {
    cuboids_vs_capsule_scalar, cuboids_vs_capsule_sse41, cuboids_vs_capsule_avx, cuboids_vs_capsule_avx2,
    cuboids_vs_capsule_avx512};

// Each capsule row of `capsules` in order (p1, dir and radius; rdv is not read) as the query
// of the same level's cuboids_vs_capsule, with the bounds centre p1.x + dir.x * 0.5 (and so
// on), the bounds radius sqrt((dir.x^2 + dir.y^2) + dir.z^2) * 0.5 + radius and
// radius_sq = radius * radius. An empty store gives false; otherwise columns 0 .. 6 are
// range-checked first.
using CuboidsVsCapsules = bool (*)(const CapsuleSoa& capsules, const CuboidSet& set);

bool cuboids_vs_capsules_scalar(const CapsuleSoa& capsules, const CuboidSet& set);
bool cuboids_vs_capsules_sse41(const CapsuleSoa& capsules, const CuboidSet& set);
bool cuboids_vs_capsules_avx(const CapsuleSoa& capsules, const CuboidSet& set);
bool cuboids_vs_capsules_avx2(const CapsuleSoa& capsules, const CuboidSet& set);
bool cuboids_vs_capsules_avx512(const CapsuleSoa& capsules, const CuboidSet& set);
inline constexpr lanewright::KernelInstances<CuboidsVsCapsules> cuboids_vs_capsules_instances = {
    cuboids_vs_capsules_scalar, cuboids_vs_capsules_sse41, cuboids_vs_capsules_avx, cuboids_vs_capsules_avx2,
    cuboids_vs_capsules_avx512};

}  // namespace vrell
