// Closed-form tests of a filled convex polygon: squared distances to a 2-D point's boundary, a
// segment and a parameter range of a line, and contact with an oriented box. A point of the
// polygon's plane counts as inside up to 1e-6 beyond an edge; NaN edges never put a point
// outside, and NaN distances drop out of every running minimum.
#pragma once

#include "geom/vec2f.h"
#include "geom/vec3f.h"
#include "plane/polygon_ref.h"
#include "shapes/records.h"

namespace vrell {

// The least squared distance from p to the closed boundary of the corner list (edge n - 1 -> 0
// included; one corner is an edge to itself); the greatest f32 when there are no corners.
float polygon_edge_dist_sq(const Vec2f* vertices_2d, std::size_t n, Vec2f p);

// Squared distance between the filled polygon and the segment p .. p + dir; 0 when they touch.
float polygon_segment_dist_sq(const ConvexPolygonRef& polygon, Vec3f p, Vec3f dir);

// Squared distance between the filled polygon and origin + s dir, s0 <= s <= s1 (either bound
// may be infinite; s0 <= s1 and neither is NaN).
float polygon_line_dist_sq(const ConvexPolygonRef& polygon, Vec3f origin, Vec3f dir, float s0, float s1);

// The polygon and the box touch, within 1e-6: bounding spheres, the polygon normal, the three
// box axes and the edge-axis products as separating axes.
bool polygon_vs_cuboid(const ConvexPolygonRef& polygon, const Cuboid& cuboid);

}  // namespace vrell
