// A polygon swept along a translation t. When t lies in the polygon's plane (|n . t| < 1e-6,
// n the stored normal) the sweep is the 2-D convex hull of the corners and their translates,
// in the same frame; otherwise it is the prism between the polygon and its translate.
#pragma once

#include <variant>

#include "convex_polytope/record.h"
#include "geom/vec3f.h"
#include "plane/convex.h"

namespace vrell {

using PolygonStretch = std::variant<ConvexPolygon, ConvexPolytope>;

// In-plane: the corners (x, y) and (x + t.u, y + t.v) sorted by x then y (NaN coordinates
// after every number), near-duplicates (both differences below 1e-7) dropped, then the
// monotone-chain hull (collinear points dropped), counter-clockwise from the lowest x.
// Prism: the 3-D corners, then each plus t; the two caps first, then one side plane per edge
// not parallel to t (|(q - p) x t| >= 1e-10), each oriented to hold the corners' centroid;
// the box fitted to the vertices.
PolygonStretch convex_polygon_stretch(const ConvexPolygon& polygon, Vec3f t);

}  // namespace vrell
