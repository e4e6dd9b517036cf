// Whether a capsule touches an oriented box (touching counts), exactly: a closed form for an
// upright capsule against an axis-aligned box; otherwise, in the box's frame, a slab reject and
// then the smallest box distance of the axis over 28 parameters that always include its
// minimiser (the ends, the six face crossings, the closest approaches to the twelve edge lines
// and the projections of the eight corners), tested by capsule_samples_vs_box at the current
// level. A NaN radius never touches; a NaN coordinate counts as inside on its axis.
#pragma once

#include "shapes/records.h"

namespace vrell {

bool capsule_vs_cuboid(const Capsule& capsule, const Cuboid& box);

}  // namespace vrell
