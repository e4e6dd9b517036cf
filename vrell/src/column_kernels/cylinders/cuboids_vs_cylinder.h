// Whether some cuboid of a cuboid member set may touch one flat-capped cylinder (p1, dir, rdv,
// radius_sq), and whether some may touch some cylinder of a cylinder store: reject filters, whose
// false proves that nothing touches (for orthonormal axes and bounds that enclose their boxes)
// and whose true only leaves candidates. A cuboid is first screened by its bounding sphere
// against `query_bounds`, which must enclose the capsule of the cylinder's radius around its
// axis. One that passes is a candidate when
//   - the capsule of that radius around the axis touches it: in the box's frame (w = p1 - c,
//     s_k = (w.x a_k.x + w.y a_k.y) + w.z a_k.z, u_k the same of dir) segment_box_samples with
//     r2 = radius_sq; the capsule's round ends reach up to one radius past the flat caps; or
//   - one of its eight corners ((a0 (s0 h0) + a1 (s1 h1)) + a2 (s2 h2)) + c, corner 4 b0 + 2 b1 + b2
//     taking s_k = +1 where b_k is 1 and -1 where it is 0, lies in the cylinder (point_in_cylinder).
//
// Every member counts a cuboid only when its own screen passes, so every member gives the
// scalar member's answer for any store.
#pragma once

#include "geom/vec3f.h"
#include "member_sets/bounded_set.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

using CuboidsVsCylinder = bool (*)(const CuboidSet& set, const Sphere& query_bounds, const Vec3f& p1,
                                   const Vec3f& dir, float rdv, float radius_sq);

bool cuboids_vs_cylinder_scalar(const CuboidSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                                float rdv, float radius_sq);
bool cuboids_vs_cylinder_sse41(const CuboidSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                               float rdv, float radius_sq);
bool cuboids_vs_cylinder_avx(const CuboidSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                             float rdv, float radius_sq);
bool cuboids_vs_cylinder_avx2(const CuboidSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                              float rdv, float radius_sq);
bool cuboids_vs_cylinder_avx512(const CuboidSet& set, const Sphere& query_bounds, const Vec3f& p1, const Vec3f& dir,
                                float rdv, float radius_sq);
inline constexpr lanewright::KernelInstances<CuboidsVsCylinder> cuboids_vs_cylinder_instances = {
    cuboids_vs_cylinder_scalar, cuboids_vs_cylinder_sse41, cuboids_vs_cylinder_avx, cuboids_vs_cylinder_avx2,
    cuboids_vs_cylinder_avx512};

// Each cylinder row of `cylinders` in order as the query of the same level's cuboids_vs_cylinder,
// with the bounds centre p1.x + dir.x * 0.5 (and so on), the bounds radius
// sqrt((dir.x^2 + dir.y^2) + dir.z^2) * 0.5 + radius, the row's rdv and radius * radius. An
// empty store gives false; otherwise its eight columns are range-checked first.
using CuboidsVsCylinders = bool (*)(const CapsuleSoa& cylinders, const CuboidSet& set);

bool cuboids_vs_cylinders_scalar(const CapsuleSoa& cylinders, const CuboidSet& set);
bool cuboids_vs_cylinders_sse41(const CapsuleSoa& cylinders, const CuboidSet& set);
bool cuboids_vs_cylinders_avx(const CapsuleSoa& cylinders, const CuboidSet& set);
bool cuboids_vs_cylinders_avx2(const CapsuleSoa& cylinders, const CuboidSet& set);
bool cuboids_vs_cylinders_avx512(const CapsuleSoa& cylinders, const CuboidSet& set);
inline constexpr lanewright::KernelInstances<CuboidsVsCylinders> cuboids_vs_cylinders_instances = {
    cuboids_vs_cylinders_scalar, cuboids_vs_cylinders_sse41, cuboids_vs_cylinders_avx, cuboids_vs_cylinders_avx2,
    cuboids_vs_cylinders_avx512};

}  // namespace vrell
