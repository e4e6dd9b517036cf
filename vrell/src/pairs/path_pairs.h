// A line, ray or segment as origin + s dir with s in a constant range [s0, s1], against the
// shapes it is decided against by that range: capsules, boxes, cylinders, convex polytopes and
// polygons; and against another path, which it never touches. Touching counts as contact.
#pragma once

#include <limits>
#include <type_traits>

#include "convex_polytope/record.h"
#include "cuboid/pair_tests.h"
#include "cylinder/line_range_vs_cylinder.h"
#include "geom/vec3f.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_ref.h"
#include "segment/distance.h"
#include "shapes/records.h"

namespace vrell {

// A line's range is (-inf, +inf), a ray's [0, +inf), a segment's [0, 1] with dir = end - start.
struct PathRange {
  Vec3f origin, dir;
  float s0, s1;
};

inline PathRange path_range(const Line& l) {
  return {l.origin, l.dir, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
}
inline PathRange path_range(const Ray& r) { return {r.origin, r.dir, 0.0f, std::numeric_limits<float>::infinity()}; }
inline PathRange path_range(const LineSegment& g) { return {g.start, sub(g.end, g.start), 0.0f, 1.0f}; }

// line_range_vs_cuboid against the box; then [s0, s1] clipped by the planes in order: a path
// with |dot(n, dir)| <= 2^-23 (or NaN) runs parallel and lies outside when it starts outside,
// else the crossing parameter raises the lower end (inward) or lowers the upper end (outward),
// a NaN crossing ignored. A polytope without planes touches whenever its box is met.
bool path_range_vs_polytope(Vec3f origin, Vec3f dir, float s0, float s1, const ConvexPolytope& polytope);

// A line or a ray: r^2 >= the squared distance between its range and the capsule's axis. A
// segment is segment_vs_capsule (segment/pair_tests.h), measured the same from either piece.
template <class P>
bool path_vs_capsule(const P& path, const Capsule& c) {
  static_assert(!std::is_same_v<P, LineSegment>, "a segment against a capsule is segment_vs_capsule");
  const PathRange p = path_range(path);
  return c.radius * c.radius >= line_range_segment_dist_sq(p.origin, p.dir, p.s0, p.s1, c.p1, c.dir);
}

template <class P>
bool path_vs_cuboid(const P& path, const Cuboid& b) {
  const PathRange p = path_range(path);
  return line_range_vs_cuboid(p.origin, p.dir, b, p.s0, p.s1);
}

template <class P>
bool path_vs_cylinder(const P& path, const Cylinder& c) {
  const PathRange p = path_range(path);
  return line_range_vs_cylinder(p.origin, p.dir, c, p.s0, p.s1);
}

template <class P>
bool path_vs_polytope(const P& path, const ConvexPolytope& polytope) {
  const PathRange p = path_range(path);
  return path_range_vs_polytope(p.origin, p.dir, p.s0, p.s1, polytope);
}

// The filled polygon meets the range (distance 0, no tolerance beyond the edge slack of the
// crossing test).
template <class P>
bool path_vs_polygon(const P& path, const ConvexPolygonRef& g) {
  const PathRange p = path_range(path);
  return polygon_line_dist_sq(g, p.origin, p.dir, p.s0, p.s1) <= 0.0f;
}

// Lines, rays and segments are without thickness: two of them never touch.
template <class P, class Q>
bool paths_never_touch(const P&, const Q&) {
  return false;
}

}  // namespace vrell
