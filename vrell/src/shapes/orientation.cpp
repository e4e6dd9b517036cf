/*
 * Converts between an axis shape and a centre with an orientation whose y axis runs along the
 * shape. One direction scales that column to a half axis; the other takes the unit axis, the
 * quaternion carrying +Y onto it and that quaternion's matrix.
 */
#include "shapes/orientation.h"

#include <cmath>

namespace vrell {

namespace {

struct QuatD {
  double x, y, z, w;
};

// 1 - 2^-51: beyond it the axis counts as +Y (or -Y).
constexpr double kAlongY = 0.9999999999999996;

// The rotation of +Y onto the unit vector u.
QuatD rotation_from_y(const vmath::Vec3& u) {
  const double c = (0.0 * u.x + u.y) + 0.0 * u.z;
  if (c > kAlongY) return {0.0, 0.0, 0.0, 1.0};
  // Near -Y the cross product and s both approach 0, leaving nothing to normalise below, so a
  // fixed half turn is returned.
  if (c < -kAlongY) return {-0.0, 0.0, -1.0, 6.123233995736766e-17};
  // cross(+Y, u) with 1 + dot(+Y, u), normalised, is the quaternion wanted. For u = (1, 0, 0) it
  // is (0, 0, -1, 1) / sqrt(2), a quarter turn about -Z.
  const double vx = u.z - u.y * 0.0, vy = u.x * 0.0 - u.z * 0.0, vz = u.y * 0.0 - u.x;
  const double s = c + 1.0;
  const double n = std::sqrt(((vx * vx + vy * vy) + vz * vz) + s * s);
  const double k = 1.0 / n;
  return {vx * k, vy * k, vz * k, s * k};
}

vmath::Mat3 matrix_of(const QuatD& q) {
  const double x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
  const double xx = q.x * x2, xy = q.x * y2, xz = q.x * z2;
  const double yy = q.y * y2, yz = q.y * z2, zz = q.z * z2;
  const double wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  return {{1.0 - (yy + zz), xy + wz, xz - wy}, {xy - wz, 1.0 - (xx + zz), yz + wx}, {xz + wy, yz - wx, 1.0 - (xx + yy)}};
}

}  // namespace

vmath::Vec3 half_axis_along_y(const vmath::Mat3& m, double length) {
  const double t = length * 0.5;
  return {(m.x_axis.x * 0.0 + m.y_axis.x * t) + m.z_axis.x * 0.0, (m.x_axis.y * 0.0 + m.y_axis.y * t) + m.z_axis.y * 0.0,
          (m.x_axis.z * 0.0 + m.y_axis.z * t) + m.z_axis.z * 0.0};
}

CenterOrientation cylinder_center_orientation(const Cylinder& c) {
  const vmath::Vec3 p1{c.p1.x, c.p1.y, c.p1.z};
  const Vec3f end = add(c.p1, c.dir);
  const vmath::Vec3 p2{end.x, end.y, end.z};
  const vmath::Vec3 a{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
  const double len = std::sqrt((a.x * a.x + a.y * a.y) + a.z * a.z);
  // A NaN length fails the comparison too and falls back to +Y.
  const vmath::Vec3 u = len > 1e-12 ? vmath::Vec3{a.x / len, a.y / len, a.z / len} : vmath::Vec3{0.0, 1.0, 0.0};
  const vmath::Vec3 center{(p1.x + p2.x) * 0.5, (p1.y + p2.y) * 0.5, (p1.z + p2.z) * 0.5};
  return {center, matrix_of(rotation_from_y(u))};
}

}  // namespace vrell
