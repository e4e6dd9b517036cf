// Whether some point p + s d with s0 <= s <= s1 lies in a closed flat-capped cylinder: a line
// passes (-inf, +inf), a ray [0, +inf), a segment [0, 1] with d = end - start. An axis with
// |dir|^2 < 2^-23 makes the cylinder the ball of its radius around p1. Otherwise the side is
// the quadratic of the squared distance from the axis line, cut by the slab between the cap
// planes and by [s0, s1], and each cap-plane crossing within [s0, s1] is tested against the
// radius. The path counts as parallel to the axis when the squared sine of their angle is at
// most 2^-23, or when |d|^2 is at most 2^-23; the test then asks whether p lies within the
// radius. A NaN in p or in the cylinder gives false. s0 > s1 or a NaN bound is an internal
// fault on the ball path.
#pragma once

#include "geom/vec3f.h"
#include "shapes/records.h"

namespace vrell {

bool line_range_vs_cylinder(Vec3f p, Vec3f d, const Cylinder& cylinder, float s0, float s1);

}  // namespace vrell
