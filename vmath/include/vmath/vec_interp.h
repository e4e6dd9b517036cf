#pragma once
// Projection, rejection, reflection, refraction and interpolation of vectors.

#include <cmath>

#include "vmath/vec_length.h"

namespace vmath {

// Component c: (rhs_c·p)·q with p = dot(self, rhs), q = 1 / dot(rhs, rhs). No test of rhs.
template <Vector V> V project_onto(const V& self, const V& rhs) {
  const double p = dot(self, rhs);
  const double q = 1.0 / dot(rhs, rhs);
  return detail::map(rhs, [=](double r) { return (r * p) * q; });
}

template <Vector V> V reject_from(const V& self, const V& rhs) {
  return sub(self, project_onto(self, rhs));
}

template <Vector V> V project_onto_normalized(const V& self, const V& rhs) {
  const double p = dot(self, rhs);
  return mul(rhs, p);
}

template <Vector V> V reject_from_normalized(const V& self, const V& rhs) {
  return sub(self, project_onto_normalized(self, rhs));
}

template <Vector V> V reflect(const V& self, const V& normal) {
  const double p = dot(normal, self);
  const double k = p + p;
  return detail::zip(self, normal, [=](double s, double n) { return s - n * k; });
}

// The zero vector on total internal reflection (and whenever k is NaN).
template <Vector V> V refract(const V& self, const V& normal, double eta) {
  const double n = dot(normal, self);
  const double k = 1.0 - (1.0 - n * n) * (eta * eta);
  if (!(k >= 0.0)) return V{};
  const double t = n * eta + std::sqrt(k);
  return detail::zip(self, normal, [=](double s, double m) { return s * eta - m * t; });
}

// self·(1 - s) + rhs·s per component; s is not clamped.
template <Vector V> V lerp(const V& self, const V& rhs, double s) {
  const double u = 1.0 - s;
  return detail::zip(self, rhs, [=](double a, double b) { return a * u + b * s; });
}

template <Vector V> V midpoint(const V& self, const V& rhs) {
  return detail::zip(self, rhs, [](double a, double b) { return (a + b) * 0.5; });
}

// A step of length d towards rhs; rhs itself once it is within reach (or within 1e-4).
template <Vector V> V move_towards(const V& self, const V& rhs, double d) {
  const V a = sub(rhs, self);
  const double l = length(a);
  if (d >= l || l <= 1e-4) return rhs;
  return detail::zip(self, a, [=](double s, double c) { return s + (c / l) * d; });
}

// Spherical interpolation of the direction with a linear interpolation of the length.
inline Vec3 slerp(const Vec3& self, const Vec3& rhs, double s) {
  const double sl = length(self);
  const double rl = length(rhs);
  const double t = dot(self, rhs) / (rl * sl);
  if (std::fabs(t) < 0.9999997) {
    const double theta = std::acos(clamp_unit(t));
    const double st = std::sin(theta);
    const double t1 = std::sin((1.0 - s) * theta);
    const double t2 = std::sin(theta * s);
    const double len = (rl - sl) * s + sl;
    const double ks = len / sl, kr = len / rl, inv = 1.0 / st;
    return detail::zip(self, rhs, [=](double a, double b) { return ((a * ks) * t1 + (b * kr) * t2) * inv; });
  }
  if (t < 0.0) {
    // Nearly opposite: turn self by pi·s about an axis perpendicular to it.
    Vec3 axis = std::fabs(self.x) > std::fabs(self.y) ? Vec3{-self.z, 0.0, self.x}
                                                      : Vec3{0.0, self.z, -self.y};
    axis = mul(axis, 1.0 / length(axis));
    const double h = (3.141592653589793 * s) * 0.5;
    const double sh = std::sin(h), w = std::cos(h);
    const Vec3 b = mul(axis, sh);
    const double j = w * w - dot(b, b);
    const double i = dot(self, b) + dot(self, b);
    const Vec3 c = cross(b, self);
    const double w2 = w + w;
    const double k = ((rl - sl) * s + sl) / sl;
    return {((self.x * j + b.x * i) + c.x * w2) * k, ((self.y * j + b.y * i) + c.y * w2) * k,
            ((self.z * j + b.z * i) + c.z * w2) * k};
  }
  return lerp(self, rhs, s);
}

}  // namespace vmath
