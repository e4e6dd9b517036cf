// The polygon swept by a ray or a line moving along t (t not parallel to the direction): the
// band between the path's start and end positions, cut 1e12 units out along the unit
// direction (both ways for a line).
//
// The frame is aligned with the band: normal unit(dir x t), u_axis unit(dir), v_axis
// u_axis x normal, centre origin + t/2. The corners near the origin are the projections of
// origin and origin + t, and the far corners share their v coordinates exactly, so the long
// sides are exact lines of constant v: the edge data near the origin keeps full f32 precision
// whatever the cut-off, and the world corners include origin and origin + t themselves. The
// long sides also carry collinear corners at u = 1, 64, 64^2, ... (and their negatives for a
// line), so that edge distances near the origin keep f32 precision too.
#pragma once

#include "geom/vec3f.h"
#include "plane/convex.h"

namespace vrell {

// Corners origin, out along dir to the cut-off, back along dir + t, origin + t (stored
// counter-clockwise).
ConvexPolygon ray_band_polygon(Vec3f origin, Vec3f dir, Vec3f t);

// Corners from far behind through origin to far ahead, then from far ahead + t through
// origin + t to far behind + t (stored counter-clockwise).
ConvexPolygon line_band_polygon(Vec3f origin, Vec3f dir, Vec3f t);

}  // namespace vrell
