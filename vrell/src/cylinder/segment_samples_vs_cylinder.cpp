// The scalar instance and the dispatcher of segment_samples_vs_cylinder (baseline code).
#include "cylinder/segment_samples_vs_cylinder.h"

#include "geom/minmax.h"
#include "varying/dispatch.h"

namespace vrell {

bool segment_samples_vs_cylinder_scalar(const float (&t)[kAxisSamples], Vec3f P, Vec3f D, Vec3f C, Vec3f A, float k,
                                        float Rc, float rc, float eA) {
  const float side_sq = (Rc + rc) * (Rc + rc);
  const float Rc_sq = Rc * Rc;
  const float rc_sq = rc * rc;
  for (float ti : t) {
    const float vx = (D.x * ti + P.x) - C.x;
    const float vy = (D.y * ti + P.y) - C.y;
    const float vz = (D.z * ti + P.z) - C.z;
    // With k = 0, m is 0 for finite input, and the side test becomes a ball of radius Rc + rc
    // around C.
    const float m = ((A.x * vx + A.y * vy) + A.z * vz) * k;
    const float rx = vx - A.x * m, ry = vy - A.y * m, rz = vz - A.z * m;
    const float rho_sq = (rx * rx + ry * ry) + rz * rz;
    if (m >= 0.0f && m <= 1.0f && rho_sq <= side_sq) return true;
    // Zero between the caps; m = 1.5 with eA = 4 gives 0.5 and o = 1, the squared distance past
    // the cap.
    const float beyond = m - min_ignoring_nan(1.0f, max_ignoring_nan(m, 0.0f));
    const float o = (beyond * beyond) * eA;
    if (rho_sq <= Rc_sq && o <= rc_sq) return true;
    const float W = ((rho_sq + Rc_sq) + o) - rc_sq;
    // W <= 0 needs its own test because squaring loses the sign. For Rc = 1, rho_sq = 16, o = 16,
    // rc = 5, W is 8 and 64 <= 64 just touches.
    if (W <= 0.0f || W * W <= (Rc_sq * rho_sq) * 4.0f) return true;
  }
  // False covers the samples alone; the capsule may still touch between them.
  return false;
}

bool segment_samples_vs_cylinder_dispatch(const float (&t)[kAxisSamples], Vec3f P, Vec3f D, Vec3f C, Vec3f A,
                                          float k, float Rc, float rc, float eA) {
  return lanewright::dispatch(segment_samples_vs_cylinder_instances, t, P, D, C, A, k, Rc, rc, eA);
}

}  // namespace vrell
