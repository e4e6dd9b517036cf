// The lane-group test of a sphere set against one sphere, for per-set units (include it after
// the set header, i.e. from a family's shared source). sphere_lanes_overlap_<set> takes the
// query radius R and centre cx, cy, cz splat into lane vectors and one group's lanes x, y, z, r
// of the set, and gives the mask of the lanes whose sphere overlaps the query:
//   s = R + r; dx = cx - x; dy = cy - y; dz = cz - z;
//   overlap when (dx * dx + dy * dy) + dz * dz <= s * s
// one f32 operation per step in this order. The comparison is ordered, so a NaN operand never
// overlaps; touching spheres overlap.
#pragma once

#if !defined(LANEWRIGHT_SET)
#error "sphere_lanes_overlap.h belongs to per-set units"
#endif

namespace vrell::LANEWRIGHT_SET {
namespace {

using P = LANEWRIGHT_SET_NAMESPACE::Lanes;

inline P::M LANEWRIGHT_SET_NAME(sphere_lanes_overlap)(P::F R, P::F cx, P::F cy, P::F cz, P::F x, P::F y, P::F z,
                                                      P::F r) {
  const P::F s = P::add(R, r);
  const P::F dx = P::sub(cx, x);
  const P::F dy = P::sub(cy, y);
  const P::F dz = P::sub(cz, z);
  const P::F q = P::add(P::mul(dx, dx), P::mul(dy, dy));
  const P::F d2 = P::add(q, P::mul(dz, dz));
  return P::le(d2, P::mul(s, s));
}

}  // namespace
}  // namespace vrell::LANEWRIGHT_SET
