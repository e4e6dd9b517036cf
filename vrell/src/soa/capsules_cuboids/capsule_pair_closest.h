// Whether two capsules touch, lane by lane, for per-set units (include after the set header):
// the clamped closest points of the query axis Q + s E (|E|^2 = e, its reciprocal inv formed once
// per call) and an element axis P + t D, then (re + rq)^2 >= |(E s_f + Q) - (P + D t_f)|^2
// (ordered). With r = Q - P, W = D.D, X = r.D, A = E.r, Y = E.D and den = e W - Y Y:
//   s = clamp((Y X - A W) / den) when |den| > eps e W, else 0 (also for a NaN den);
//   t_raw = (Y s + X) / W, t = clamp(t_raw);
//   s_at0 = clamp((0 - A) inv), s_at1 = clamp((Y - A) inv);
//   W <= eps: s_f = s_at0, t_f = 0 (the element is the sphere at P); otherwise s_f = s_at1 when
//   t_raw > 1, s_at0 when t_raw < 0, else s, and t_f = t.
// clamp is max(., 0) (NaN gives 0) then min(., 1). Dot products are (x + y) + z. Every quotient
// is formed and dropped by the selects where its guard fails.
//
// The axes count as parallel when the squared sine of their angle, den / (e W), is at most
// eps = 2^-23: measured against e W (the product den is formed from), the guard means the same
// for axes of every length, where an absolute bound would take short crossing axes for parallel
// ones (den grows with the fourth power of the lengths).
#pragma once

#if !defined(LANEWRIGHT_SET)
#error "capsule_pair_closest.h belongs to per-set units"
#endif

namespace vrell::LANEWRIGHT_SET {
namespace {

using P = LANEWRIGHT_SET_NAMESPACE::Lanes;

// The query capsule and the constants, broadcast once per kernel call.
struct CapsulePairQuery {
  P::F zero, one, eps;
  P::F Q[3], E[3];
  P::F rq, e, inv;
};

inline P::F pair_dot(const P::F (&a)[3], const P::F (&b)[3]) {
  return P::add(P::add(P::mul(a[0], b[0]), P::mul(a[1], b[1])), P::mul(a[2], b[2]));
}

inline P::M LANEWRIGHT_SET_NAME(capsule_pair_closest)(const CapsulePairQuery& q, const P::F (&p)[3],
                                                       const P::F (&d)[3], P::F re) {
  const auto clamp = [&](P::F v) { return P::min(P::max(v, q.zero), q.one); };
  P::F r[3];
  for (int k = 0; k < 3; ++k) r[k] = P::sub(q.Q[k], p[k]);
  const P::F W = pair_dot(d, d);
  const P::F X = pair_dot(r, d);
  const P::F A = pair_dot(q.E, r);
  const P::F Y = pair_dot(q.E, d);
  const P::F eW = P::mul(q.e, W);
  const P::F den = P::sub(eW, P::mul(Y, Y));
  const P::F s = P::select(P::gt(P::abs(den), P::mul(q.eps, eW)), q.zero,
                           clamp(P::div(P::sub(P::mul(Y, X), P::mul(A, W)), den)));
  const P::F t_raw = P::div(P::add(P::mul(Y, s), X), W);
  const P::F t = clamp(t_raw);
  const P::F s_at0 = clamp(P::mul(P::sub(q.zero, A), q.inv));
  const P::F s_at1 = clamp(P::mul(P::sub(Y, A), q.inv));
  P::F s_f = P::select(P::lt(t_raw, q.zero), s, s_at0);
  s_f = P::select(P::gt(t_raw, q.one), s_f, s_at1);
  const P::M degenerate = P::le(W, q.eps);
  s_f = P::select(degenerate, s_f, s_at0);
  const P::F t_f = P::select(degenerate, t, q.zero);
  P::F g[3];
  for (int k = 0; k < 3; ++k)
    g[k] = P::sub(P::add(P::mul(q.E[k], s_f), q.Q[k]), P::add(p[k], P::mul(d[k], t_f)));
  const P::F reach = P::add(re, q.rq);
  return P::le(pair_dot(g, g), P::mul(reach, reach));
}

}  // namespace
}  // namespace vrell::LANEWRIGHT_SET
