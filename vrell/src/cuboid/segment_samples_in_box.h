// Whether a segment has a point inside a box, tested at given parameters along it. The segment
// p + u t and the box [-h, h] are in the box's own frame. For each parameter t, in order:
// q_k = u_k * t + p_k (product, then sum), e_k = max(|q_k| - h_k, 0) with a NaN excess taken as
// 0, and the point is inside when (e0^2 + e1^2) + e2^2 <= 0 in f32 (an excess whose square
// underflows counts as inside). Every instance gives the same answer for the same input.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "varying/kernel_tables.h"

namespace vrell {

inline constexpr std::size_t kAxisSamples = 8;

using SegmentSamplesInBox = bool (*)(const float (&t)[kAxisSamples], Vec3f p, Vec3f u, Vec3f h);

bool segment_samples_in_box_scalar(const float (&t)[kAxisSamples], Vec3f p, Vec3f u, Vec3f h);
bool segment_samples_in_box_sse41(const float (&t)[kAxisSamples], Vec3f p, Vec3f u, Vec3f h);
bool segment_samples_in_box_avx(const float (&t)[kAxisSamples], Vec3f p, Vec3f u, Vec3f h);
bool segment_samples_in_box_avx2(const float (&t)[kAxisSamples], Vec3f p, Vec3f u, Vec3f h);
bool segment_samples_in_box_avx512(const float (&t)[kAxisSamples], Vec3f p, Vec3f u, Vec3f h);
inline constexpr lanewright::KernelInstances<SegmentSamplesInBox> segment_samples_in_box_instances = {
    segment_samples_in_box_scalar, segment_samples_in_box_sse41, segment_samples_in_box_avx,
    segment_samples_in_box_avx2, segment_samples_in_box_avx512};

// The instance of the current level.
bool segment_samples_in_box_dispatch(const float (&t)[kAxisSamples], Vec3f p, Vec3f u, Vec3f h);

}  // namespace vrell
