// The squared distance from points to solid flat-capped cylinders, lane by lane, for per-set
// units (include after the set header). Point S, cylinder base C, axis A, radius R, reciprocal
// rdv and AA = |A|^2 (both given, not recomputed):
//   w = S - C; u = ((w.x A.x + w.y A.y) + w.z A.z) rdv; p = w - A u; perp2 = (p.x^2 + p.y^2) + p.z^2;
//   excess = u - clamp(u), clamp being max(., 0) (NaN gives 0) then min(., 1);
//   radial = 0 when perp2 <= R R (ordered), else (sqrt(perp2) - R)^2;
//   the result is radial + (excess excess) AA.
// rdv = 0 (a degenerate axis) makes u and excess 0: the distance to the ball of radius R at C.
#pragma once

#if !defined(LANEWRIGHT_SET)
#error "cylinder_axis_samples.h belongs to per-set units"
#endif

namespace vrell::LANEWRIGHT_SET {
namespace {

using P = LANEWRIGHT_SET_NAMESPACE::Lanes;

inline P::F LANEWRIGHT_SET_NAME(cylinder_axis_samples)(P::F zero, P::F one, const P::F (&S)[3], const P::F (&C)[3],
                                                        const P::F (&A)[3], P::F rdv, P::F R, P::F AA) {
  P::F w[3];
  for (int k = 0; k < 3; ++k) w[k] = P::sub(S[k], C[k]);
  const P::F u = P::mul(P::add(P::add(P::mul(w[0], A[0]), P::mul(w[1], A[1])), P::mul(w[2], A[2])), rdv);
  P::F p[3];
  for (int k = 0; k < 3; ++k) p[k] = P::sub(w[k], P::mul(A[k], u));
  const P::F perp2 = P::add(P::add(P::mul(p[0], p[0]), P::mul(p[1], p[1])), P::mul(p[2], p[2]));
  const P::F excess = P::sub(u, P::min(P::max(u, zero), one));
  const P::F gap = P::sub(P::sqrt(perp2), R);
  const P::F radial = P::select(P::le(perp2, P::mul(R, R)), P::mul(gap, gap), zero);
  return P::add(radial, P::mul(P::mul(excess, excess), AA));
}

}  // namespace
}  // namespace vrell::LANEWRIGHT_SET
