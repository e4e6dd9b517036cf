// The motions of a curve: each maps every control point on its own, in place, order kept.
// The caller copies the points first and builds the new curve from the copy.
#pragma once

#include <span>

#include "geom/vec3f.h"

namespace curlavon {

using vrell::Vec3f;

// The rotation matrix of (x, y, z, w), not normalised: for a quaternion that is not of unit
// length it is not a scaled rotation. Columns (1 - (yy + zz), xy + wz, xz - wy),
// (xy - wz, 1 - (xx + zz), yz + wx), (xz + wy, yz - wx, 1 - (xx + yy)) with xx = x * 2x etc.
vrell::Mat3f quat_matrix(const vrell::Quatf& q);

// p * factor: scaling about the origin.
void scale_points(std::span<Vec3f> points, float factor);

// p + offset.
void translate_points(std::span<Vec3f> points, Vec3f offset);

// ((c0 p.x + c1 p.y) + c2 p.z) + (0, 0, 0): the added zero turns -0 into +0.
void rotate_points_mat(std::span<Vec3f> points, const vrell::Mat3f& m);

// As rotate_points_mat with quat_matrix(q).
void rotate_points_quat(std::span<Vec3f> points, const vrell::Quatf& q);

// ((c0 p.x + c1 p.y) + c2 p.z) + d.
void transform_points(std::span<Vec3f> points, const vrell::Affine3f& a);

// The points in reverse order: the same curve traversed backwards.
void reverse_points(std::span<Vec3f> points);

}  // namespace curlavon
