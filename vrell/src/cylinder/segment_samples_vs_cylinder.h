// Whether a capsule comes within its radius rc of a flat-capped solid cylinder, tested at given
// parameters along the capsule's axis P + D t. The cylinder runs from C to C + A with radius Rc,
// k = 1 / |A|^2 (0 for a degenerate axis) and eA = |A|^2. For each parameter t, in order:
//   v = (D t + P) - C; m = dot(A, v) k, the axial position (0 and 1 are the cap planes);
//   rho^2 = |v - A m|^2; m' = min(1, max(m, 0)) (a NaN m gives 0); o = (m - m')^2 eA;
//   near the side:  0 <= m <= 1 and rho^2 <= (Rc + rc)^2;
//   near a cap:     rho^2 <= Rc^2 and o <= rc^2;
//   near the rim:   W = ((rho^2 + Rc^2) + o) - rc^2 <= 0, or W^2 <= ((Rc^2) rho^2) 4,
// the last being (rho - Rc)^2 + o <= rc^2 without a square root. The three tests together hold
// exactly when the point is within rc of the solid cylinder; every comparison is false with a
// NaN. Every instance gives the same answer for the same input.
#pragma once

#include "cuboid/segment_samples_in_box.h"
#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

using SegmentSamplesVsCylinder = bool (*)(const float (&t)[kAxisSamples], Vec3f P, Vec3f D, Vec3f C, Vec3f A,
                                          float k, float Rc, float rc, float eA);

bool segment_samples_vs_cylinder_scalar(const float (&t)[kAxisSamples], Vec3f P, Vec3f D, Vec3f C, Vec3f A, float k,
                                        float Rc, float rc, float eA);
bool segment_samples_vs_cylinder_sse41(const float (&t)[kAxisSamples], Vec3f P, Vec3f D, Vec3f C, Vec3f A, float k,
                                       float Rc, float rc, float eA);
bool segment_samples_vs_cylinder_avx(const float (&t)[kAxisSamples], Vec3f P, Vec3f D, Vec3f C, Vec3f A, float k,
                                     float Rc, float rc, float eA);
bool segment_samples_vs_cylinder_avx2(const float (&t)[kAxisSamples], Vec3f P, Vec3f D, Vec3f C, Vec3f A, float k,
                                      float Rc, float rc, float eA);
bool segment_samples_vs_cylinder_avx512(const float (&t)[kAxisSamples], Vec3f P, Vec3f D, Vec3f C, Vec3f A, float k,
                                        float Rc, float rc, float eA);
inline constexpr lanewright::KernelInstances<SegmentSamplesVsCylinder> segment_samples_vs_cylinder_instances = {
    segment_samples_vs_cylinder_scalar, segment_samples_vs_cylinder_sse41, segment_samples_vs_cylinder_avx,
    segment_samples_vs_cylinder_avx2, segment_samples_vs_cylinder_avx512};

// The instance of the current level.
bool segment_samples_vs_cylinder_dispatch(const float (&t)[kAxisSamples], Vec3f P, Vec3f D, Vec3f C, Vec3f A,
                                          float k, float Rc, float rc, float eA);

}  // namespace vrell
