// Whether two capsules touch, lane by lane, for per-set units (include after the set header): the
// squared distance of segment_segment_dist_sq (segment/distance.h) between an element axis P + s D
// and the query axis Q + t E, step by step in the same order, then (re + rq)^2 >= it (ordered).
// With r = P - Q, a = D.D, e = |E|^2 (the query's, its reciprocal inv formed once per call),
// b = D.E, c = D.r, f = E.r and den = a e - b b:
//   s_c = clamp((b f - c e) / den), t_c = clamp((a f - b c) / den) when |den| > eps a e, else 0
//   (also for a NaN den); s_c = 0 when a <= eps, t_c = 0 when e <= eps (a piece that short is
//   its start point);
//   t_of(s) = clamp((b s + f) inv) (0 when e <= eps), s_of(t) = clamp((b t - c) / a) (0 when
//   a <= eps), the quotients as products with 1 / a and 1 / den;
//   the smaller of the squared distances at (s_of(t_of(s_c)), t_of(s_c)) and
//   (s_of(t_c), t_of(s_of(t_c))), the minimum ignoring a NaN, each
//   |(P + D s) - (Q + E t)|^2.
// clamp is max(., 0) (NaN gives 0) then min(., 1). Dot products are (x + y) + z. Every quotient
// is formed and dropped by the selects where its guard fails. The two walks mirror each other, so
// that the pair given the other way round (its element as the query) gives the same answer.
//
// The axes count as parallel when the squared sine of their angle, den / (a e), is at most
// eps = 2^-23: measured against a e (the product den is formed from), the guard means the same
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
  for (int k = 0; k < 3; ++k) r[k] = P::sub(p[k], q.Q[k]);
  const P::F a = pair_dot(d, d);
  const P::F b = pair_dot(d, q.E);
  const P::F c = pair_dot(d, r);
  const P::F f = pair_dot(q.E, r);
  const P::F ae = P::mul(a, q.e);
  const P::F den = P::sub(ae, P::mul(b, b));
  const P::M a_point = P::le(a, q.eps);
  const P::M e_point = P::le(q.e, q.eps);
  const P::F inv_a = P::div(q.one, a);
  const P::F inv_den = P::div(q.one, den);
  const P::M crossing = P::gt(P::abs(den), P::mul(q.eps, ae));
  P::F s_c = P::select(crossing, q.zero, clamp(P::mul(P::sub(P::mul(b, f), P::mul(c, q.e)), inv_den)));
  P::F t_c = P::select(crossing, q.zero, clamp(P::mul(P::sub(P::mul(a, f), P::mul(b, c)), inv_den)));
  s_c = P::select(a_point, s_c, q.zero);
  t_c = P::select(e_point, t_c, q.zero);
  const auto t_of = [&](P::F s) { return P::select(e_point, clamp(P::mul(P::add(P::mul(b, s), f), q.inv)), q.zero); };
  const auto s_of = [&](P::F t) { return P::select(a_point, clamp(P::mul(P::sub(P::mul(b, t), c), inv_a)), q.zero); };
  const auto dist_sq = [&](P::F s, P::F t) {
    P::F g[3];
    for (int k = 0; k < 3; ++k) g[k] = P::sub(P::add(p[k], P::mul(d[k], s)), P::add(q.Q[k], P::mul(q.E[k], t)));
    return pair_dot(g, g);
  };
  const P::F t1 = t_of(s_c);
  const P::F s1 = s_of(t1);
  const P::F s2 = s_of(t_c);
  const P::F t2 = t_of(s2);
  const P::F reach = P::add(re, q.rq);
  return P::le(P::min(dist_sq(s1, t1), dist_sq(s2, t2)), P::mul(reach, reach));
}

}  // namespace
}  // namespace vrell::LANEWRIGHT_SET
