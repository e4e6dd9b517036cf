// The scalar member of the segment-against-box sub-test (segment_box_samples.h has the lane
// members and the parameters): whether the segment s + t u, t in [0, 1], comes within sqrt(r2)
// of the box |x_k| <= h_k, in the box's frame. Each distance is computed inline as
// (e_0^2 + e_1^2) + e_2^2 with e_k = |u_k t + s_k| - h_k, replaced by 0 unless it exceeds 0
// (a NaN e_k gives 0). Baseline code.
#pragma once

#if defined(LANEWRIGHT_SET)
#error "segment_box_samples_scalar.h belongs to baseline units"
#endif

namespace vrell {

bool segment_box_samples_scalar(const float (&s)[3], const float (&u)[3], const float (&h)[3], float r2);

}  // namespace vrell
