// The scalar instance and the dispatcher of segment_samples_in_box (baseline code).
#include "cuboid/segment_samples_in_box.h"

#include <cmath>

#include "geom/minmax.h"
#include "varying/dispatch.h"

namespace vrell {

// The parameters are used as given, without clamping, so one outside [0, 1] tests a point beyond
// the segment's ends.
bool segment_samples_in_box_scalar(const float (&t)[kAxisSamples], Vec3f p, Vec3f u, Vec3f h) {
  for (float ti : t) {
    const float ex = max_ignoring_nan(std::fabs(u.x * ti + p.x) - h.x, 0.0f);
    const float ey = max_ignoring_nan(std::fabs(u.y * ti + p.y) - h.y, 0.0f);
    const float ez = max_ignoring_nan(std::fabs(u.z * ti + p.z) - h.z, 0.0f);
    // No term is negative, so one positive square rejects the sample: |q| = 2 against h = 1 gives
    // 1 on that axis.
    if ((ex * ex + ey * ey) + ez * ez <= 0.0f) return true;
  }
  return false;
}

bool segment_samples_in_box_dispatch(const float (&t)[kAxisSamples], Vec3f p, Vec3f u, Vec3f h) {
  return lanewright::dispatch(segment_samples_in_box_instances, t, p, u, h);
}

}  // namespace vrell
