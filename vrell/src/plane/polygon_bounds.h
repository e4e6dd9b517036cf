// Boxes around a polygon record and its tolerance comparison.
#pragma once

#include "plane/convex.h"
#include "shapes/records.h"

namespace vrell {

// The flat box of the frame: centre, axes (u_axis, v_axis, normal), half extents
// (bounding_radius, bounding_radius, 0); axis_aligned by the off-diagonal rule.
Cuboid polygon_obb(const ConvexPolygon& polygon);

// The world box of the world corners: the running lowest and highest corner, from +inf and
// -inf, each value replaced only by a strictly smaller or larger one (so a NaN coordinate never
// enters), its middle and half size; a polygon without corners gives the empty box at its
// centre.
Cuboid polygon_aabb(const ConvexPolygon& polygon);

// Centre, normal, u_axis and v_axis, then the corner counts, then every 2-D corner, each number
// within m (m >= |a - b|), stopping at the first failure; the derived fields are not compared.
bool polygon_abs_diff_eq(const ConvexPolygon& a, const ConvexPolygon& b, float m);

}  // namespace vrell
