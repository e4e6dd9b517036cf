// Whether any capsule of a capsule member set touches one oriented cuboid. A capsule is first
// screened by its bounding sphere against the cuboid's (`box_bounds`: the box centre c, which is
// also the centre of the exact test, and a radius enclosing the box); one that passes is decided
// in the box's frame (axes taken as orthonormal): with w = p1 - c, s_k = (a_k.x w.x + a_k.y w.y)
// + a_k.z w.z and u_k the same of dir, the capsule touches the box when the segment s + t u comes
// within its radius of |x_k| <= h_k at one of the 28 parameters of segment_box_samples.h, with
// r2 = radius * radius. The kernels read item columns 0 .. 6 (never rdv) and the four bounds
// columns.
//
// Every member counts a capsule only when its own screen passes, so every member gives the
// scalar member's answer for any store. A capsule with a NaN in p1 or dir, whose exact test
// counts that axis as inside, fails its screen and never counts.
#pragma once

#include "geom/vec3f.h"
#include "member_sets/bounded_set.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

using CapsulesVsCuboid = bool (*)(const CapsuleSet& set, const Sphere& box_bounds, const Vec3f (&axes)[3],
                                  const Vec3f& half_extents);

bool capsules_vs_cuboid_scalar(const CapsuleSet& set, const Sphere& box_bounds, const Vec3f (&axes)[3],
                               const Vec3f& half_extents);
bool capsules_vs_cuboid_sse41(const CapsuleSet& set, const Sphere& box_bounds, const Vec3f (&axes)[3],
                              const Vec3f& half_extents);
bool capsules_vs_cuboid_avx(const CapsuleSet& set, const Sphere& box_bounds, const Vec3f (&axes)[3],
                            const Vec3f& half_extents);
bool capsules_vs_cuboid_avx2(const CapsuleSet& set, const Sphere& box_bounds, const Vec3f (&axes)[3],
                             const Vec3f& half_extents);
bool capsules_vs_cuboid_avx512(const CapsuleSet& set, const Sphere& box_bounds, const Vec3f (&axes)[3],
                               const Vec3f& half_extents);
inline constexpr lanewright::KernelInstances<CapsulesVsCuboid> capsules_vs_cuboid_instances = {
    capsules_vs_cuboid_scalar, capsules_vs_cuboid_sse41, capsules_vs_cuboid_avx, capsules_vs_cuboid_avx2,
    capsules_vs_cuboid_avx512};

}  // namespace vrell
