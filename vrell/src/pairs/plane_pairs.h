// The half-space dot(normal, x) <= d against the shapes it is decided against in closed form,
// the one test of each pair (pairs/pair_table.cpp). The normal is used as stored,
// never normalised; f32 with ordered comparisons (false with a NaN) unless a test says otherwise.
#pragma once

#include "shapes/records.h"

namespace vrell {

// The lower end of the axis, min(dot(n, p1), dot(n, p1 + dir)) with a NaN end ignored, within
// the radius of the half-space.
bool plane_vs_capsule(const Plane& p, const Capsule& c);

// The box's lowest point along n, its centre's height less the half extents projected on the
// raw normal, inside.
bool plane_vs_cuboid(const Plane& p, const Cuboid& b);

// The lower cap centre within the cap disc's reach along n, radius sqrt(1 - dot(n, dir)^2 /
// |dir|^2); the whole radius for an axis with |dir|^2 <= 2^-23.
bool plane_vs_cylinder(const Plane& p, const Cylinder& c);

// With k = dot(n, direction) and s = d - dot(n, origin): a path with |k| <= 2^-23 runs parallel
// and touches when its origin is inside (s >= 0); otherwise a line touches unless s / k is NaN;
// a ray or a segment heading outward (k > 0) when it starts inside, one heading inward (k < 0)
// when its crossing s / k is not NaN (a ray) or at most 1 (a segment). A NaN k touches nothing.
// The collider's plane tests of lines, rays and segments are these (collider/member_tests.h).
bool plane_vs_line(const Plane& p, const Line& l);
bool plane_vs_ray(const Plane& p, const Ray& r);
bool plane_vs_segment(const Plane& p, const LineSegment& g);

// Two half-spaces are disjoint only when their normals are nearly opposite (raw dot product at
// most -0.999999) and the offsets leave a gap (d_a + d_b < 0).
bool plane_vs_plane(const Plane& a, const Plane& b);

}  // namespace vrell
