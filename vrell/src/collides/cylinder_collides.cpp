/*
 * Decides whether a cylinder touches another shape by switching on the other's kind. Lines, rays
 * and segments share line_range_vs_cylinder and differ only in their direction and range of s; the
 * other kinds go to a pair test each, and the capsule pair first passes a bounding-sphere reject
 * made here.
 */
#include <limits>

#include "collides/collides.h"
#include "collides/plane_pairs.h"
#include "collides/pointcloud_rows.h"
#include "collides/sphere_pairs.h"
#include "cylinder/cylinder_vs_capsule.h"
#include "cylinder/cylinder_vs_cuboid.h"
#include "cylinder/cylinder_vs_cylinder.h"
#include "cylinder/cylinder_vs_polygon.h"
#include "cylinder/cylinder_vs_polytope.h"
#include "cylinder/line_range_vs_cylinder.h"
#include "shapes/bounding.h"
#include "shapes/spheres_apart.h"

namespace vrell {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

bool cylinder_collides(const Cylinder& c, const AnyShapeRef& other) {
  switch (kind_of(other)) {
    case ShapeKind::sphere: return sphere_vs_cylinder(*std::get<const Sphere*>(other), c);
    case ShapeKind::capsule: {
      const Capsule& capsule = *std::get<const Capsule*>(other);
      // capsule_collides makes the same reject with the spheres swapped and then the same
      // cylinder_vs_capsule call. Change both places together, or the answer for a pair may depend
      // on which shape is the receiver.
      if (spheres_apart(pair_bounding_sphere(c), pair_bounding_sphere(capsule))) return false;
      return cylinder_vs_capsule(c, capsule);
    }
    case ShapeKind::cuboid: return cylinder_vs_cuboid_bounded(c, *std::get<const Cuboid*>(other));
    case ShapeKind::cylinder: return cylinder_vs_cylinder_bounded(c, *std::get<const Cylinder*>(other));
    case ShapeKind::convex_polytope: return cylinder_vs_polytope_standalone(c, *std::get<const ConvexPolytope*>(other));
    case ShapeKind::convex_polygon: return cylinder_vs_polygon_standalone(c, *std::get<const ConvexPolygon*>(other));
    case ShapeKind::line: {
      const Line& l = *std::get<const Line*>(other);
      // Both ends are open, so the origin is merely a point on the line; the ray below starts at s
      // = 0 and so excludes what lies behind its origin.
      return line_range_vs_cylinder(l.origin, l.dir, c, -kInf, kInf);
    }
    case ShapeKind::ray: {
      const Ray& r = *std::get<const Ray*>(other);
      return line_range_vs_cylinder(r.origin, r.dir, c, 0.0f, kInf);
    }
    case ShapeKind::line_segment: {
      const LineSegment& g = *std::get<const LineSegment*>(other);
      // s counts whole segment lengths, because the direction is end minus start without
      // normalizing; an upper bound of 1 therefore stops exactly at the end point.
      return line_range_vs_cylinder(g.start, sub(g.end, g.start), c, 0.0f, 1.0f);
    }
    case ShapeKind::plane: return plane_vs_cylinder(*std::get<const Plane*>(other), c);
    case ShapeKind::pointcloud: return cylinder_vs_pointcloud(c, *std::get<const Pointcloud*>(other));
  }
  // Each listed kind returns inside the switch, so only a value outside them gets here, and it
  // reads as no contact.
  return false;
}

}  // namespace vrell
