// A capsule against another capsule and against a box: a bounding-sphere reject, then the exact
// test. Touching counts as contact.
#pragma once

#include "shapes/records.h"

namespace vrell {

// The bounding spheres (a NaN distance does not reject), then (ra + rb)^2 >= the squared
// distance between the axis segments, measured from a's axis.
bool capsule_vs_capsule(const Capsule& a, const Capsule& b);

// The capsule's bounding sphere against the box's (centre, |half_extents|), then
// capsule_vs_cuboid.
bool capsule_vs_cuboid_bounded(const Capsule& capsule, const Cuboid& box);

}  // namespace vrell
