// Whether a segment comes within a radius of a box, tested at given parameters along it. The
// segment s + u t and the box [-h, h] are in the box's own frame. For each parameter t, in
// order: q_k = u_k * t + s_k (product, then sum), e_k = |q_k| - h_k, replaced by 0 unless
// e_k >= 0 (so a NaN excess counts as 0), and the point is near when (e0^2 + e1^2) + e2^2 <= r_sq
// (false with a NaN). Every instance gives the same answer for the same input.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

inline constexpr std::size_t kCapsuleBoxCandidates = 28;

using CapsuleSamplesVsBox = bool (*)(const float (&t)[kCapsuleBoxCandidates], Vec3f s, Vec3f u, Vec3f h,
                                     float r_sq);

bool capsule_samples_vs_box_scalar(const float (&t)[kCapsuleBoxCandidates], Vec3f s, Vec3f u, Vec3f h, float r_sq);
bool capsule_samples_vs_box_sse41(const float (&t)[kCapsuleBoxCandidates], Vec3f s, Vec3f u, Vec3f h, float r_sq);
bool capsule_samples_vs_box_avx(const float (&t)[kCapsuleBoxCandidates], Vec3f s, Vec3f u, Vec3f h, float r_sq);
bool capsule_samples_vs_box_avx2(const float (&t)[kCapsuleBoxCandidates], Vec3f s, Vec3f u, Vec3f h, float r_sq);
bool capsule_samples_vs_box_avx512(const float (&t)[kCapsuleBoxCandidates], Vec3f s, Vec3f u, Vec3f h, float r_sq);
inline constexpr lanewright::KernelInstances<CapsuleSamplesVsBox> capsule_samples_vs_box_instances = {
    capsule_samples_vs_box_scalar, capsule_samples_vs_box_sse41, capsule_samples_vs_box_avx,
    capsule_samples_vs_box_avx2, capsule_samples_vs_box_avx512};

// The instance of the current level.
bool capsule_samples_vs_box_dispatch(const float (&t)[kCapsuleBoxCandidates], Vec3f s, Vec3f u, Vec3f h,
                                     float r_sq);

}  // namespace vrell
