/*
 * Decides whether a line, ray or segment touches another shape, with one switch template serving
 * all three receivers. path_of turns the receiver into an origin, a direction and a range of s,
 * which the cuboid, cylinder, polytope and polygon cases use directly. Where the receivers need
 * different tests, overloaded row helpers pick one from the receiver's static type. The three
 * public functions at the end only instantiate the template.
 */
#include <limits>

#include "collides/collides.h"
#include "collides/path_pairs.h"
#include "collides/plane_pairs.h"
#include "collides/pointcloud_rows.h"
#include "collides/sphere_pairs.h"
#include "cuboid/pair_tests.h"
#include "cylinder/line_range_vs_cylinder.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_ref.h"
#include "segment/distance.h"
#include "segment/pair_tests.h"

namespace vrell {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// The receiver as origin + s dir with its constant range of s.
struct Path {
  Vec3f origin, dir;
  // Bounds of s in units of dir, not in lengths, since dir is stored as given and never normalized
  // here.
  float s0, s1;
};

Path path_of(const Line& l) { return {l.origin, l.dir, -kInf, kInf}; }
Path path_of(const Ray& r) { return {r.origin, r.dir, 0.0f, kInf}; }
// s = 0 is the start and s = 1 the end. When the two coincide, dir is zero and every s gives that
// same point.
Path path_of(const LineSegment& g) { return {g.start, sub(g.end, g.start), 0.0f, 1.0f}; }

// The rows that differ between the three receivers.
bool sphere_row(const Line& l, const Sphere& s) { return sphere_vs_line(s, l); }
bool sphere_row(const Ray& r, const Sphere& s) { return sphere_vs_ray(s, r); }
bool sphere_row(const LineSegment& g, const Sphere& s) { return sphere_vs_segment(s, g); }

// A line or ray measures from its lower bound on (the upper one is +infinity); a segment is the
// segment-to-segment distance with itself first.
template <class R>
bool capsule_row(const R& path, const Capsule& c) {
  const Path p = path_of(path);
  // Only s0 is passed on, so this form suits receivers without an upper end; a segment sent
  // through it would be measured past its end point.
  return c.radius * c.radius >= line_from_segment_dist_sq(p.origin, p.dir, p.s0, c.p1, c.dir);
}
// Being no template, this overload wins over the one above for a segment when both match equally
// well, which keeps segments on their own bounded test.
bool capsule_row(const LineSegment& g, const Capsule& c) { return segment_vs_capsule(g, c); }

bool plane_row(const Line& l, const Plane& p) { return plane_vs_line(p, l); }
bool plane_row(const Ray& r, const Plane& p) { return plane_vs_ray(p, r); }
bool plane_row(const LineSegment& g, const Plane& p) { return plane_vs_segment(p, g); }

bool pointcloud_row(const Line& l, const Pointcloud& cloud) { return line_vs_pointcloud(l, cloud); }
bool pointcloud_row(const Ray& r, const Pointcloud& cloud) { return ray_vs_pointcloud(r, cloud); }
bool pointcloud_row(const LineSegment& g, const Pointcloud& cloud) { return segment_vs_pointcloud(g, cloud); }

template <class R>
bool path_collides(const R& receiver, const AnyShapeRef& other) {
  // Made once ahead of the switch from the receiver's own type, so the shared cases below need not
  // know which of the three they serve.
  const Path p = path_of(receiver);
  switch (kind_of(other)) {
    case ShapeKind::sphere: return sphere_row(receiver, *std::get<const Sphere*>(other));
    case ShapeKind::capsule: return capsule_row(receiver, *std::get<const Capsule*>(other));
    case ShapeKind::cuboid: return line_range_vs_cuboid(p.origin, p.dir, *std::get<const Cuboid*>(other), p.s0, p.s1);
    case ShapeKind::cylinder:
      return line_range_vs_cylinder(p.origin, p.dir, *std::get<const Cylinder*>(other), p.s0, p.s1);
    case ShapeKind::convex_polytope:
      return path_range_vs_polytope(p.origin, p.dir, p.s0, p.s1, *std::get<const ConvexPolytope*>(other));
    case ShapeKind::convex_polygon: {
      const ConvexPolygonRef polygon = polygon_ref(*std::get<const ConvexPolygon*>(other));
      // The polygon has no thickness and the path no radius, so there is no margin to compare
      // with: a squared distance of 0 is contact, while 1e-12 is not, and a NaN also gives false.
      return polygon_line_dist_sq(polygon, p.origin, p.dir, p.s0, p.s1) <= 0.0f;
    }
    case ShapeKind::line:
    case ShapeKind::ray:
    // Two linear shapes are never reported as touching, even when they cross or are the same
    // record.
    case ShapeKind::line_segment: return false;
    case ShapeKind::plane: return plane_row(receiver, *std::get<const Plane*>(other));
    case ShapeKind::pointcloud: return pointcloud_row(receiver, *std::get<const Pointcloud*>(other));
  }
  return false;
}

}  // namespace

bool line_collides(const Line& l, const AnyShapeRef& other) { return path_collides(l, other); }
bool ray_collides(const Ray& r, const AnyShapeRef& other) { return path_collides(r, other); }
bool segment_collides(const LineSegment& g, const AnyShapeRef& other) { return path_collides(g, other); }

}  // namespace vrell
