// The lane-group test of points against a parameter range of a line, shared by the point-set
// line and capsule families, for per-set units. For points x, y, z, in f32 and in this order:
//   u = ((x - o.x) * e.x + (y - o.y) * e.y) + (z - o.z) * e.z, then u * inv_len_sq;
//   s = min(max(u, tmin), tmax), both ignoring a NaN operand; c = e * s + o;
//   hit when ((x - c.x)^2 + (y - c.y)^2) + (z - c.z)^2 <= r2 (ordered).
#pragma once

#if !defined(LANEWRIGHT_SET)
#error "points_lanes_linear.h belongs to per-set units"
#endif

#include "geom/vec3f.h"

namespace vrell::LANEWRIGHT_SET {
namespace {

using P = LANEWRIGHT_SET_NAMESPACE::Lanes;

struct PointsLinearQuery {
  P::F ox, oy, oz, ex, ey, ez;
  float inv_len_sq;  // splat per group
  P::F tmin, tmax, r2;
};

inline PointsLinearQuery points_linear_query(const Vec3f& origin, const Vec3f& dir, float inv_len_sq, float radius,
                                             float tmin, float tmax) {
  return PointsLinearQuery{P::splat(origin.x), P::splat(origin.y), P::splat(origin.z), P::splat(dir.x),
                           P::splat(dir.y),    P::splat(dir.z),    inv_len_sq,         P::splat(tmin),
                           P::splat(tmax),     P::splat(radius * radius)};
}

inline P::M LANEWRIGHT_SET_NAME_SUFFIX(points_vs_linear, body)(const PointsLinearQuery& q, P::F x, P::F y, P::F z) {
  const P::F dot = P::add(P::add(P::mul(P::sub(x, q.ox), q.ex), P::mul(P::sub(y, q.oy), q.ey)),
                          P::mul(P::sub(z, q.oz), q.ez));
  const P::F u = P::mul(dot, P::splat(q.inv_len_sq));
  const P::F s = P::min(P::max(u, q.tmin), q.tmax);
  const P::F dx = P::sub(x, P::add(P::mul(q.ex, s), q.ox));
  const P::F dy = P::sub(y, P::add(P::mul(q.ey, s), q.oy));
  const P::F dz = P::sub(z, P::add(P::mul(q.ez, s), q.oz));
  return P::le(P::add(P::add(P::mul(dx, dx), P::mul(dy, dy)), P::mul(dz, dz)), q.r2);
}

}  // namespace
}  // namespace vrell::LANEWRIGHT_SET
