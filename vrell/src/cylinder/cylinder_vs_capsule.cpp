#include "cylinder/cylinder_vs_capsule.h"

#include <cmath>

#include "cylinder/segment_samples_vs_cylinder.h"
#include "geom/minmax.h"
#include "gjk/gjk.h"
#include "segment/distance.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"
#include "shapes/spheres_apart.h"

namespace vrell {

void capsule_axis_samples(const Cylinder& cylinder, const Capsule& capsule, float (&t)[kAxisSamples]) {
  const Vec3f A = cylinder.dir, D = capsule.dir;
  const Vec3f w = sub(capsule.p1, cylinder.p1);
  const float aD = length_squared(D);
  const float eA = length_squared(A);
  const float f = dot(A, w);
  // The closest approach of the two axis lines, as a parameter on the capsule's axis; 0.5 for
  // parallel axes (a squared sine of their angle at most 2^-23, as in segment/distance.cpp), the
  // projection of the cylinder's p1 for a degenerate cylinder axis.
  float closest = 0.0f;
  if (aD > kDegenerate) {
    const float c = dot(w, D);
    if (eA > kDegenerate) {
      const float b = dot(A, D);
      const float ae = aD * eA;
      const float den = ae - b * b;
      closest = std::fabs(den) > kDegenerate * ae ? clamp01((b * f - c * eA) / den) : 0.5f;
    } else {
      closest = clamp01(-c / aD);
    }
  }
  // Where the capsule's axis crosses the cap planes through p1 and p1 + A.
  float cap0 = 0.0f, cap1 = 1.0f;
  const float b = dot(A, D);
  if (std::fabs(b) > kDegenerate) {
    const float ib = 1.0f / b;
    cap0 = clamp01((-f) * ib);
    cap1 = clamp01((eA - f) * ib);
  }
  const float samples[kAxisSamples] = {0.0f, 1.0f, closest, cap0, cap1, 0.25f, 0.5f, 0.75f};
  for (std::size_t i = 0; i < kAxisSamples; ++i) t[i] = samples[i];
}

Verdict cylinder_vs_capsule_before_gjk(const Cylinder& cylinder, const Capsule& capsule) {
  float t[kAxisSamples];
  capsule_axis_samples(cylinder, capsule, t);
  if (segment_samples_vs_cylinder_dispatch(t, capsule.p1, capsule.dir, cylinder.p1, cylinder.dir, cylinder.rdv,
                                           cylinder.radius, capsule.radius, length_squared(cylinder.dir)))
    return Verdict::touching;
  const float reach = cylinder.radius + capsule.radius;
  const float d2 = segment_segment_dist_sq(cylinder.p1, cylinder.dir, capsule.p1, capsule.dir);
  if (!(reach * reach >= d2)) return Verdict::apart;
  return Verdict::open;
}

bool cylinder_vs_capsule(const Cylinder& cylinder, const Capsule& capsule) {
  const Verdict v = cylinder_vs_capsule_before_gjk(cylinder, capsule);
  if (v != Verdict::open) return v == Verdict::touching;
  return gjk_intersects(gjk_cylinder(cylinder.p1, add(cylinder.p1, cylinder.dir), cylinder.radius),
                        gjk_segment(capsule.p1, add(capsule.p1, capsule.dir), capsule.radius));
}

bool cylinder_vs_capsule_bounded(const Cylinder& cylinder, const Capsule& capsule) {
  if (spheres_apart(pair_bounding_sphere(cylinder), pair_bounding_sphere(capsule))) return false;
  return cylinder_vs_capsule(cylinder, capsule);
}

}  // namespace vrell
