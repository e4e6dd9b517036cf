// The bounding sphere a collider keeps for each bounded member (its item sphere). It encloses
// the item whenever the item's radius or half extents are not negative.
#pragma once

#include <cmath>
#include <cstdint>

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

// The bounds row a collider keeps for a member, from the member's geometry alone: the item sphere,
// except that a capsule's or cylinder's z-alignment is read from its dir (a row keeps no flag,
// and a record read from a state may carry one that disagrees with dir), and that a box's or a
// polygon's radius is stretched by its frame when the frame is not orthonormal (axes moved by a
// map that is not rigid: the box is center + sum s_k axes[k] with |s_k| <= h_k, a polygon corner
// center + x u_axis + y v_axis). For an orthonormal frame the row is the item sphere, bit for bit.
template <class Kind>
Sphere member_bounding_sphere(const AxisShape<Kind>& c) {
  AxisShape<Kind> row = c;
  row.z_aligned = z_aligned_of(c.dir);
  return item_bounding_sphere(row);
}

inline Sphere member_bounding_sphere(const Cuboid& c) {
  const Sphere s = item_bounding_sphere(c);
  const float k = stretch_bound(Mat3f{c.axes[0], c.axes[1], c.axes[2]});
  return k == 1.0f ? s : Sphere{s.center, s.radius * k};
}

inline Sphere member_bounding_sphere(const ConvexPolytope& p) { return member_bounding_sphere(p.obb); }

inline Sphere member_bounding_sphere(const ConvexPolygon& p) {
  const float k = stretch_bound(p.u_axis, p.v_axis);
  return k == 1.0f ? item_bounding_sphere(p) : Sphere{p.center, p.bounding_radius * k};
}

// A point cloud: its item sphere while its pose is rigid or it has no points, else the sphere
// of radius +infinity (pointcloud/bounds.h says why).
struct Pointcloud;
Sphere member_bounding_sphere(const Pointcloud& cloud);

// Spheres, segments and points: the item sphere.
template <class Record>
Sphere member_bounding_sphere(const Record& r) {
  return item_bounding_sphere(r);
}

}  // namespace vrell
