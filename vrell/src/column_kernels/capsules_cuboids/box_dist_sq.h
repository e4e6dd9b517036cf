// The squared distance from points of a line to a box, in the box's own frame, for per-set
// units (include after the set header). The frame holds a zero lane vector z and, per box
// axis k, the line's direction u_k, its start s_k and the half extent h_k. For axis
// parameters t, box_dist_sq_<set> gives per lane ((z + e_0^2) + e_1^2) + e_2^2 with
// e_k = max(|u_k * t + s_k| - h_k, z): the product first, then + s_k, the absolute value,
// - h_k and the NaN-ignoring maximum (a NaN excess gives 0).
#pragma once

#if !defined(LANEWRIGHT_SET)
#error "box_dist_sq.h belongs to per-set units"
#endif

namespace vrell::LANEWRIGHT_SET {
namespace {

using P = LANEWRIGHT_SET_NAMESPACE::Lanes;

struct BoxFrame {
  P::F z;
  P::F u[3], s[3], h[3];
};

inline P::F LANEWRIGHT_SET_NAME(box_dist_sq)(P::F t, const BoxFrame& f) {
  P::F sum = f.z;
  for (int k = 0; k < 3; ++k) {
    const P::F e = P::max(P::sub(P::abs(P::add(P::mul(f.u[k], t), f.s[k])), f.h[k]), f.z);
    sum = P::add(sum, P::mul(e, e));
  }
  return sum;
}

}  // namespace
}  // namespace vrell::LANEWRIGHT_SET
