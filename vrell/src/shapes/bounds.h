// Boxes around the primitive shapes: the world-axis box (aabb) and the oriented box (obb), as
// cuboid records. Everything in f32; an operand pair with a NaN gives the second operand in the
// component-wise minimum and maximum.
#pragma once

#include "geom/vec3f.h"
#include "shapes/records.h"

namespace vrell {

// The world-axis box around the centre with half extents (r, r, r); also the sphere's obb.
Cuboid aabb_of(const Sphere& s);

// min(p1, p2) - radius to max(p1, p2) + radius with p2 = p1 + dir; encloses a capsule and a
// cylinder alike.
template <class Kind>
Cuboid aabb_of(const AxisShape<Kind>& c);

// min(start, end) to max(start, end).
Cuboid aabb_of(const LineSegment& s);

// An axis_aligned box is returned as stored; any other gets the world axes and half extents
// (|dot(a0, e_i)| h0 + |dot(a1, e_i)| h1) + |dot(a2, e_i)| h2 around the same centre.
Cuboid aabb_of(const Cuboid& b);

// The axis frame [a, b1, b2] of the three oriented boxes below: a the unit axis, b1 the unit
// a x h with h = (1, 0, 0) when |a.x| < 0.9 and (0, 1, 0) otherwise (NaN included), b2 = a x b1.
struct AxisFrame {
  Vec3f axes[3];
};
AxisFrame axis_frame(Vec3f unit_axis);

// Around the axis middle: half extents (|dir| / 2 + radius, radius, radius) on the axis frame,
// or the world cube of half extent radius when |dir| is below 2^-23.
Cuboid obb_of(const Capsule& c);
// The same, ending at the cap planes: (|dir| / 2, radius, radius).
Cuboid obb_of(const Cylinder& c);
// The flat box (|end - start| / 2, 0, 0) on the axis frame, or the empty box at the start when
// the segment is shorter than 2^-23.
Cuboid obb_of(const LineSegment& s);

}  // namespace vrell
