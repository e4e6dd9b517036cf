// The steps of the exact test of a flat-capped cylinder against a capsule that come before the
// GJK test: touching when one of eight points of the capsule axis (its ends, the closest approach
// to the cylinder axis, the two cap-plane crossings, and t = 0.25, 0.5, 0.75) lies within the
// capsule's radius of the cylinder (segment_samples_vs_cylinder at the current level); apart
// unless the two axis segments lie within the sum of the radii (segment_segment_dist_sq, a NaN
// apart); open otherwise. The order and the numbers are those of the store kernels of the pair,
// which confirm by the samples and then refute by the capsule around the cylinder, so that the
// pair has one answer on every path.
#pragma once

#include "cuboid/segment_samples_in_box.h"
#include "shapes/records.h"
#include "shapes/verdict.h"

namespace vrell {

// The eight axis parameters of the capsule in the order the sample test takes them.
void capsule_axis_samples(const Cylinder& cylinder, const Capsule& capsule, float (&t)[kAxisSamples]);

Verdict cylinder_vs_capsule_before_gjk(const Cylinder& cylinder, const Capsule& capsule);

// The exact test: the steps above, then GJK of the cylinder against the axis segment with the
// capsule's radius as its margin when they leave the pair open.
bool cylinder_vs_capsule(const Cylinder& cylinder, const Capsule& capsule);

// The two bounding spheres (a NaN distance does not reject), then cylinder_vs_capsule.
bool cylinder_vs_capsule_bounded(const Cylinder& cylinder, const Capsule& capsule);

}  // namespace vrell
