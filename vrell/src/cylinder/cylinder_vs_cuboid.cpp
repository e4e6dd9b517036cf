#include "cylinder/cylinder_vs_cuboid.h"

#include <cmath>

#include "cuboid/pair_tests.h"
#include "cylinder/cuboid_corners_in_cylinder.h"
#include "geom/minmax.h"
#include "gjk/gjk.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"
#include "column_kernels/capsules_cuboids/segment_box_samples_scalar.h"

namespace vrell {

namespace {

// The largest finite f32: the reciprocal of a direction component of magnitude at most 2^-23.
constexpr float kBig = 3.4028235e38f;

}  // namespace

bool capsule_reaches_box(const float (&x)[3], const float (&u)[3], const float (&h)[3], float radius) {
  return segment_box_samples_scalar(x, u, h, radius * radius);
}

void cuboid_corner_columns(const Cuboid& box, float (&xs)[kAxisSamples], float (&ys)[kAxisSamples],
                           float (&zs)[kAxisSamples]) {
  const Vec3f h = box.half_extents;
  const Vec3f e0 = scale(box.axes[0], h.x), e1 = scale(box.axes[1], h.y), e2 = scale(box.axes[2], h.z);
  for (std::size_t i = 0; i < kAxisSamples; ++i) {
    const Vec3f a = (i & 4) ? add(box.center, e0) : sub(box.center, e0);
    const Vec3f b = (i & 2) ? add(a, e1) : sub(a, e1);
    const Vec3f c = (i & 1) ? add(b, e2) : sub(b, e2);
    xs[i] = c.x, ys[i] = c.y, zs[i] = c.z;
  }
}

Verdict cylinder_vs_cuboid_before_gjk(const Cylinder& cylinder, const Cuboid& box) {
  // The cylinder's first cap centre x and axis u in the box's frame.
  const Vec3f w = sub(cylinder.p1, box.center);
  Vec3f x = w, u = cylinder.dir;
  if (!reads_world_box(box, w, cylinder.dir)) {
    x = {dot(w, box.axes[0]), dot(w, box.axes[1]), dot(w, box.axes[2])};
    u = {dot(cylinder.dir, box.axes[0]), dot(cylinder.dir, box.axes[1]), dot(cylinder.dir, box.axes[2])};
  }
  const Vec3f h = box.half_extents;
  const float xk[3] = {x.x, x.y, x.z}, uk[3] = {u.x, u.y, u.z}, hk[3] = {h.x, h.y, h.z};
  const float r = cylinder.radius;

  // Slab reject with the cylinder's half-width across axis k, r sqrt(1 - u_k^2 / |u|^2).
  const float L2 = (u.x * u.x + u.y * u.y) + u.z * u.z;
  for (int k = 0; k < 3; ++k) {
    const float e = L2 > kDegenerate ? r * std::sqrt(max_ignoring_nan(1.0f - (uk[k] * uk[k]) / L2, 0.0f)) : r;
    const bool backward = !(uk[k] >= 0.0f);
    const float lo = backward ? xk[k] + uk[k] : xk[k];
    const float hi = backward ? xk[k] : xk[k] + uk[k];
    if (lo - e > hk[k] || -hk[k] > hi + e) return Verdict::apart;
  }

  // The capsule of the cylinder's axis and radius holds the cylinder: where it misses the box, so
  // does the cylinder. The test the store kernels of this pair refute by before they ask this
  // one, on the same numbers (they project on the stored axes, which for an axis-aligned box of
  // unit axes is the world reading above), so that every path gives the pair one answer; here
  // before the samples,
  // the corners and GJK, which can find contact (a NaN sample, GJK within its tolerance) where
  // this test keeps the box apart.
  if (!capsule_reaches_box(xk, uk, hk, r)) return Verdict::apart;

  // The axis's ends and slab crossings inside the box.
  float t[kAxisSamples] = {0.0f, 1.0f};
  for (int k = 0; k < 3; ++k) {
    const float inv = std::fabs(uk[k]) > kDegenerate ? 1.0f / uk[k] : kBig;
    t[2 + 2 * k] = clamp01((-hk[k] - xk[k]) * inv);
    t[3 + 2 * k] = clamp01((hk[k] - xk[k]) * inv);
  }
  if (segment_samples_in_box_dispatch(t, x, u, h)) return Verdict::touching;

  float xs[kAxisSamples], ys[kAxisSamples], zs[kAxisSamples];
  cuboid_corner_columns(box, xs, ys, zs);
  if (cuboid_corners_in_cylinder_dispatch(xs, ys, zs, cylinder.p1, cylinder.dir, cylinder.rdv, r * r))
    return Verdict::touching;
  return Verdict::open;
}

Verdict cylinder_vs_cuboid_bounded_before_gjk(const Cylinder& cylinder, const Cuboid& box) {
  const Sphere bound = pair_bounding_sphere(cylinder);
  const Vec3f h = box.half_extents;
  const float reach = unread_finite(box) ? std::sqrt((h.x * h.x + h.y * h.y) + h.z * h.z) + bound.radius
                                         : kUnboundedRow.radius;
  if (length_squared(sub(bound.center, box.center)) > reach * reach) return Verdict::apart;
  return cylinder_vs_cuboid_before_gjk(cylinder, box);
}

namespace {

bool settle(Verdict v, const Cylinder& cylinder, const Cuboid& box) {
  if (v != Verdict::open) return v == Verdict::touching;
  return gjk_intersects(gjk_cylinder(cylinder.p1, add(cylinder.p1, cylinder.dir), cylinder.radius), gjk_box(box));
}

}  // namespace

bool cylinder_vs_cuboid(const Cylinder& cylinder, const Cuboid& box) {
  return settle(cylinder_vs_cuboid_before_gjk(cylinder, box), cylinder, box);
}

bool cylinder_vs_cuboid_bounded(const Cylinder& cylinder, const Cuboid& box) {
  return settle(cylinder_vs_cuboid_bounded_before_gjk(cylinder, box), cylinder, box);
}

}  // namespace vrell
