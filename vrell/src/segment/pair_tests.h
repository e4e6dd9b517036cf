// Exact tests of a line segment, or a line from a lower parameter bound on, against an oriented
// box and a capsule. Touching counts as contact.
#pragma once

#include "geom/vec3f.h"
#include "shapes/records.h"

namespace vrell {

// Slab clipping of start + s (end - start), s in [0, 1], on the box's stored axes. A slab whose
// values are NaN never rejects, so NaN coordinates touch unless another slab rejects.
bool segment_vs_cuboid(const LineSegment& segment, const Cuboid& box);

// The same for origin + s dir with s in [s0, +inf): s0 = -inf for a line, 0 for a ray.
bool line_from_vs_cuboid(Vec3f origin, Vec3f dir, const Cuboid& box, float s0);

// radius^2 >= the squared distance between the segment and the capsule's axis segment (a NaN
// anywhere gives no contact).
bool segment_vs_capsule(const LineSegment& segment, const Capsule& capsule);

}  // namespace vrell
