// Whether a segment comes within a distance of a box, for per-set units (include after the set
// header). Everything is in the box's frame: the box is |x_k| <= h_k, the segment s + t u with t
// in [0, 1], lane k of every argument one pair. The hit mask is the OR over 28 parameters t of
// box_dist_sq(t) <= r2 (ordered: a NaN r2 never hits), each t clamped by the NaN-ignoring
// maximum with 0 and then the minimum with 1:
//   the ends 0 and 1;
//   the face crossings ((0 - h_k) - s_k) inv_k and (h_k - s_k) inv_k, k = 0, 1, 2, with
//     inv_k = 1 / u_k, or the largest float when |u_k| <= eps (or u_k is NaN);
//   the edge approaches ((sj h_j - s_j) u_j + (sk h_k - s_k) u_k) w_jk for (j, k) = (0, 1),
//     (0, 2), (1, 2) and the signs sj, sk = -1, +1 (sk inner), with w_jk = 1 / (u_j^2 + u_k^2)
//     when that sum exceeds eps min(|u|^2, 1) and |u|^2 > eps, else 0 (also for a NaN);
//   the corner projections (((s0 h_0 - s_0) u_0 + (s1 h_1 - s_1) u_1) + (s2 h_2 - s_2) u_2) w,
//     signs s0 outer to s2 inner, w = 1 / |u|^2 when |u|^2 = (u_0^2 + u_1^2) + u_2^2 > eps,
//     else 0.
// The edge guard is that of the capsule-box pair test: an axis shorter than 1 keeps its
// closest approach to the edges along the third box axis while the squared sine of its angle
// to that axis exceeds eps; against eps alone, a millimetre axis tilted by tens of degrees
// would lose it.
// The squared box distance is convex in t and these parameters hold its minimiser over [0, 1]
// unless a guard replaced one, so the test decides whether the capsule of radius sqrt(r2)
// around the segment touches the box. All 28 are evaluated, without a branch on the data.
#pragma once

#if !defined(LANEWRIGHT_SET)
#error "segment_box_samples.h belongs to per-set units"
#endif

#include "column_kernels/capsules_cuboids/box_dist_sq.h"

namespace vrell::LANEWRIGHT_SET {
namespace {

// The four constants the sub-test takes from its caller, broadcast once per kernel call.
struct BoxSampleConstants {
  P::F zero, one, eps, largest;

  static BoxSampleConstants make() {
    return {P::splat(0.0f), P::splat(1.0f), P::splat(1.1920929e-7f), P::splat(3.4028235e38f)};
  }
};

inline P::M LANEWRIGHT_SET_NAME(segment_box_samples)(const BoxSampleConstants& k, const P::F (&s)[3],
                                                      const P::F (&u)[3], const P::F (&h)[3], P::F r2) {
  BoxFrame f;
  f.z = k.zero;
  P::F inv[3], signed_h[3][2];
  const P::F minus_one = P::sub(k.zero, k.one);
  for (int a = 0; a < 3; ++a) {
    f.s[a] = s[a], f.u[a] = u[a], f.h[a] = h[a];
    inv[a] = P::select(P::gt(P::abs(u[a]), k.eps), k.largest, P::div(k.one, u[a]));
    signed_h[a][0] = P::mul(h[a], minus_one);
    signed_h[a][1] = h[a];
  }
  P::M hit = P::le(LANEWRIGHT_SET_NAME(box_dist_sq)(k.zero, f), r2);
  const auto within = [&](P::F t) {
    const P::F clamped = P::min(P::max(t, k.zero), k.one);
    hit = P::mask_or(hit, P::le(LANEWRIGHT_SET_NAME(box_dist_sq)(clamped, f), r2));
  };
  within(k.one);
  for (int a = 0; a < 3; ++a) {
    within(P::mul(P::sub(P::sub(k.zero, h[a]), s[a]), inv[a]));
    within(P::mul(P::sub(h[a], s[a]), inv[a]));
  }
  // (sigma h_a - s_a) u_a for both signs.
  P::F along[3][2];
  for (int a = 0; a < 3; ++a)
    for (int sign = 0; sign < 2; ++sign) along[a][sign] = P::mul(P::sub(signed_h[a][sign], s[a]), u[a]);
  const auto reciprocal_where = [&](P::M usable, P::F sum) { return P::select(usable, k.zero, P::div(k.one, sum)); };
  const P::F len_sq = P::add(P::add(P::mul(u[0], u[0]), P::mul(u[1], u[1])), P::mul(u[2], u[2]));
  const P::M not_a_point = P::gt(len_sq, k.eps);
  const P::F across_min = P::mul(k.eps, P::min(len_sq, k.one));
  constexpr int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
  for (const auto& [j, l] : pairs) {
    const P::F across = P::add(P::mul(u[j], u[j]), P::mul(u[l], u[l]));
    const P::F w = reciprocal_where(P::mask_and(P::gt(across, across_min), not_a_point), across);
    for (int sj = 0; sj < 2; ++sj)
      for (int sl = 0; sl < 2; ++sl) within(P::mul(P::add(along[j][sj], along[l][sl]), w));
  }
  const P::F w = reciprocal_where(not_a_point, len_sq);
  for (int s0 = 0; s0 < 2; ++s0)
    for (int s1 = 0; s1 < 2; ++s1)
      for (int s2 = 0; s2 < 2; ++s2) within(P::mul(P::add(P::add(along[0][s0], along[1][s1]), along[2][s2]), w));
  return hit;
}

}  // namespace
}  // namespace vrell::LANEWRIGHT_SET
