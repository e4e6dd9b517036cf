// The exact test of a flat-capped cylinder against a convex polygon: touching when a corner of
// the polygon lies in the cylinder; apart when the axis segment is farther than the radius from
// the filled polygon (a NaN distance does not reject); otherwise GJK of the cylinder against the
// corners (a polygon without corners then touches nothing).
#pragma once

#include "plane/convex.h"
#include "shapes/records.h"

namespace vrell {

bool cylinder_vs_polygon(const Cylinder& cylinder, const ConvexPolygon& polygon);

// The same behind a reject of the cylinder's bounding sphere against (center, bounding_radius).
bool cylinder_vs_polygon_standalone(const Cylinder& cylinder, const ConvexPolygon& polygon);

}  // namespace vrell
