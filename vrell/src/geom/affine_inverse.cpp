/*
 * Pure functions over column-stored matrices; affine_inverse gets its linear part from
 * mat3_inverse and reuses it to carry the translation back.
 */
#include "geom/affine_inverse.h"

namespace vrell {

Mat3f mat3_inverse(const Mat3f& m) {
  const Vec3f r0 = cross(m.c1, m.c2);
  const Vec3f r1 = cross(m.c2, m.c0);
  const Vec3f r2 = cross(m.c0, m.c1);
  const float inv = 1.0f / dot(m.c2, r2);
  // r0, r1 and r2 give rows but Mat3f holds columns, so each brace gathers one component of all
  // three.
  return {{r0.x * inv, r1.x * inv, r2.x * inv}, {r0.y * inv, r1.y * inv, r2.y * inv}, {r0.z * inv, r1.z * inv, r2.z * inv}};
}

Affine3f affine_inverse(const Affine3f& a) {
  const Mat3f m = mat3_inverse(a.m);
  return {m, neg(apply(m, a.t))};
}

Affine3f affine_compose(const Affine3f& a, const Affine3f& b) {
  return {{apply(a.m, b.m.c0), apply(a.m, b.m.c1), apply(a.m, b.m.c2)}, add(apply(a.m, b.t), a.t)};
}

Mat3f quat_matrix(const Quatf& q) {
  const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
  const float xx = x2 * q.x, yy = y2 * q.y, zz = z2 * q.z;
  const float xy = y2 * q.x, xz = z2 * q.x, yz = z2 * q.y;
  const float wx = x2 * q.w, wy = y2 * q.w, wz = z2 * q.w;
  // Matches rotate only for unit q: (0, 0, 0, 2) gives the identity here, while rotate scales by
  // 4.
  return {{1.0f - (yy + zz), xy + wz, xz - wy}, {xy - wz, 1.0f - (xx + zz), yz + wx}, {xz + wy, yz - wx, 1.0f - (xx + yy)}};
}

}  // namespace vrell
