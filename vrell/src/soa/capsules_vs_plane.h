// Whether any capsule of a capsule member set reaches the half-space dot(n, x) <= d of a plane
// (the normal used as stored). A capsule is first screened by its bounding sphere (bounds row
// i) in the plane form (dot(n, c_i) - r_i) - d <= 0; one that passes is a hit when
// (m - radius) - d <= 0, where m is the NaN-ignoring minimum of A = dot(n, p1) and
// B = dot(n, p1 + dir) (the end point formed component by component first). The radius is not
// scaled by |n|; rdv is not read. Comparisons are ordered: a NaN is no hit.
//
// The scalar member counts a capsule only when its own screen passes. A lane member counts a
// capsule by its exact test whenever some capsule of its chunk passes the screen; the answers
// agree when |n| <= 1 and the bounding spheres are those the member sets store, except where
// rounding decides a comparison at the boundary.
#pragma once

#include "shape_soa/bounded_set.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

using CapsulesVsPlane = bool (*)(const CapsuleSet& set, const Plane& plane);

bool capsules_vs_plane_scalar(const CapsuleSet& set, const Plane& plane);
bool capsules_vs_plane_sse41(const CapsuleSet& set, const Plane& plane);
bool capsules_vs_plane_avx(const CapsuleSet& set, const Plane& plane);
bool capsules_vs_plane_avx2(const CapsuleSet& set, const Plane& plane);
bool capsules_vs_plane_avx512(const CapsuleSet& set, const Plane& plane);
inline constexpr lanewright::KernelInstances<CapsulesVsPlane> capsules_vs_plane_instances = {
    capsules_vs_plane_scalar, capsules_vs_plane_sse41, capsules_vs_plane_avx, capsules_vs_plane_avx2,
    capsules_vs_plane_avx512};

}  // namespace vrell
