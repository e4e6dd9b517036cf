// The two sweeps that keep their kind: the sphere becomes a capsule, the half-space moves.
#include <cmath>

#include "shapes/derive.h"
#include "stretch/primitive.h"

namespace vrell {

namespace {

bool is_finite(Vec3f v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

std::variant<Sphere, Capsule> sphere_stretch(const Sphere& s, Vec3f t) {
  const float len_sq = length_squared(t);
  const float rcp = 1.0f / std::sqrt(len_sq);
  const Vec3f u = std::isfinite(rcp) && rcp > 0.0f ? scale(t, rcp) : Vec3f{0, 0, 0};
  // A finite t whose squared length overflows has no usable reciprocal, yet it moves the sphere.
  const bool overflowed = std::isinf(len_sq) && is_finite(t);
  if (length_squared(u) < kDegenerate && !overflowed) return s;
  return derive_capsule_fields<CapsuleKind>(s.center, add(s.center, t), s.radius);
}

Plane plane_stretch(const Plane& p, Vec3f t) {
  const float along = dot(p.normal, t);
  return {p.normal, p.d + (along > 0.0f ? along : 0.0f)};
}

}  // namespace vrell
