/*
 * Answers whether a plane touches a shape of any kind by switching on the kind held in the variant
 * and handing the held pointer to the matching pair test. The pointers are dereferenced with no
 * null check, so the variant must hold a valid shape.
 */
#include "collides/collides.h"
#include "collides/plane_pairs.h"
#include "collides/pointcloud_rows.h"
#include "collides/sphere_pairs.h"
#include "convex_polytope/plane_tests.h"

namespace vrell {

bool plane_collides(const Plane& p, const AnyShapeRef& other) {
  switch (kind_of(other)) {
    // The sphere and polygon tests take the plane last, the others first.
    case ShapeKind::sphere: return sphere_vs_plane(*std::get<const Sphere*>(other), p);
    case ShapeKind::capsule: return plane_vs_capsule(p, *std::get<const Capsule*>(other));
    case ShapeKind::cuboid: return plane_vs_cuboid(p, *std::get<const Cuboid*>(other));
    case ShapeKind::cylinder: return plane_vs_cylinder(p, *std::get<const Cylinder*>(other));
    case ShapeKind::convex_polytope: {
      const ConvexPolytope& polytope = *std::get<const ConvexPolytope*>(other);
      // Passes the vertices and the box only; the polytope's own face planes play no part here.
      return plane_vs_polytope(p, polytope.vertices.data(), polytope.vertices.size(), polytope.obb);
    }
    case ShapeKind::convex_polygon: {
      const ConvexPolygon& polygon = *std::get<const ConvexPolygon*>(other);
      return plane_vs_polygon(polygon.vertices_3d.data(), polygon.vertices_3d.size(), p);
    }
    case ShapeKind::line: return plane_vs_line(p, *std::get<const Line*>(other));
    case ShapeKind::ray: return plane_vs_ray(p, *std::get<const Ray*>(other));
    case ShapeKind::line_segment: return plane_vs_segment(p, *std::get<const LineSegment*>(other));
    case ShapeKind::plane: return plane_vs_plane(p, *std::get<const Plane*>(other));
    // Throws NotBuilt instead of returning, so callers must expect an exception for this kind.
    case ShapeKind::pointcloud: return plane_vs_pointcloud(p, *std::get<const Pointcloud*>(other));
  }
  // Reached only when the kind matches no case, so a kind added without a case here would answer
  // false.
  return false;
}

}  // namespace vrell
