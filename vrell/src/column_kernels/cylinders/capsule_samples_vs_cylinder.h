// Whether a capsule certainly touches a solid flat-capped cylinder, lane by lane, for per-set
// units (include after the set header): eight solid spheres of the capsule's radius centred on
// its axis a + d t, at t = 0, 1, Q, S, T, 0.25, 0.5, 0.75, each tested exactly against the
// cylinder (c, e, R). Every t lies in [0, 1], so a hit proves contact; a miss proves nothing.
//
// Parameters, with w = a - c, F = d.d, D = d.e, E = e.w, g = d.w, A = |e|^2 (as supplied) and
// G = F A - D D; clamp is max(., 0) (NaN gives 0) then min(., 1); a guard "v > eps" is false on
// NaN:
//   Q = 0 unless F > eps; else clamp((0 - g) / F) unless A > eps; else 0.5 unless
//     |G| > eps (F A) (the axes are parallel when the squared sine of their angle is at most
//     eps); else clamp((D E - g A) / G);
//   S = clamp((0 - E) k), T = clamp((A - E) k) with k = 1 / D when |D| > eps, else 0 and 1;
//   0.25 = 0.5 * 0.5 and 0.75 = 1 - 0.5 * 0.5.
// Sample t: v = (a + d t) - c, m = (v.e) rdv, u = v - e m, h = u.u, q = m - clamp(m),
// o = (q q) A, W = ((h + R^2) + o) - r^2; it touches when (0 <= m <= 1 and h <= (r + R)^2), or
// (h <= R^2 and o <= r^2), or W <= 0, or W W <= (R^2 h) 4 (every comparison ordered). Dot
// products are (x + y) + z. All eight samples are evaluated and ORed.
#pragma once

#if !defined(LANEWRIGHT_SET)
#error "capsule_samples_vs_cylinder.h belongs to per-set units"
#endif

namespace vrell::LANEWRIGHT_SET {
namespace {

using P = LANEWRIGHT_SET_NAMESPACE::Lanes;
// The fields of CapsuleCylinderSampleInput (capsule_cylinder_sample_input.h) as lane vectors.
struct SampleInput {
  P::F zero, one, half, four, eps;
  P::F cyl_dir_len_sq, cyl_rdv;
  P::F cap_p1[3], cap_dir[3];
  P::F cap_radius, cap_radius_sq;
  P::F cyl_p1[3], cyl_dir[3];
  P::F cyl_radius, cyl_radius_sq;
};

inline P::F sample_dot(const P::F (&a)[3], const P::F (&b)[3]) {
  return P::add(P::add(P::mul(a[0], b[0]), P::mul(a[1], b[1])), P::mul(a[2], b[2]));
}

inline P::F sample_clamp(const SampleInput& in, P::F v) { return P::min(P::max(v, in.zero), in.one); }

inline P::M LANEWRIGHT_SET_NAME(capsule_sample_vs_cylinder)(const SampleInput& in, P::F radius_sum_sq, P::F t) {
  P::F v[3];
  for (int k = 0; k < 3; ++k) v[k] = P::sub(P::add(in.cap_p1[k], P::mul(in.cap_dir[k], t)), in.cyl_p1[k]);
  const P::F m = P::mul(sample_dot(v, in.cyl_dir), in.cyl_rdv);
  P::F u[3];
  for (int k = 0; k < 3; ++k) u[k] = P::sub(v[k], P::mul(in.cyl_dir[k], m));
  const P::F h = sample_dot(u, u);
  const P::F q = P::sub(m, sample_clamp(in, m));
  const P::F o = P::mul(P::mul(q, q), in.cyl_dir_len_sq);
  const P::F w = P::sub(P::add(P::add(h, in.cyl_radius_sq), o), in.cap_radius_sq);
  const P::M side = P::mask_and(P::mask_and(P::le(in.zero, m), P::le(m, in.one)), P::le(h, radius_sum_sq));
  const P::M cap = P::mask_and(P::le(h, in.cyl_radius_sq), P::le(o, in.cap_radius_sq));
  const P::M rim = P::mask_or(P::le(w, in.zero), P::le(P::mul(w, w), P::mul(P::mul(in.cyl_radius_sq, h), in.four)));
  return P::mask_or(P::mask_or(side, cap), rim);
}

inline P::M LANEWRIGHT_SET_NAME(capsule_samples_vs_cylinder)(const SampleInput& in) {
  P::F w0[3];
  for (int k = 0; k < 3; ++k) w0[k] = P::sub(in.cap_p1[k], in.cyl_p1[k]);
  const P::F F = sample_dot(in.cap_dir, in.cap_dir);
  const P::F D = sample_dot(in.cap_dir, in.cyl_dir);
  const P::F E = sample_dot(in.cyl_dir, w0);
  const P::F g = sample_dot(in.cap_dir, w0);
  const P::F A = in.cyl_dir_len_sq;
  const P::F FA = P::mul(F, A);
  const P::F G = P::sub(FA, P::mul(D, D));
  // Closest approach of the two axis lines, with its fallbacks (the quotients are formed in any
  // case and dropped by the selects).
  const P::F general = sample_clamp(in, P::div(P::sub(P::mul(D, E), P::mul(g, A)), G));
  const P::F toward_point = sample_clamp(in, P::div(P::sub(in.zero, g), F));
  P::F Q = P::select(P::gt(P::abs(G), P::mul(in.eps, FA)), in.half, general);
  Q = P::select(P::gt(A, in.eps), toward_point, Q);
  Q = P::select(P::gt(F, in.eps), in.zero, Q);
  // The crossings of the two cap planes.
  const P::F k = P::div(in.one, D);
  const P::M crosses = P::gt(P::abs(D), in.eps);
  const P::F S = P::select(crosses, in.zero, sample_clamp(in, P::mul(P::sub(in.zero, E), k)));
  const P::F T = P::select(crosses, in.one, sample_clamp(in, P::mul(P::sub(A, E), k)));
  const P::F quarter = P::mul(in.half, in.half);
  const P::F three_quarters = P::sub(in.one, quarter);
  const P::F reach = P::add(in.cap_radius, in.cyl_radius);
  const P::F radius_sum_sq = P::mul(reach, reach);
  const P::F params[8] = {in.zero, in.one, Q, S, T, quarter, in.half, three_quarters};
  P::M hit = LANEWRIGHT_SET_NAME(capsule_sample_vs_cylinder)(in, radius_sum_sq, params[0]);
  for (int i = 1; i < 8; ++i)
    hit = P::mask_or(hit, LANEWRIGHT_SET_NAME(capsule_sample_vs_cylinder)(in, radius_sum_sq, params[i]));
  return hit;
}

}  // namespace
}  // namespace vrell::LANEWRIGHT_SET
