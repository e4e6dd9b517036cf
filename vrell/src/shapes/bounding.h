// The bounding sphere a collider keeps for each bounded member (its item sphere). It encloses
// the item whenever the item's radius or half extents are not negative.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "convex_polytope/record.h"
#include "geom/stretch.h"
#include "geom/vec3f.h"
#include "plane/convex.h"
#include "shapes/derive.h"
#include "shapes/records.h"

namespace vrell {

inline Sphere item_bounding_sphere(const Sphere& s) { return s; }

// The middle of the axis; half the axis length (|dir.z| along z, else |dir|) plus the radius.
template <class Kind>
Sphere item_bounding_sphere(const AxisShape<Kind>& c) {
  const Vec3f center{c.p1.x + c.dir.x * 0.5f, c.p1.y + c.dir.y * 0.5f, c.p1.z + c.dir.z * 0.5f};
  const float len = c.z_aligned ? std::fabs(c.dir.z) : length(c.dir);
  return {center, len * 0.5f + c.radius};
}

inline Sphere item_bounding_sphere(const Cuboid& c) { return {c.center, length(c.half_extents)}; }

inline Sphere item_bounding_sphere(const ConvexPolytope& p) { return item_bounding_sphere(p.obb); }

inline Sphere item_bounding_sphere(const ConvexPolygon& p) { return {p.center, p.bounding_radius}; }

inline Sphere item_bounding_sphere(const LineSegment& s) {
  const Vec3f mid{(s.start.x + s.end.x) * 0.5f, (s.start.y + s.end.y) * 0.5f, (s.start.z + s.end.z) * 0.5f};
  return {mid, length(sub(s.end, s.start)) * 0.5f};
}

// A bare point: the point with radius 0.
inline Sphere item_bounding_sphere(Vec3f point) { return {point, 0.0f}; }

// A point cloud from the box (lo, hi) of its points: the box's middle, half its diagonal plus
// the point radius. A cloud without points gives the all-zero sphere.
inline Sphere pointcloud_box_sphere(Vec3f lo, Vec3f hi, float point_radius, std::uint64_t point_count) {
  if (point_count == 0) return {{0, 0, 0}, 0.0f};
  const Vec3f mid{(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
  return {mid, length(sub(hi, lo)) * 0.5f + point_radius};
}

// A member's item sphere holds what its tests make of it while the sphere has no NaN and the
// numbers it does not read are finite (a box's axes, a polytope's planes and corners, a polygon's
// frame and corners). A comparison with a NaN rejects nothing: a NaN axis leaves a box unbounded
// along it, a NaN excess counts as none, an infinite axis makes NaN of a projection. Such a
// member's row is therefore the unbounded one, centre (0, 0, 0) and radius +infinity, as a point
// cloud whose pose is not rigid has: every screen passes it, its own pair test decides, and the
// collider's sphere takes the infinite radius. An infinite value that the sphere reads stays in
// it as the arithmetic leaves it: an infinite radius passes every screen, a member infinitely far
// away fails every one, as the pair tests' own bounding-sphere rejects take them.
inline constexpr Sphere kUnboundedRow{{0, 0, 0}, std::numeric_limits<float>::infinity()};

// v - v is 0 for every finite v and NaN for the rest, and a NaN stays in every sum below.
inline float finite_sum(float v) { return v - v; }
inline float finite_sum(Vec3f v) { return ((v.x - v.x) + (v.y - v.y)) + (v.z - v.z); }
inline float finite_sum(Vec2f v) { return (v.x - v.x) + (v.y - v.y); }
inline float finite_sum(const Plane& p) { return finite_sum(p.normal) + finite_sum(p.d); }
template <class T>
float finite_sum(const std::vector<T>& items) {
  float sum = 0.0f;
  for (const T& t : items) sum = sum + finite_sum(t);
  return sum;
}

inline bool has_nan(const Sphere& s) {
  return (s.center.x != s.center.x) | (s.center.y != s.center.y) | (s.center.z != s.center.z) | (s.radius != s.radius);
}

// The numbers of a member that its item sphere does not read are finite.
template <class Record>
bool unread_finite(const Record&) {
  return true;
}
inline bool unread_finite(const Cuboid& c) {
  return (finite_sum(c.axes[0]) + finite_sum(c.axes[1])) + finite_sum(c.axes[2]) == 0.0f;
}
inline bool unread_finite(const ConvexPolytope& p) {
  return unread_finite(p.obb) && finite_sum(p.planes) + finite_sum(p.vertices) == 0.0f;
}
inline bool unread_finite(const ConvexPolygon& p) {
  return ((finite_sum(p.normal) + finite_sum(p.u_axis)) + finite_sum(p.v_axis)) + finite_sum(p.vertices_2d) == 0.0f;
}

// The sphere `s` (the member's item sphere or row) while it holds the member, else kUnboundedRow;
// a radius of +infinity too gives kUnboundedRow, whose centre every screen can measure from (an
// infinite centre would make NaN of a plane screen's height less the radius).
template <class Member>
Sphere held_or_unbounded(const Member& m, const Sphere& s) {
  return has_nan(s) || s.radius == kUnboundedRow.radius || !unread_finite(m) ? kUnboundedRow : s;
}

// The sphere that a pair test's bounding-sphere reject compares: the item sphere while it holds
// the member, else kUnboundedRow (which rejects nothing), as the collider's row of the member is.
template <class Member>
Sphere pair_bounding_sphere(const Member& m) {
  return held_or_unbounded(m, item_bounding_sphere(m));
}

// A shape whose item sphere holds it, and a line, ray or plane with finite numbers only.
template <class Member>
bool held_by_item_sphere(const Member& m) {
  return !has_nan(item_bounding_sphere(m)) && unread_finite(m);
}
inline bool held_by_item_sphere(const Line& l) { return finite_sum(l.origin) + finite_sum(l.dir) == 0.0f; }
inline bool held_by_item_sphere(const Ray& r) { return finite_sum(r.origin) + finite_sum(r.dir) == 0.0f; }
inline bool held_by_item_sphere(const Plane& p) { return finite_sum(p) == 0.0f; }

// The bounds row a collider keeps for a member, from the member's geometry alone: the item sphere,
// except that a capsule's or cylinder's z-alignment is read from its dir (a row keeps no flag,
// and a record read from a state may carry one that disagrees with dir), that a box's or a
// polygon's radius is stretched by its frame when the frame is not orthonormal (axes moved by a
// map that is not rigid: the box is center + sum s_k axes[k] with |s_k| <= h_k, a polygon corner
// center + x u_axis + y v_axis), and that a member whose sphere does not hold it
// (held_or_unbounded) has kUnboundedRow. For a finite member in an orthonormal frame the row is
// the item sphere, bit for bit.
template <class Kind>
[[gnu::always_inline]] inline Sphere member_bounding_sphere(const AxisShape<Kind>& c) {
  AxisShape<Kind> row = c;
  row.z_aligned = z_aligned_of(c.dir);
  return held_or_unbounded(c, item_bounding_sphere(row));
}

inline Sphere member_bounding_sphere(const Cuboid& c) {
  if (!unread_finite(c)) return kUnboundedRow;
  const Sphere s = item_bounding_sphere(c);
  const float k = stretch_bound(Mat3f{c.axes[0], c.axes[1], c.axes[2]});
  return held_or_unbounded(c, k == 1.0f ? s : Sphere{s.center, s.radius * k});
}

inline Sphere member_bounding_sphere(const ConvexPolytope& p) {
  return unread_finite(p) ? member_bounding_sphere(p.obb) : kUnboundedRow;
}

inline Sphere member_bounding_sphere(const ConvexPolygon& p) {
  if (!unread_finite(p)) return kUnboundedRow;
  const float k = stretch_bound(p.u_axis, p.v_axis);
  return held_or_unbounded(p, k == 1.0f ? item_bounding_sphere(p) : Sphere{p.center, p.bounding_radius * k});
}

inline Sphere member_bounding_sphere(const LineSegment& s) { return held_or_unbounded(s, item_bounding_sphere(s)); }

// How far a test can reach past a bounding sphere (c, r) toward another sphere (c', r'), by the
// rounding of the sphere and of the test: rate * (|c| + |r| + |c'| + |r'| + offset), in the
// form that a screen adds to the sum of the two radii. Symmetric in the two spheres. A rate of 0
// means the screen is conservative as it is.
struct BoundSlack {
  double rate = 0.0;
  double offset = 0.0;
};

// |v| in f64.
inline double length_f64(Vec3f v) { return std::sqrt((double(v.x) * v.x + double(v.y) * v.y) + double(v.z) * v.z); }

// The slack above rounded to f32: 0 for a rate of 0 or a `bound` whose radius is not finite
// (+infinity passes every finite sphere as it is, NaN none), +infinity for an infinite rate or
// beyond the f32 range, NaN for a NaN magnitude.
inline float bound_slack(const BoundSlack& slack, const Sphere& bound, const Sphere& other) {
  if (slack.rate == 0.0 || !std::isfinite(bound.radius)) return 0.0f;
  if (slack.rate == INFINITY) return INFINITY;
  const double reach = ((length_f64(other.center) + std::fabs(double(other.radius))) +
                        (length_f64(bound.center) + std::fabs(double(bound.radius)))) +
                       slack.offset;
  const double out = slack.rate * reach;
  return out > double(std::numeric_limits<float>::max()) ? INFINITY : static_cast<float>(out);
}

// The item spheres of capsules, cylinders, boxes, polytopes (their boxes), polygons and segments
// are rounded: their middles and half lengths or diagonals come out of f32 arithmetic, and the
// frames they are measured in are orthonormal only up to f32 rounding, so an item may reach past
// its sphere by a few units of 2^-24 of |c| + r (some 3 for an axis or a segment, 4 or 5 for a
// box's corner or a polygon's). This slack, 8 units, covers that. A sphere and a point are their
// own item spheres, with no slack.
inline constexpr BoundSlack kItemSphereSlack{0x1p-21, 0.0};

// A point cloud: its item sphere while its pose is rigid or it has no points, else the sphere
// of radius +infinity (pointcloud/bounds.h says why).
struct Pointcloud;
Sphere member_bounding_sphere(const Pointcloud& cloud);

// Spheres and points: the item sphere (a sphere store's rows are its spheres, a point set's its
// points, each read as the member itself).
template <class Record>
Sphere member_bounding_sphere(const Record& r) {
  return item_bounding_sphere(r);
}

}  // namespace vrell
