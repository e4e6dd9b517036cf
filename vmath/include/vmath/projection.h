#pragma once
// Camera matrices: perspective, frustum and orthographic projections, and view matrices.
// _lh matrices look along +z of view space, _rh along -z; _gl projections map depth to
// [-1, 1], the others to [0, 1] (the reversed infinite ones map the near plane to 1).

#include <cmath>

#include "vmath/mat4.h"

namespace vmath {

namespace detail {
// The focal factor as the quotient cos/sin, or as 1/tan: the two may differ in the last bit.
inline double cot_quotient(double h) { return std::cos(h) / std::sin(h); }
inline double cot_recip_tan(double h) { return 1.0 / std::tan(h); }
inline Mat4 perspective_matrix(double g, double aspect_ratio, const Vec4& z_axis, double w_axis_z) {
  return {{g / aspect_ratio, 0.0, 0.0, 0.0}, {0.0, g, 0.0, 0.0}, z_axis, {0.0, 0.0, w_axis_z, 0.0}};
}
inline Vec3 normalized(const Vec3& v) { return mul(v, 1.0 / std::sqrt(dot(v, v))); }

// Rows s, v, -f: the view frame of the forward vector f.
inline Mat4 view_rh(const Vec3& eye, const Vec3& f, const Vec3& up) {
  const Vec3 s = normalized(cross(f, up));
  const Vec3 v = cross(s, f);
  return {{s.x, v.x, -f.x, 0.0},
          {s.y, v.y, -f.y, 0.0},
          {s.z, v.z, -f.z, 0.0},
          {-dot(eye, s), -dot(eye, v), dot(eye, f), 1.0}};
}
// Rows s, v, f.
inline Mat4 view_lh(const Vec3& eye, const Vec3& f, const Vec3& up) {
  const Vec3 s = normalized(cross(up, f));
  const Vec3 v = cross(f, s);
  return {{s.x, v.x, f.x, 0.0},
          {s.y, v.y, f.y, 0.0},
          {s.z, v.z, f.z, 0.0},
          {-dot(eye, s), -dot(eye, v), -dot(eye, f), 1.0}};
}
}  // namespace detail

namespace mat4 {

// Off-centre frustums. frustum_lh keeps the same signs in z_axis.x and z_axis.y as frustum_rh.
inline Mat4 frustum_lh(double left, double right, double bottom, double top, double z_near, double z_far) {
  const double iw = 1.0 / (right - left), ih = 1.0 / (top - bottom), id = 1.0 / (z_far - z_near);
  const double n2 = z_near + z_near;
  return {{n2 * iw, 0.0, 0.0, 0.0},
          {0.0, n2 * ih, 0.0, 0.0},
          {(left + right) * iw, (bottom + top) * ih, z_far * id, 1.0},
          {0.0, 0.0, ((-z_near) * z_far) * id, 0.0}};
}
inline Mat4 frustum_rh(double left, double right, double bottom, double top, double z_near, double z_far) {
  const double iw = 1.0 / (right - left), ih = 1.0 / (top - bottom), id = 1.0 / (z_far - z_near);
  const double n2 = z_near + z_near;
  return {{n2 * iw, 0.0, 0.0, 0.0},
          {0.0, n2 * ih, 0.0, 0.0},
          {(left + right) * iw, (bottom + top) * ih, (-z_far) * id, -1.0},
          {0.0, 0.0, ((-z_near) * z_far) * id, 0.0}};
}
inline Mat4 frustum_rh_gl(double left, double right, double bottom, double top, double z_near, double z_far) {
  const double iw = 1.0 / (right - left), ih = 1.0 / (top - bottom), id = 1.0 / (z_far - z_near);
  const double n2 = z_near + z_near;
  return {{n2 * iw, 0.0, 0.0, 0.0},
          {0.0, n2 * ih, 0.0, 0.0},
          {(left + right) * iw, (bottom + top) * ih, (-(z_near + z_far)) * id, -1.0},
          {0.0, 0.0, ((-z_near) * (z_far + z_far)) * id, 0.0}};
}


inline Mat4 perspective_lh(double fov_y_radians, double aspect_ratio, double z_near, double z_far) {
  const double g = detail::cot_quotient(fov_y_radians * 0.5);
  const double r = z_far / (z_far - z_near);
  return detail::perspective_matrix(g, aspect_ratio, {0.0, 0.0, r, 1.0}, (-r) * z_near);
}
inline Mat4 perspective_rh(double fov_y_radians, double aspect_ratio, double z_near, double z_far) {
  const double g = detail::cot_quotient(fov_y_radians * 0.5);
  const double r = z_far / (z_near - z_far);
  return detail::perspective_matrix(g, aspect_ratio, {0.0, 0.0, r, -1.0}, z_near * r);
}
inline Mat4 perspective_rh_gl(double fov_y_radians, double aspect_ratio, double z_near, double z_far) {
  const double g = detail::cot_recip_tan(fov_y_radians * 0.5);
  const double r = 1.0 / (z_near - z_far);
  return detail::perspective_matrix(g, aspect_ratio, {0.0, 0.0, (z_near + z_far) * r, -1.0},
                             ((z_near + z_near) * z_far) * r);
}
inline Mat4 perspective_infinite_lh(double fov_y_radians, double aspect_ratio, double z_near) {
  const double g = detail::cot_quotient(fov_y_radians * 0.5);
  return detail::perspective_matrix(g, aspect_ratio, {0.0, 0.0, 1.0, 1.0}, -z_near);
}
inline Mat4 perspective_infinite_rh(double fov_y_radians, double aspect_ratio, double z_near) {
  const double g = detail::cot_recip_tan(fov_y_radians * 0.5);
  return detail::perspective_matrix(g, aspect_ratio, {0.0, 0.0, -1.0, -1.0}, -z_near);
}
inline Mat4 perspective_infinite_reverse_lh(double fov_y_radians, double aspect_ratio, double z_near) {
  const double g = detail::cot_quotient(fov_y_radians * 0.5);
  return detail::perspective_matrix(g, aspect_ratio, {0.0, 0.0, 0.0, 1.0}, z_near);
}
inline Mat4 perspective_infinite_reverse_rh(double fov_y_radians, double aspect_ratio, double z_near) {
  const double g = detail::cot_recip_tan(fov_y_radians * 0.5);
  return detail::perspective_matrix(g, aspect_ratio, {0.0, 0.0, 0.0, -1.0}, z_near);
}

inline Mat4 orthographic_lh(double left, double right, double bottom, double top, double near, double far) {
  const double iw = 1.0 / (right - left), ih = 1.0 / (top - bottom), id = 1.0 / (far - near);
  return {{iw + iw, 0.0, 0.0, 0.0},
          {0.0, ih + ih, 0.0, 0.0},
          {0.0, 0.0, id, 0.0},
          {(-(left + right)) * iw, (-(bottom + top)) * ih, (-id) * near, 1.0}};
}
inline Mat4 orthographic_rh(double left, double right, double bottom, double top, double near, double far) {
  const double iw = 1.0 / (right - left), ih = 1.0 / (top - bottom), id = 1.0 / (near - far);
  return {{iw + iw, 0.0, 0.0, 0.0},
          {0.0, ih + ih, 0.0, 0.0},
          {0.0, 0.0, id, 0.0},
          {(-(left + right)) * iw, (-(bottom + top)) * ih, near * id, 1.0}};
}
// Divides directly instead of multiplying by reciprocals.
inline Mat4 orthographic_rh_gl(double left, double right, double bottom, double top, double near, double far) {
  return {{2.0 / (right - left), 0.0, 0.0, 0.0},
          {0.0, 2.0 / (top - bottom), 0.0, 0.0},
          {0.0, 0.0, (-2.0) / (far - near), 0.0},
          {(-(left + right)) / (right - left), (-(bottom + top)) / (top - bottom),
           (-(near + far)) / (far - near), 1.0}};
}


// `dir` is used as given, not normalised; `up` never is.
inline Mat4 look_to_rh(const Vec3& eye, const Vec3& dir, const Vec3& up) { return detail::view_rh(eye, dir, up); }
inline Mat4 look_to_lh(const Vec3& eye, const Vec3& dir, const Vec3& up) { return detail::view_lh(eye, dir, up); }
inline Mat4 look_at_rh(const Vec3& eye, const Vec3& center, const Vec3& up) {
  return detail::view_rh(eye, detail::scaled_direction(eye, center, 1.0), up);
}
// The right-handed frame of the unit vector from center towards eye.
inline Mat4 look_at_lh(const Vec3& eye, const Vec3& center, const Vec3& up) {
  return detail::view_rh(eye, detail::scaled_direction(eye, center, -1.0), up);
}

}  // namespace mat4

namespace mat3 {

// Rotation-only view matrices: the upper-left block of the Mat4 forms with the eye at 0.
inline Mat3 look_to_rh(const Vec3& dir, const Vec3& up) {
  const Vec3 f = neg(dir);
  const Vec3 s = detail::normalized(cross(dir, up));
  const Vec3 v = cross(s, dir);
  return {{s.x, v.x, f.x}, {s.y, v.y, f.y}, {s.z, v.z, f.z}};
}
inline Mat3 look_to_lh(const Vec3& dir, const Vec3& up) {
  const Vec3& f = dir;
  const Vec3 s = detail::normalized(cross(up, f));
  const Vec3 v = cross(f, s);
  return {{s.x, v.x, f.x}, {s.y, v.y, f.y}, {s.z, v.z, f.z}};
}

}  // namespace mat3

}  // namespace vmath
