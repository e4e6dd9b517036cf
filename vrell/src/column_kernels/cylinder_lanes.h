// The lane-group cylinder test shared by the sphere-set and point-set cylinder families, for
// per-set units. For centres x, y, z and reach terms (R + r)^2, r^2 per lane (the point set
// passes splats of values computed once), in f32 and in this order:
//   e = centre - p1; s = ((dir.x * e.x + dir.y * e.y) + dir.z * e.z) * rdv;
//   c = min(max(s, 0), 1), ignoring a NaN s; rho = e - dir * s; q2 = (rho.x^2 + rho.y^2) + rho.z^2;
//   w = ((s - c) * (s - c)) * D2; in_span = 0 <= s and s <= 1; side = q2 <= (R + r)^2;
//   B = ((R^2 + q2) + w) - r^2; cap = B <= 0 or B * B <= (q2 * R^2) * 4 or (q2 <= R^2 and w <= r^2);
//   hit = (in_span and side) or (not in_span and cap).
#pragma once

#if !defined(LANEWRIGHT_SET)
#error "cylinder_lanes.h belongs to per-set units"
#endif

#include "geom/vec3f.h"

namespace vrell::LANEWRIGHT_SET {
namespace {

using P = LANEWRIGHT_SET_NAMESPACE::Lanes;

struct CylinderQuery {
  P::F px, py, pz, ex, ey, ez;
  P::F R2, D2, zero, one, four;
  float rdv;
};

inline P::M cylinder_lanes_touch(const CylinderQuery& q, P::F x, P::F y, P::F z, P::F reach2, P::F r2) {
  const P::F dx = P::sub(x, q.px);
  const P::F dy = P::sub(y, q.py);
  const P::F dz = P::sub(z, q.pz);
  const P::F s = P::mul(P::add(P::add(P::mul(q.ex, dx), P::mul(q.ey, dy)), P::mul(q.ez, dz)), P::splat(q.rdv));
  const P::F c = P::min(P::max(s, q.zero), q.one);
  const P::F rx = P::sub(dx, P::mul(q.ex, s));
  const P::F ry = P::sub(dy, P::mul(q.ey, s));
  const P::F rz = P::sub(dz, P::mul(q.ez, s));
  const P::F q2 = P::add(P::add(P::mul(rx, rx), P::mul(ry, ry)), P::mul(rz, rz));
  const P::F over = P::sub(s, c);
  const P::F w = P::mul(P::mul(over, over), q.D2);
  const P::M in_span = P::mask_and(P::le(q.zero, s), P::le(s, q.one));
  const P::M side = P::le(q2, reach2);
  const P::F B = P::sub(P::add(P::add(q.R2, q2), w), r2);
  const P::M cap = P::mask_or(P::mask_or(P::le(B, q.zero), P::le(P::mul(B, B), P::mul(P::mul(q2, q.R2), q.four))),
                              P::mask_and(P::le(q2, q.R2), P::le(w, r2)));
  return P::mask_or(P::mask_and(in_span, side), P::mask_and(P::mask_not(in_span), cap));
}

inline CylinderQuery cylinder_query(const Vec3f& p1, const Vec3f& dir, float rdv, float radius, float axis_len_sq) {
  return CylinderQuery{P::splat(p1.x),          P::splat(p1.y),      P::splat(p1.z), P::splat(dir.x),
                       P::splat(dir.y),         P::splat(dir.z),     P::splat(radius * radius),
                       P::splat(axis_len_sq),   P::zero(),           P::splat(1.0f), P::splat(4.0f),
                       rdv};
}

}  // namespace
}  // namespace vrell::LANEWRIGHT_SET
