// Whether a capsule touches an oriented box (touching counts), exactly: in the box's frame (an
// axis-aligned box read as the world box while the numbers are finite, reads_world_box), the
// smallest box distance of the axis over 28 parameters that always include its minimiser (the
// ends, the six face crossings, the closest approaches to the twelve edge lines and the
// projections of the eight corners), tested by capsule_samples_vs_box at the current level: the
// numbers of the store kernels of capsules and boxes (segment_box_samples.h), so that the pair
// has one answer on every path. A NaN radius never touches; a NaN coordinate counts as inside on
// its axis; a NaN parameter is taken as 0.
#pragma once

#include "shapes/records.h"

namespace vrell {

bool capsule_vs_cuboid(const Capsule& capsule, const Cuboid& box);

}  // namespace vrell
