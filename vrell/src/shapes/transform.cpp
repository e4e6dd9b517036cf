/*
 * Moves and resizes spheres, boxes, planes and segments, returning a new record and leaving the
 * input as it was. Rotations turn about the world origin, so positions move along with directions.
 * Scaling instead holds a sphere's or box's centre and a segment's start in place, while a plane
 * has its d multiplied.
 */
#include "shapes/transform.h"

namespace vrell {

Sphere scaled(const Sphere& s, float factor) { return {s.center, factor * s.radius}; }
Sphere translated(const Sphere& s, Vec3f offset) { return {add(s.center, offset), s.radius}; }
Sphere rotated(const Sphere& s, const Mat3f& m) { return {apply(m, s.center), s.radius}; }
Sphere rotated(const Sphere& s, const Quatf& q) { return {rotate(q, s.center), s.radius}; }
Sphere transformed(const Sphere& s, const Affine3f& a) { return {apply_point(a, s.center), s.radius}; }

namespace {

// The box with a new centre and axes, its half extents kept and axis_aligned derived again.
Cuboid moved_box(const Cuboid& b, Vec3f center, Vec3f a0, Vec3f a1, Vec3f a2) {
  // The flag has to follow the new axes, since aabb_of returns a flagged box as stored. A quarter
  // turn about z clears it on a world-aligned box: the first axis becomes (0, 1, 0), which has a
  // non-zero off-diagonal entry.
  Cuboid out{center, {a0, a1, a2}, b.half_extents, false};
  out.axis_aligned = derive_axis_aligned(out.axes);
  return out;
}

}  // namespace

// The axes are untouched, so the copied axis_aligned still holds; a negative factor gives negative
// half extents.
Cuboid scaled(const Cuboid& b, float factor) {
  Cuboid out = b;
  out.half_extents = scale(b.half_extents, factor);
  return out;
}

Cuboid translated(const Cuboid& b, Vec3f offset) {
  Cuboid out = b;
  out.center = add(b.center, offset);
  return out;
}

Cuboid rotated(const Cuboid& b, const Mat3f& m) {
  return moved_box(b, apply(m, b.center), apply(m, b.axes[0]), apply(m, b.axes[1]), apply(m, b.axes[2]));
}

Cuboid rotated(const Cuboid& b, const Quatf& q) {
  return moved_box(b, rotate(q, b.center), rotate(q, b.axes[0]), rotate(q, b.axes[1]), rotate(q, b.axes[2]));
}

Cuboid transformed(const Cuboid& b, const Affine3f& a) {
  return moved_box(b, apply_point(a, b.center), apply_vector(a, b.axes[0]), apply_vector(a, b.axes[1]),
                   apply_vector(a, b.axes[2]));
}

Plane scaled(const Plane& p, float factor) { return {p.normal, factor * p.d}; }
// Only the part of the offset along the normal counts: normal (0, 0, 1), d = 2 and offset (5, 0,
// 3) give d = 5.
Plane translated(const Plane& p, Vec3f offset) { return {p.normal, p.d + dot(p.normal, offset)}; }
Plane rotated(const Plane& p, const Mat3f& m) { return {apply(m, p.normal), p.d}; }
Plane rotated(const Plane& p, const Quatf& q) { return {rotate(q, p.normal), p.d}; }

Plane transformed(const Plane& p, const Affine3f& a) {
  const Vec3f n = apply_vector(a, p.normal);
  // The translation is measured along the turned normal, because it applies after the linear part.
  // If (0, 1, 0) turns to (1, 0, 0), then d = 2 and a.t = (3, 0, 0) give 5.
  return {n, p.d + dot(n, a.t)};
}

LineSegment scaled(const LineSegment& s, float factor) {
  return {s.start, add(scale(sub(s.end, s.start), factor), s.start)};
}
LineSegment translated(const LineSegment& s, Vec3f offset) { return {add(s.start, offset), add(s.end, offset)}; }
LineSegment rotated(const LineSegment& s, const Mat3f& m) { return {apply(m, s.start), apply(m, s.end)}; }
LineSegment rotated(const LineSegment& s, const Quatf& q) { return {rotate(q, s.start), rotate(q, s.end)}; }
LineSegment transformed(const LineSegment& s, const Affine3f& a) {
  return {apply_point(a, s.start), apply_point(a, s.end)};
}

}  // namespace vrell
