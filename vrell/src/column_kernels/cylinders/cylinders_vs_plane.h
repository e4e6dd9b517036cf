// Whether any flat-capped cylinder of a cylinder member set reaches the half-space
// dot(n, x) <= d of one plane (the normal used as stored). A cylinder is first screened by its
// bounding sphere, ((n.x bx + n.y by) + n.z bz - br) - d <= 0; one that passes (P = p1, D = dir,
// r = radius) reaches the half-space when m - k r <= d (the cylinder's own test of a plane), with
// m the lower of a = dot(n, P) and b = dot(n, P + D) ignoring a NaN one, and
// k = sqrt(max(1 - (nd nd) / W, 0))
// (NaN gives 0) for W = dot(D, D) > 2^-23 and nd = dot(n, D), else k = 1. For a unit normal k
// is the sine of the angle between axis and normal, so k r is how far a cap disc reaches along
// -n and the test is exact; a cylinder with W <= 2^-23 is the sphere of radius r around the
// lower end. The kernels read item columns 0 .. 6 (never rdv) and the four bounds columns.
//
// Every member counts a cylinder only when its own screen passes, so every member gives the
// scalar member's answer for any store. The screen measures against plane_screen_form of the
// plane, so it rejects no cylinder that its exact test accepts, for any normal length, while the
// bounds enclose their cylinders (rounding at the boundary aside).
#pragma once

#include "member_sets/bounded_set.h"
#include "shapes/records.h"
#include "varying/kernel_tables.h"

namespace vrell {

using CylindersVsPlane = bool (*)(const CapsuleSet& set, const Plane& plane);

bool cylinders_vs_plane_scalar(const CapsuleSet& set, const Plane& plane);
bool cylinders_vs_plane_sse41(const CapsuleSet& set, const Plane& plane);
bool cylinders_vs_plane_avx(const CapsuleSet& set, const Plane& plane);
bool cylinders_vs_plane_avx2(const CapsuleSet& set, const Plane& plane);
bool cylinders_vs_plane_avx512(const CapsuleSet& set, const Plane& plane);
inline constexpr lanewright::KernelInstances<CylindersVsPlane> cylinders_vs_plane_instances = {
    cylinders_vs_plane_scalar, cylinders_vs_plane_sse41, cylinders_vs_plane_avx, cylinders_vs_plane_avx2,
    cylinders_vs_plane_avx512};

}  // namespace vrell
