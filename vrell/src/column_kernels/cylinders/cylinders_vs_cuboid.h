// Whether some cylinder of a cylinder member set may touch one oriented cuboid: a reject filter,
// whose false proves that no cylinder touches the box (for orthonormal axes and bounds that
// enclose each cylinder's capsule) and whose true only leaves candidates. A cylinder is first
// screened by its bounding sphere against `box_bounds` (the box centre c, also the centre of the
// exact test, and a radius enclosing the box). One that passes is a candidate when
//   - the capsule of its radius around its axis touches the box: in the box's frame
//     (w = p1 - c, s_k = (a_k.x w.x + a_k.y w.y) + a_k.z w.z, u_k the same of dir)
//     segment_box_samples with r2 = radius * radius; or
//   - one of the box's eight corners (world coordinates, corner 4 b0 + 2 b1 + b2 at
//     ((c +- h0 a0) +- h1 a1) +- h2 a2, + where b_k is 1, as cuboid_corner_columns builds them)
//     lies in the cylinder (point_in_cylinder with the row's rdv).
// The kernels read all eight item columns and the four bounds columns.
//
// Every member counts a cylinder only when its own screen passes, so every member gives the
// scalar member's answer for any store. A cylinder with a NaN in p1 or dir, whose capsule test
// counts it as inside the box's slabs, fails its screen and never counts.
#pragma once

#include "cuboid/segment_samples_in_box.h"
#include "geom/vec3f.h"
#include "member_sets/bounded_set.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

using CylindersVsCuboid = bool (*)(const CapsuleSet& set, const Sphere& box_bounds, const Vec3f (&axes)[3],
                                   const Vec3f& half_extents, const float (&corner_x)[kAxisSamples],
                                   const float (&corner_y)[kAxisSamples], const float (&corner_z)[kAxisSamples]);

bool cylinders_vs_cuboid_scalar(const CapsuleSet& set, const Sphere& box_bounds, const Vec3f (&axes)[3],
                                const Vec3f& half_extents, const float (&corner_x)[kAxisSamples],
                                const float (&corner_y)[kAxisSamples], const float (&corner_z)[kAxisSamples]);
bool cylinders_vs_cuboid_sse41(const CapsuleSet& set, const Sphere& box_bounds, const Vec3f (&axes)[3],
                               const Vec3f& half_extents, const float (&corner_x)[kAxisSamples],
                               const float (&corner_y)[kAxisSamples], const float (&corner_z)[kAxisSamples]);
bool cylinders_vs_cuboid_avx(const CapsuleSet& set, const Sphere& box_bounds, const Vec3f (&axes)[3],
                             const Vec3f& half_extents, const float (&corner_x)[kAxisSamples],
                             const float (&corner_y)[kAxisSamples], const float (&corner_z)[kAxisSamples]);
bool cylinders_vs_cuboid_avx2(const CapsuleSet& set, const Sphere& box_bounds, const Vec3f (&axes)[3],
                              const Vec3f& half_extents, const float (&corner_x)[kAxisSamples],
                              const float (&corner_y)[kAxisSamples], const float (&corner_z)[kAxisSamples]);
bool cylinders_vs_cuboid_avx512(const CapsuleSet& set, const Sphere& box_bounds, const Vec3f (&axes)[3],
                                const Vec3f& half_extents, const float (&corner_x)[kAxisSamples],
                                const float (&corner_y)[kAxisSamples], const float (&corner_z)[kAxisSamples]);
inline constexpr lanewright::KernelInstances<CylindersVsCuboid> cylinders_vs_cuboid_instances = {
    cylinders_vs_cuboid_scalar, cylinders_vs_cuboid_sse41, cylinders_vs_cuboid_avx, cylinders_vs_cuboid_avx2,
    cylinders_vs_cuboid_avx512};

}  // namespace vrell
