// The derived fields of the shape records: a capsule's or cylinder's `dir`, `rdv` and
// `z_aligned`, and a cuboid's `axis_aligned`. Every producer of a record sets them this way.
#pragma once

#include "geom/vec3f.h"
#include "shapes/records.h"

namespace vrell {

// The degeneracy threshold of axes and reciprocals: the f32 epsilon 2^-23.
inline constexpr float kDegenerate = 1.1920929e-7f;

// 1 / |dir|^2, or 0 when |dir|^2 is at most 2^-23 or NaN (the axis then acts as the point p1).
constexpr float rdv_of(Vec3f dir) {
  const float l2 = length_squared(dir);
  return l2 > kDegenerate ? 1.0f / l2 : 0.0f;
}

// The axis runs along z: dir.x == 0 and dir.y == 0 (-0 counts as 0, NaN does not).
constexpr bool z_aligned_of(Vec3f dir) { return dir.x == 0.0f && dir.y == 0.0f; }

// The capsule or cylinder from p1 to p2 (both already f32): dir is the f32 difference.
template <class Kind>
constexpr AxisShape<Kind> derive_capsule_fields(Vec3f p1, Vec3f p2, float radius) {
  const Vec3f dir = sub(p2, p1);
  return {p1, dir, radius, rdv_of(dir), z_aligned_of(dir)};
}

// The six off-diagonal axis entries all compare equal to 0; the diagonal is not looked at.
constexpr bool derive_axis_aligned(const Vec3f (&axes)[3]) {
  return axes[0].y == 0.0f && axes[0].z == 0.0f && axes[1].x == 0.0f && axes[1].z == 0.0f && axes[2].x == 0.0f &&
         axes[2].y == 0.0f;
}

}  // namespace vrell
