// The point-by-point decision behind a hit of points_vs_polytope, whose plane test passes
// points near an edge or a corner that lie outside the body. Baseline code, outside any
// dispatch.
#pragma once

#include <cstddef>

#include "geom/vec3f.h"
#include "shapes/records.h"

namespace vrell {

// Points in index order. For each, F = the largest plane excess
// (((n.x * x + n.y * y) + n.z * z) - d) from -inf, ignoring NaN terms (-inf without planes),
// taken eight planes at a time in two groups of four and the rest one by one. F <= 0: the point
// is inside, true. Else F <= point_radius: true when the ball of radius point_radius around the
// point touches the convex hull of `vertices` (point_ball_touches_hull); a polytope without
// vertices has no hull to touch. Else the next point. False after the last point. The caller
// runs points_vs_polytope first and takes its hit as final when point_radius is 0.
bool points_polytope_confirm(const float* x, const float* y, const float* z, std::size_t n, const Plane* planes,
                             std::size_t plane_count, const Vec3f* vertices, std::size_t vertex_count,
                             float point_radius);

// Whether the ball of radius `margin` around `point` touches the convex hull of the
// vertex_count >= 1 vertices: gjk_intersects of the point with that margin and the point set
// with margin 0, within its tolerance.
bool point_ball_touches_hull(const Vec3f& point, float margin, const Vec3f* vertices, std::size_t vertex_count);

}  // namespace vrell
