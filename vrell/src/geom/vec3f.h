// Single-precision points and directions, and the linear maps every shape and curve uses.
// Each product and each sum is its own IEEE operation (the build never contracts a*b+c), in
// the order written: dot products and squared lengths are (x + y) + z.
#pragma once

#include <cmath>

namespace vrell {

struct Vec3f {
  float x, y, z;
  bool operator==(const Vec3f&) const = default;  // IEEE comparison per component
};

constexpr Vec3f add(Vec3f a, Vec3f b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3f sub(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3f mul(Vec3f a, Vec3f b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
constexpr Vec3f scale(Vec3f a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vec3f neg(Vec3f a) { return {-a.x, -a.y, -a.z}; }
constexpr float dot(Vec3f a, Vec3f b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
constexpr float length_squared(Vec3f a) { return dot(a, a); }
inline float length(Vec3f a) { return std::sqrt(length_squared(a)); }
constexpr Vec3f cross(Vec3f a, Vec3f b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// A 3x3 matrix by its columns.
struct Mat3f {
  Vec3f c0, c1, c2;
};

// (c0 * v.x + c1 * v.y) + c2 * v.z.
constexpr Vec3f apply(const Mat3f& m, Vec3f v) { return add(add(scale(m.c0, v.x), scale(m.c1, v.y)), scale(m.c2, v.z)); }

struct Affine3f {
  Mat3f m;
  Vec3f t;
};

// A point: the matrix first, the translation added last. A direction takes the matrix only.
constexpr Vec3f apply_point(const Affine3f& a, Vec3f v) { return add(apply(a.m, v), a.t); }
constexpr Vec3f apply_vector(const Affine3f& a, Vec3f v) { return apply(a.m, v); }

// A quaternion (x, y, z, w), never normalised: one of norm k scales lengths by k^2.
struct Quatf {
  float x, y, z, w;
};

// With b = (x, y, z): (b * (2 dot(b, v)) + v * (w^2 - |b|^2)) + (b x v) * (2 w).
constexpr Vec3f rotate(const Quatf& q, Vec3f v) {
  const Vec3f b{q.x, q.y, q.z};
  const Vec3f along = scale(b, 2.0f * dot(b, v));
  const Vec3f kept = scale(v, q.w * q.w - length_squared(b));
  return add(add(along, kept), scale(cross(b, v), 2.0f * q.w));
}

}  // namespace vrell
