// Whether any cuboid of a cuboid member set reaches the half-space dot(n, x) <= d of a plane
// (the normal used as stored). A cuboid is first screened by its bounding sphere (bounds row
// i) in the plane form (dot(n, c_i) - r_i) - d <= 0; one that passes is a hit when
// dot(n, centre) - S <= d (the box's own test of a plane), with the support S = ((0 + |dot(n, a_0)| * h_0) +
// |dot(n, a_1)| * h_1) + |dot(n, a_2)| * h_2. Comparisons are ordered: a NaN is no hit.
// dot(n, v) is (n.x * v.x + n.y * v.y) + n.z * v.z.
//
// Every member counts a cuboid only when its own screen passes, so every member gives the
// scalar member's answer for any store. The screen measures against plane_screen_form of the
// plane, so it rejects no cuboid that reaches the half-space, for any normal length, while
// every bounding sphere contains its cuboid (rounding at the boundary aside).
#pragma once

#include "member_sets/bounded_set.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

using CuboidsVsPlane = bool (*)(const CuboidSet& set, const Plane& plane);

bool cuboids_vs_plane_scalar(const CuboidSet& set, const Plane& plane);
bool cuboids_vs_plane_sse41(const CuboidSet& set, const Plane& plane);
bool cuboids_vs_plane_avx(const CuboidSet& set, const Plane& plane);
bool cuboids_vs_plane_avx2(const CuboidSet& set, const Plane& plane);
bool cuboids_vs_plane_avx512(const CuboidSet& set, const Plane& plane);
inline constexpr lanewright::KernelInstances<CuboidsVsPlane> cuboids_vs_plane_instances = {
    cuboids_vs_plane_scalar, cuboids_vs_plane_sse41, cuboids_vs_plane_avx, cuboids_vs_plane_avx2,
    cuboids_vs_plane_avx512};

}  // namespace vrell
