/*
 * Answers whether a sphere touches a shape of any kind, by a switch to one pair test per kind;
 * only the cuboid row does its comparison in place. The held pointers are dereferenced unchecked,
 * so they must be valid.
 */
#include "collides/collides.h"
#include "collides/convex_pairs.h"
#include "collides/plane_pairs.h"
#include "collides/sphere_pairs.h"
#include "cuboid/pair_tests.h"
#include "pointcloud/pointcloud_vs_sphere.h"

namespace vrell {

bool sphere_collides(const Sphere& s, const AnyShapeRef& other) {
  switch (kind_of(other)) {
    case ShapeKind::sphere: return sphere_vs_sphere(s, *std::get<const Sphere*>(other));
    case ShapeKind::capsule: return sphere_vs_capsule(s, *std::get<const Capsule*>(other));
    case ShapeKind::cuboid:
      // Comparing squares avoids a square root, and touching counts: radius 2 against a squared
      // distance of 4 gives 4 >= 4. Squaring drops the sign, so the radius must not be negative.
      return s.radius * s.radius >= cuboid_point_dist_sq(*std::get<const Cuboid*>(other), s.center);
    case ShapeKind::cylinder: return sphere_vs_cylinder(s, *std::get<const Cylinder*>(other));
    // polytope_collides uses this same test for a sphere, so both receiver orders agree.
    case ShapeKind::convex_polytope: return polytope_vs_sphere(*std::get<const ConvexPolytope*>(other), s);
    case ShapeKind::convex_polygon: return sphere_vs_polygon(s, *std::get<const ConvexPolygon*>(other));
    case ShapeKind::line: return sphere_vs_line(s, *std::get<const Line*>(other));
    case ShapeKind::ray: return sphere_vs_ray(s, *std::get<const Ray*>(other));
    case ShapeKind::line_segment: return sphere_vs_segment(s, *std::get<const LineSegment*>(other));
    case ShapeKind::plane: return sphere_vs_plane(s, *std::get<const Plane*>(other));
    // Calls a real cloud test, where the plane, polygon and polytope rows throw NotBuilt.
    case ShapeKind::pointcloud: return pointcloud_vs_sphere(*std::get<const Pointcloud*>(other), s);
  }
  return false;
}

}  // namespace vrell
