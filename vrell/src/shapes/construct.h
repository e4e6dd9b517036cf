// Records built from other descriptions: a world box from its corners, an oriented box from a
// centre, sizes and axes, a plane through a point, a line through two points. f32 throughout.
#pragma once

#include <array>

#include "geom/vec3f.h"
#include "shapes/records.h"

namespace vrell {

// Centre (lo + hi) / 2, half extents (hi - lo) / 2, world axes; lo > hi gives a negative extent.
Cuboid cuboid_from_aabb(Vec3f lo, Vec3f hi);

// Half extents size[k] / 2 (sizes already f32), the axes as given, axis_aligned derived.
Cuboid cuboid_from_center_size_axes(Vec3f center, Vec3f size, const Vec3f (&axes)[3]);

// The corners in f64 from the widened fields, ((c + s0 h0 a0) + s1 h1 a1) + s2 h2 a2, index
// 4 b0 + 2 b1 + b2 with s_k = -1 for bit 0 and +1 for bit 1.
struct CornerD {
  double x, y, z;
};
std::array<CornerD, 8> cuboid_corners(const Cuboid& b);

// d = dot(point, normal); the normal is not normalised.
Plane plane_from_point_normal(Vec3f point, Vec3f normal);

// Origin a, direction b - a.
Line line_from_points(Vec3f a, Vec3f b);

}  // namespace vrell
