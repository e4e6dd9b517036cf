// Whether any cuboid of a cuboid member set touches one query cuboid. A cuboid is first
// screened by its bounding sphere against the query's (`query_bounds`: the query's centre,
// which is also the query box's centre, and the length of its half extents); one that passes
// is decided as cuboid_vs_cuboid_unbounded(query, element) decides it (cuboid/pair_tests.h), on
// the same numbers. Where the query and the element both have the world's axes (every
// off-diagonal entry 0), by the world extents: |T_k| <= b_k + a_k for k = x, y, z, with
// T = element centre - query centre (a NaN is no hit). Otherwise by the separating-axis test:
// with B_i the query axes, b_i its half extents, A_j and a_j the element's,
// R_ij = B_i . A_j, AbsR_ij = |R_ij| + 1e-6, t_i = T . B_i and u_j = T . A_j, no axis of the
// fifteen may separate:
//   query face B_i:   |t_i| <= b_i + ((a_0 AbsR_i0 + a_1 AbsR_i1) + a_2 AbsR_i2)
//   element face A_j: |u_j| <= ((b_0 AbsR_0j + b_1 AbsR_1j) + b_2 AbsR_2j) + a_j
//   B_i x A_j:        min(|t_i2 R_i1j - t_i1 R_i2j|, |u_j2 R_ij1 - u_j1 R_ij2|)
//                         <= (b_i1 AbsR_i2j + b_i2 AbsR_i1j) + (a_j1 AbsR_ij2 + a_j2 AbsR_ij1)
// with i1 = i + 1, i2 = i + 2, j1 = j + 1, j2 = j + 2 (mod 3), the minimum ignoring a NaN. An
// axis separates only where the distance exceeds the reach, so a NaN separates nothing; touching
// boxes are a hit. Dot products are (x + y) + z. Each axis is measured alike from either box's
// side, so that the pair has one answer in either order.
//
// Every member counts a cuboid only when its own screen passes, so every member gives the
// scalar member's answer for any store.
#pragma once

#include "geom/vec3f.h"
#include "member_sets/bounded_set.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

using CuboidsVsCuboid = bool (*)(const CuboidSet& set, const Sphere& query_bounds, const Vec3f (&axes)[3],
                                 const Vec3f& half_extents);

bool cuboids_vs_cuboid_scalar(const CuboidSet& set, const Sphere& query_bounds, const Vec3f (&axes)[3],
                              const Vec3f& half_extents);
bool cuboids_vs_cuboid_sse41(const CuboidSet& set, const Sphere& query_bounds, const Vec3f (&axes)[3],
                             const Vec3f& half_extents);
bool cuboids_vs_cuboid_avx(const CuboidSet& set, const Sphere& query_bounds, const Vec3f (&axes)[3],
                           const Vec3f& half_extents);
bool cuboids_vs_cuboid_avx2(const CuboidSet& set, const Sphere& query_bounds, const Vec3f (&axes)[3],
                            const Vec3f& half_extents);
bool cuboids_vs_cuboid_avx512(const CuboidSet& set, const Sphere& query_bounds, const Vec3f (&axes)[3],
                              const Vec3f& half_extents);
inline constexpr lanewright::KernelInstances<CuboidsVsCuboid> cuboids_vs_cuboid_instances = {
    cuboids_vs_cuboid_scalar, cuboids_vs_cuboid_sse41, cuboids_vs_cuboid_avx, cuboids_vs_cuboid_avx2,
    cuboids_vs_cuboid_avx512};

}  // namespace vrell
