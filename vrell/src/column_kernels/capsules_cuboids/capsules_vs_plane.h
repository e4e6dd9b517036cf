// Whether any capsule of a capsule member set reaches the half-space dot(n, x) <= d of a plane
// (the normal used as stored). A capsule is first screened by its bounding sphere (bounds row
// i) in the plane form (dot(n, c_i) - r_i) - d <= 0; one that passes is a hit when
// m - d <= radius, where m is the NaN-ignoring minimum of A = dot(n, p1) and
// B = dot(n, p1 + dir) (the end point formed component by component first): the comparison of
// the capsule's own test of a plane, so that the pair answers alike on every path. The radius is not
// scaled by |n|; rdv is not read. Comparisons are ordered: a NaN is no hit.
//
// Every member counts a capsule only when its own screen passes, so every member gives the
// scalar member's answer for any store. The screen measures against plane_screen_form of the
// plane, so it rejects no capsule that its exact test accepts, for any normal length, while the
// bounding spheres are those the member sets store (rounding at the boundary aside).
#pragma once

#include "member_sets/bounded_set.h"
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
