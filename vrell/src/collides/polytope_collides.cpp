/*
 * Answers whether a convex polytope touches a shape of any kind, by a switch to one pair test per
 * kind. Lines, rays and segments all become an origin, a direction and a parameter range for
 * path_range_vs_polytope. The held pointers are dereferenced unchecked, so they must be valid.
 */
#include <limits>

#include "collides/collides.h"
#include "collides/convex_pairs.h"
#include "collides/path_pairs.h"
#include "collides/pointcloud_rows.h"
#include "convex_polytope/plane_tests.h"
#include "convex_polytope/polytope_vs_polytope.h"
#include "cylinder/cylinder_vs_polytope.h"
#include "plane/polygon_pairs.h"
#include "plane/polygon_ref.h"

namespace vrell {

namespace {

// Marks a range end that has no limit, as for a line or the far end of a ray.
constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

bool polytope_collides(const ConvexPolytope& p, const AnyShapeRef& other) {
  switch (kind_of(other)) {
    case ShapeKind::sphere: return polytope_vs_sphere(p, *std::get<const Sphere*>(other));
    case ShapeKind::capsule: return capsule_vs_polytope(*std::get<const Capsule*>(other), p);
    case ShapeKind::cuboid: return polytope_vs_cuboid(p, *std::get<const Cuboid*>(other));
    case ShapeKind::cylinder: return cylinder_vs_polytope_standalone(*std::get<const Cylinder*>(other), p);
    case ShapeKind::convex_polytope: return polytope_vs_polytope(p, *std::get<const ConvexPolytope*>(other));
    case ShapeKind::convex_polygon:
      // The same call as the polytope row of polygon_collides, so the pair goes through one test
      // whichever shape is the receiver. Planes and vertices each travel with their own count.
      return polygon_vs_polytope(polygon_ref(*std::get<const ConvexPolygon*>(other)), p.planes.data(),
                                 p.planes.size(), p.vertices.data(), p.vertices.size(), p.obb);
    case ShapeKind::line: {
      const Line& l = *std::get<const Line*>(other);
      // The whole line counts, behind its origin as well as ahead.
      return path_range_vs_polytope(l.origin, l.dir, -kInf, kInf, p);
    }
    case ShapeKind::ray: {
      const Ray& r = *std::get<const Ray*>(other);
      return path_range_vs_polytope(r.origin, r.dir, 0.0f, kInf, p);
    }
    case ShapeKind::line_segment: {
      const LineSegment& g = *std::get<const LineSegment*>(other);
      // The range 0 to 1 fits only because the direction is the full end - start; a unit direction
      // would need the segment's length as its upper end.
      return path_range_vs_polytope(g.start, sub(g.end, g.start), 0.0f, 1.0f, p);
    }
    case ShapeKind::plane:
      // Needs the vertices and the box but not the face planes, as in plane_collides.
      return plane_vs_polytope(*std::get<const Plane*>(other), p.vertices.data(), p.vertices.size(), p.obb);
    case ShapeKind::pointcloud: return polytope_vs_pointcloud(p, *std::get<const Pointcloud*>(other));
  }
  return false;
}

}  // namespace vrell
