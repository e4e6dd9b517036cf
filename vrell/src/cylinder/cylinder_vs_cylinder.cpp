/*
 * Decides whether two flat-capped cylinders touch, with cheap rejects first and GJK last. The
 * rejects only ever prove separation, so each true answer comes from gjk_intersects.
 */
#include "cylinder/cylinder_vs_cylinder.h"

#include "gjk/gjk.h"
#include "segment/distance.h"
#include "shapes/bounding.h"

namespace vrell {

Verdict cylinder_vs_cylinder_before_gjk(const Cylinder& a, const Cylinder& b) {
  // The capsule of axis and radius holds each cylinder, so a gap between capsules proves
  // separation, but overlap proves nothing: radii 1 and 1 on one line with caps 1.5 apart give 4
  // >= 2.25 and stay open.
  const float reach = a.radius + b.radius;
  // A NaN distance apart, as the store kernels' filter of the pair keeps it.
  if (!(reach * reach >= segment_segment_dist_sq(a.p1, a.dir, b.p1, b.dir))) return Verdict::apart;
  return Verdict::open;
}

Verdict cylinder_vs_cylinder_bounded_before_gjk(const Cylinder& a, const Cylinder& b) {
  const Sphere sa = pair_bounding_sphere(a), sb = pair_bounding_sphere(b);
  const float reach = sa.radius + sb.radius;
  // A NaN compares false here and falls through to the axis test.
  if (length_squared(sub(sa.center, sb.center)) > reach * reach) return Verdict::apart;
  return cylinder_vs_cylinder_before_gjk(a, b);
}

namespace {

bool settle(Verdict v, const Cylinder& a, const Cylinder& b) {
  if (v != Verdict::open) return v == Verdict::touching;
  return gjk_intersects(gjk_cylinder(a.p1, add(a.p1, a.dir), a.radius),
                        gjk_cylinder(b.p1, add(b.p1, b.dir), b.radius));
}

}  // namespace

bool cylinder_vs_cylinder(const Cylinder& a, const Cylinder& b) {
  return settle(cylinder_vs_cylinder_before_gjk(a, b), a, b);
}

bool cylinder_vs_cylinder_bounded(const Cylinder& a, const Cylinder& b) {
  return settle(cylinder_vs_cylinder_bounded_before_gjk(a, b), a, b);
}

}  // namespace vrell
