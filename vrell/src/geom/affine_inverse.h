// Affine pairs (M, t), x -> M x + t, in f32: inverse, composition, and the matrix of a
// quaternion. One IEEE operation per step, in the order written.
#pragma once

#include "geom/vec3f.h"

namespace vrell {

// (M^-1, -(M^-1 t)). M^-1 is the adjugate over the determinant: with columns c0, c1, c2 its rows
// are c1 x c2, c2 x c0 and c0 x c1, each entry times 1 / det, det = dot(c2, c0 x c1). No test
// for a zero determinant: a singular matrix gives infinite or NaN entries.
Mat3f mat3_inverse(const Mat3f& m);
Affine3f affine_inverse(const Affine3f& a);

// a after b: (A N, A s + t_a) for a = (A, t_a), b = (N, s).
Affine3f affine_compose(const Affine3f& a, const Affine3f& b);

// The rotation matrix of the quaternion (x, y, z, w), never normalised: with x2 = 2x, ...,
// xx = x2 x, yy = y2 y, zz = z2 z, xy = y2 x, xz = z2 x, yz = z2 y, wx = x2 w, wy = y2 w, wz = z2 w
// its columns are (1 - (yy + zz), xy + wz, xz - wy), (xy - wz, 1 - (xx + zz), yz + wx) and
// (xz + wy, yz - wx, 1 - (xx + yy)).
Mat3f quat_matrix(const Quatf& q);

}  // namespace vrell
