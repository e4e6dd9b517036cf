// In-place rotation of a polygon record about the origin by an unnormalised quaternion. The
// 2-D corners, edge data and bounding radius are coordinates of the polygon's own frame, which
// turns with it, so they stay as they are.
#pragma once

#include "geom/vec3f.h"
#include "plane/convex.h"

namespace vrell {

void rotate_polygon_quat(ConvexPolygon& polygon, const Quatf& q);

}  // namespace vrell
