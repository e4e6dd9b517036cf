/*
 * Answers whether a filled convex polygon touches a shape of any kind, by a switch to one pair
 * test per kind. Lines, rays and segments share one helper and differ only in the parameter range
 * they give it. The held pointers are dereferenced unchecked, so they must be valid.
 */
#include <limits>

#include "collides/collides.h"
#include "collides/convex_pairs.h"
#include "collides/pointcloud_rows.h"
#include "convex_polytope/plane_tests.h"
#include "cylinder/cylinder_vs_polygon.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_pairs.h"
#include "plane/polygon_ref.h"

namespace vrell {

namespace {

// Stands for an open end of a parameter range.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The filled polygon meets origin + s dir for some s in [s0, s1] (distance 0, no tolerance
// beyond the edge slack of the crossing test).
bool meets_path(const ConvexPolygonRef& g, Vec3f origin, Vec3f dir, float s0, float s1) {
  // The squared distance is zero only on contact, and a NaN fails the comparison and so counts as
  // no contact.
  return polygon_line_dist_sq(g, origin, dir, s0, s1) <= 0.0f;
}

}  // namespace

bool polygon_collides(const ConvexPolygon& g, const AnyShapeRef& other) {
  // Formed once for the tests that take a polygon_ref; the sphere, capsule, cylinder, plane and
  // cloud rows take the polygon itself or its vertices.
  const ConvexPolygonRef self = polygon_ref(g);
  switch (kind_of(other)) {
    case ShapeKind::sphere: return sphere_vs_polygon(*std::get<const Sphere*>(other), g);
    case ShapeKind::capsule: return capsule_vs_polygon(*std::get<const Capsule*>(other), g);
    case ShapeKind::cuboid: return polygon_vs_cuboid(self, *std::get<const Cuboid*>(other));
    case ShapeKind::cylinder: return cylinder_vs_polygon_standalone(*std::get<const Cylinder*>(other), g);
    case ShapeKind::convex_polytope: {
      const ConvexPolytope& p = *std::get<const ConvexPolytope*>(other);
      return polygon_vs_polytope(self, p.planes.data(), p.planes.size(), p.vertices.data(), p.vertices.size(), p.obb);
    }
    case ShapeKind::convex_polygon: return polygon_vs_polygon(self, polygon_ref(*std::get<const ConvexPolygon*>(other)));
    case ShapeKind::line: {
      const Line& l = *std::get<const Line*>(other);
      // A line runs both ways from its origin, so both ends of the range are open.
      return meets_path(self, l.origin, l.dir, -kInf, kInf);
    }
    case ShapeKind::ray: {
      const Ray& r = *std::get<const Ray*>(other);
      // Starting at 0 keeps the part behind the ray's origin out.
      return meets_path(self, r.origin, r.dir, 0.0f, kInf);
    }
    case ShapeKind::line_segment: {
      const LineSegment& s = *std::get<const LineSegment*>(other);
      // The direction is left unnormalised so that s = 1 lands on the end point: from (1, 0, 0) to
      // (4, 0, 0) it is (3, 0, 0), and s = 0.5 gives (2.5, 0, 0).
      return meets_path(self, s.start, sub(s.end, s.start), 0.0f, 1.0f);
    }
    case ShapeKind::plane:
      return plane_vs_polygon(g.vertices_3d.data(), g.vertices_3d.size(), *std::get<const Plane*>(other));
    case ShapeKind::pointcloud: return polygon_vs_pointcloud(g, *std::get<const Pointcloud*>(other));
  }
  return false;
}

}  // namespace vrell
