/*
 * The record builders compute in f32 and store what they are given without checking it, so an
 * unnormalised normal or a pair of swapped corners goes straight into the fields. Only the corner
 * list widens to f64.
 */
#include "shapes/construct.h"

#include "shapes/derive.h"

namespace vrell {

Cuboid cuboid_from_aabb(Vec3f lo, Vec3f hi) {
  return {scale(add(lo, hi), 0.5f), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, scale(sub(hi, lo), 0.5f), true};
}

Cuboid cuboid_from_center_size_axes(Vec3f center, Vec3f size, const Vec3f (&axes)[3]) {
  Cuboid b{center, {axes[0], axes[1], axes[2]}, scale(size, 0.5f), false};
  b.axis_aligned = derive_axis_aligned(b.axes);
  return b;
}

std::array<CornerD, 8> cuboid_corners(const Cuboid& b) {
  const double h[3] = {b.half_extents.x, b.half_extents.y, b.half_extents.z};
  std::array<CornerD, 8> out{};
  for (int i = 0; i < 8; ++i) {
    CornerD p{b.center.x, b.center.y, b.center.z};
    for (int k = 0; k < 3; ++k) {
      // The highest bit of i belongs to axis 0: i = 6 is binary 110, which gives the signs +1, +1,
      // -1.
      const double s = (i >> (2 - k)) & 1 ? 1.0 : -1.0;
      const Vec3f& a = b.axes[k];
      // s h_k a_k: the product h_k a_k first, then its sign.
      p = {p.x + s * (h[k] * double(a.x)), p.y + s * (h[k] * double(a.y)), p.z + s * (h[k] * double(a.z))};
    }
    out[i] = p;
  }
  return out;
}

Plane plane_from_point_normal(Vec3f point, Vec3f normal) { return {normal, dot(point, normal)}; }

Line line_from_points(Vec3f a, Vec3f b) { return {a, sub(b, a)}; }

}  // namespace vrell
