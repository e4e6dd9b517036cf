// The scalar instance and the dispatcher of capsule_samples_vs_box (baseline code).
#include "cuboid/capsule_samples_vs_box.h"

#include <cmath>

#include "varying/dispatch.h"

namespace vrell {

namespace {

// |q| - h, or 0 unless that is >= 0.
float excess(float q, float h) {
  const float e = std::fabs(q) - h;
  return e >= 0.0f ? e : 0.0f;
}

}  // namespace

bool capsule_samples_vs_box_scalar(const float (&t)[kCapsuleBoxCandidates], Vec3f s, Vec3f u, Vec3f h, float r_sq) {
  for (float ti : t) {
    const float ex = excess(u.x * ti + s.x, h.x);
    const float ey = excess(u.y * ti + s.y, h.y);
    const float ez = excess(u.z * ti + s.z, h.z);
    if ((ex * ex + ey * ey) + ez * ez <= r_sq) return true;
  }
  return false;
}

bool capsule_samples_vs_box_dispatch(const float (&t)[kCapsuleBoxCandidates], Vec3f s, Vec3f u, Vec3f h,
                                     float r_sq) {
  return lanewright::dispatch(capsule_samples_vs_box_instances, t, s, u, h, r_sq);
}

}  // namespace vrell
