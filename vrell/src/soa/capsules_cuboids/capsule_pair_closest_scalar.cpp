/*
 * Tests two capsules on single values by the closest points of their axes, following the lane
 * kernel operation by operation.
 */
#include "soa/capsules_cuboids/capsule_pair_closest_scalar.h"

#include <cmath>

#include "geom/minmax.h"
#include "shapes/derive.h"

namespace vrell {

bool capsule_pair_closest_scalar(const CapsulePairQueryScalar& q, Vec3f P, Vec3f D, float re) {
  const Vec3f r = sub(q.Q, P);
  const float W = dot(D, D);
  const float X = dot(r, D);
  const float A = dot(q.E, r);
  const float Y = dot(q.E, D);
  const float eW = q.e * W;
  const float den = eW - Y * Y;
  const float quotient = (Y * X - A * W) / den;  // formed in every case, as in the lanes
  // Parallel axes start from s = 0 and rely on the end cases below: Q = (0, 0, 0), E = D = (2, 0,
  // 0), P = (5, 0, 0) give t_raw = -2.5, so s_f becomes 1 and the gap is 3.
  const float s = std::fabs(den) > kDegenerate * eW ? clamp01_nan_zero(quotient) : 0.0f;
  const float t_raw = (Y * s + X) / W;
  const float t = clamp01_nan_zero(t_raw);
  const float s_at0 = clamp01_nan_zero((0.0f - A) * q.inv);
  const float s_at1 = clamp01_nan_zero((Y - A) * q.inv);
  float s_f = s, t_f = t;
  // Tested first, since t_raw divides by W and may be infinite or NaN here.
  if (W <= kDegenerate) {
    s_f = s_at0, t_f = 0.0f;
  } else if (t_raw > 1.0f) {
    s_f = s_at1;
  } else if (t_raw < 0.0f) {
    s_f = s_at0;
  }
  const Vec3f cq{q.E.x * s_f + q.Q.x, q.E.y * s_f + q.Q.y, q.E.z * s_f + q.Q.z};
  const Vec3f ce{P.x + D.x * t_f, P.y + D.y * t_f, P.z + D.z * t_f};
  const Vec3f g = sub(cq, ce);
  const float reach = re + q.rq;
  return reach * reach >= dot(g, g);
}

}  // namespace vrell
