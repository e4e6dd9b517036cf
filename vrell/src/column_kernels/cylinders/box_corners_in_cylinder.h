// Whether a point lies in a closed flat-capped cylinder, lane by lane, for per-set units
// (include after the set header): with d = c - p1, t = ((d.x dir.x + d.y dir.y) + d.z dir.z) rdv
// and e = d - dir t, the point is inside when 0 <= t, t <= 1 and (e.x^2 + e.y^2) + e.z^2 <= r2,
// every comparison ordered (a NaN t or distance is outside). rdv = 0 (a degenerate axis) makes
// t = 0 for a finite point, so the test becomes |c - p1|^2 <= r2. The store kernels call it once
// per box corner; the scalar kernels use point_in_cylinder, the same steps in the same order.
#pragma once

#if !defined(LANEWRIGHT_SET)
#error "box_corners_in_cylinder.h belongs to per-set units"
#endif

namespace vrell::LANEWRIGHT_SET {
namespace {

using P = LANEWRIGHT_SET_NAMESPACE::Lanes;

inline P::M LANEWRIGHT_SET_NAME(box_corners_in_cylinder)(P::F zero, P::F one, const P::F (&c)[3],
                                                          const P::F (&p1)[3], const P::F (&dir)[3], P::F rdv,
                                                          P::F r2) {
  P::F d[3];
  for (int k = 0; k < 3; ++k) d[k] = P::sub(c[k], p1[k]);
  const P::F t = P::mul(P::add(P::add(P::mul(d[0], dir[0]), P::mul(d[1], dir[1])), P::mul(d[2], dir[2])), rdv);
  const P::M in_range = P::mask_and(P::le(zero, t), P::le(t, one));
  P::F e[3];
  for (int k = 0; k < 3; ++k) e[k] = P::sub(d[k], P::mul(dir[k], t));
  const P::F dist2 = P::add(P::add(P::mul(e[0], e[0]), P::mul(e[1], e[1])), P::mul(e[2], e[2]));
  return P::mask_and(in_range, P::le(dist2, r2));
}

}  // namespace
}  // namespace vrell::LANEWRIGHT_SET
