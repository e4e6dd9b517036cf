// The five maps of the primitive shape records: scaling about the shape's own anchor, a
// translation, a rotation by a matrix or by an unnormalised quaternion about the origin, and an
// affine map. All in f32 with the linear maps of geom/vec3f.h. Which derived fields a map keeps
// and which it derives again is fixed per map (see each function).
#pragma once

#include "geom/vec3f.h"
#include "shapes/derive.h"
#include "shapes/records.h"

namespace vrell {

// Sphere: the centre moves as a point, the radius only scales (never under a matrix).
Sphere scaled(const Sphere& s, float factor);
Sphere translated(const Sphere& s, Vec3f offset);
Sphere rotated(const Sphere& s, const Mat3f& m);
Sphere rotated(const Sphere& s, const Quatf& q);
Sphere transformed(const Sphere& s, const Affine3f& a);

// Capsule and cylinder. scaled: about p1, dir and radius times the factor, rdv derived again,
// z_aligned kept. translated: p1 moves, the rest kept. rotated: p1 and dir turn, rdv kept,
// z_aligned derived again. transformed: p1 as a point, dir by the linear part, radius kept, rdv
// and z_aligned derived again.
template <class Kind>
AxisShape<Kind> scaled(const AxisShape<Kind>& c, float factor) {
  const Vec3f dir = scale(c.dir, factor);
  return {c.p1, dir, c.radius * factor, rdv_of(dir), c.z_aligned};
}
template <class Kind>
AxisShape<Kind> translated(const AxisShape<Kind>& c, Vec3f offset) {
  return {add(offset, c.p1), c.dir, c.radius, c.rdv, c.z_aligned};
}
template <class Kind>
AxisShape<Kind> rotated(const AxisShape<Kind>& c, const Mat3f& m) {
  const Vec3f dir = apply(m, c.dir);
  return {apply(m, c.p1), dir, c.radius, c.rdv, z_aligned_of(dir)};
}
template <class Kind>
AxisShape<Kind> rotated(const AxisShape<Kind>& c, const Quatf& q) {
  const Vec3f dir = rotate(q, c.dir);
  return {rotate(q, c.p1), dir, c.radius, c.rdv, z_aligned_of(dir)};
}
template <class Kind>
AxisShape<Kind> transformed(const AxisShape<Kind>& c, const Affine3f& a) {
  const Vec3f dir = apply_vector(a, c.dir);
  return {apply_point(a, c.p1), dir, c.radius, rdv_of(dir), z_aligned_of(dir)};
}

// Cuboid. scaled: about the centre, only the half extents change. The rotations and the affine
// map move the centre as a point and the axes as directions (never renormalised), keep the half
// extents and derive axis_aligned again.
Cuboid scaled(const Cuboid& b, float factor);
Cuboid translated(const Cuboid& b, Vec3f offset);
Cuboid rotated(const Cuboid& b, const Mat3f& m);
Cuboid rotated(const Cuboid& b, const Quatf& q);
Cuboid transformed(const Cuboid& b, const Affine3f& a);

// Plane. scaled multiplies only d (the plane scales about the origin); translated adds
// dot(normal, offset) to d; the normal turns as a direction by the matrix itself and is never
// renormalised; transformed adds dot(new normal, translation) to d.
Plane scaled(const Plane& p, float factor);
Plane translated(const Plane& p, Vec3f offset);
Plane rotated(const Plane& p, const Mat3f& m);
Plane rotated(const Plane& p, const Quatf& q);
Plane transformed(const Plane& p, const Affine3f& a);

// Line and ray: scaled multiplies the direction (about the origin point); the origin moves as a
// point and the direction as a vector.
template <class Kind>
PathShape<Kind> scaled(const PathShape<Kind>& l, float factor) {
  return {l.origin, scale(l.dir, factor)};
}
template <class Kind>
PathShape<Kind> translated(const PathShape<Kind>& l, Vec3f offset) {
  return {add(l.origin, offset), l.dir};
}
template <class Kind>
PathShape<Kind> rotated(const PathShape<Kind>& l, const Mat3f& m) {
  return {apply(m, l.origin), apply(m, l.dir)};
}
template <class Kind>
PathShape<Kind> rotated(const PathShape<Kind>& l, const Quatf& q) {
  return {rotate(q, l.origin), rotate(q, l.dir)};
}
template <class Kind>
PathShape<Kind> transformed(const PathShape<Kind>& l, const Affine3f& a) {
  return {apply_point(a, l.origin), apply_vector(a, l.dir)};
}

// Line segment: scaled about its start, end = (end - start) * factor + start; every other map
// takes both ends as points.
LineSegment scaled(const LineSegment& s, float factor);
LineSegment translated(const LineSegment& s, Vec3f offset);
LineSegment rotated(const LineSegment& s, const Mat3f& m);
LineSegment rotated(const LineSegment& s, const Quatf& q);
LineSegment transformed(const LineSegment& s, const Affine3f& a);

}  // namespace vrell
