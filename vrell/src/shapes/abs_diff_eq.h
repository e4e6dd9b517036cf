// Tolerance comparison of two primitive records: every compared number of one within m of the
// other's (m >= |a - b| in f32), tested in field order and stopping at the first failure. A NaN
// on either side fails. Derived fields (rdv, z_aligned) are not compared; a capsule or cylinder
// compares p1, dir and radius. The cuboid's comparison is cuboid_abs_diff_eq (cuboid/pair_tests.h).
#pragma once

#include <cmath>

#include "geom/vec3f.h"
#include "shapes/records.h"

namespace vrell {

inline bool within(float m, float a, float b) { return m >= std::fabs(a - b); }
inline bool within(float m, Vec3f a, Vec3f b) { return within(m, a.x, b.x) && within(m, a.y, b.y) && within(m, a.z, b.z); }

inline bool abs_diff_eq(const Sphere& a, const Sphere& b, float m) {
  return within(m, a.center, b.center) && within(m, a.radius, b.radius);
}

template <class Kind>
bool abs_diff_eq(const AxisShape<Kind>& a, const AxisShape<Kind>& b, float m) {
  return within(m, a.p1, b.p1) && within(m, a.dir, b.dir) && within(m, a.radius, b.radius);
}

inline bool abs_diff_eq(const Plane& a, const Plane& b, float m) {
  return within(m, a.normal, b.normal) && within(m, a.d, b.d);
}

template <class Kind>
bool abs_diff_eq(const PathShape<Kind>& a, const PathShape<Kind>& b, float m) {
  return within(m, a.origin, b.origin) && within(m, a.dir, b.dir);
}

inline bool abs_diff_eq(const LineSegment& a, const LineSegment& b, float m) {
  return within(m, a.start, b.start) && within(m, a.end, b.end);
}

}  // namespace vrell
