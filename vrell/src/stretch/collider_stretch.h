// The sweep of a whole collider along a translation: every member replaced by its own sweep,
// sorted into the member sets of a new collider by the kind of the result.
#pragma once

#include <optional>

#include "collider/collider.h"
#include "geom/vec3f.h"
#include "varying/poll.h"

namespace vrell {

// No collider when `collider` holds a point cloud; points become segments from p to p + t.
// The input is only read. The new collider's mask and bounding sphere are rebuilt from its sets.
// Every member's sweep asks the meter's poll (a stop ends it with WorkStopped).
std::optional<Collider> collider_stretch(const Collider& collider, Vec3f t, lanewright::PollMeter& meter);

}  // namespace vrell
