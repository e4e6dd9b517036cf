/*
 * Applies scaling, translation, rotation, affine maps and reversal to a span in place; both
 * rotations end in transform_points, a quaternion being turned into a matrix once for the whole
 * span.
 */
#include "curve/point_maps.h"

#include <algorithm>

namespace curlavon {

vrell::Mat3f quat_matrix(const vrell::Quatf& q) {
  // Doubling first folds the factor 2 of the rotation formula into each product. For x = y = w = 0
  // and z = 1, zz is 2 and the columns are (-1, 0, 0), (0, -1, 0), (0, 0, 1), a half turn about z.
  const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
  const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  return {{1.0f - (yy + zz), xy + wz, xz - wy},
          {xy - wz, 1.0f - (xx + zz), yz + wx},
          {xz + wy, yz - wx, 1.0f - (xx + yy)}};
}

void scale_points(std::span<Vec3f> points, float factor) {
  for (Vec3f& p : points) p = vrell::scale(p, factor);
}

void translate_points(std::span<Vec3f> points, Vec3f offset) {
  for (Vec3f& p : points) p = vrell::add(p, offset);
}

void rotate_points_mat(std::span<Vec3f> points, const vrell::Mat3f& m) {
  transform_points(points, {m, {0.0f, 0.0f, 0.0f}});
}

void rotate_points_quat(std::span<Vec3f> points, const vrell::Quatf& q) { rotate_points_mat(points, quat_matrix(q)); }

void transform_points(std::span<Vec3f> points, const vrell::Affine3f& a) {
  for (Vec3f& p : points) p = vrell::apply_point(a, p);
}

void reverse_points(std::span<Vec3f> points) { std::reverse(points.begin(), points.end()); }

}  // namespace curlavon
