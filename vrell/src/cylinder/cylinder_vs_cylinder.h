// The steps of the exact test of two flat-capped cylinders that come before the GJK test: apart
// when the axis segments are farther apart than the sum of the radii, open otherwise (a NaN
// distance stays open). The bounded form first rejects by the two bounding spheres.
#pragma once

#include "shapes/records.h"
#include "shapes/verdict.h"

namespace vrell {

Verdict cylinder_vs_cylinder_before_gjk(const Cylinder& a, const Cylinder& b);

Verdict cylinder_vs_cylinder_bounded_before_gjk(const Cylinder& a, const Cylinder& b);

// The exact tests: the steps above, then GJK of the two cylinders (a first) when open.
bool cylinder_vs_cylinder(const Cylinder& a, const Cylinder& b);
bool cylinder_vs_cylinder_bounded(const Cylinder& a, const Cylinder& b);

}  // namespace vrell
