// Whether any cuboid of a cuboid member set touches one query cuboid. A cuboid is first
// screened by its bounding sphere against the query's (`query_bounds`: the query's centre,
// which is also the query box's centre, and the length of its half extents); one that passes
// is decided by the separating-axis test in the query's frame. With B_i the query axes, b_i its
// half extents, A_j and a_j the element's, R_ij = B_i . A_j, AbsR_ij = |R_ij| + 1e-6 and
// t_i = (element centre - query centre) . B_i, no axis of the fifteen may separate:
//   query face B_i:   |t_i| <= b_i + ((a_0 AbsR_i0 + a_1 AbsR_i1) + a_2 AbsR_i2)
//   element face A_j: |(t_0 R_0j + t_1 R_1j) + t_2 R_2j| <= ((b_0 AbsR_0j + b_1 AbsR_1j) + b_2 AbsR_2j) + a_j
//   B_i x A_j:        |t_i2 R_i1j - t_i1 R_i2j|
//                         <= (b_i1 AbsR_i2j + b_i2 AbsR_i1j) + (a_j1 AbsR_ij2 + a_j2 AbsR_ij1)
// with i1 = i + 1, i2 = i + 2, j1 = j + 1, j2 = j + 2 (mod 3). Comparisons are ordered, so a
// NaN separates; touching boxes are a hit. Dot products are (x + y) + z.
//
// Every member counts a cuboid only when its own screen passes, so every member gives the
// scalar member's answer for any store.
#pragma once

#include "geom/vec3f.h"
#include "shape_soa/bounded_set.h"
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
