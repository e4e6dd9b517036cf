/*
 * Decides whether a box touches another shape, with one case for each kind of the other. Sphere
 * contact is a squared distance compared here, while lines, rays and segments all become origin +
 * s dir and share line_range_vs_cuboid, differing only in the range of s. The remaining kinds go
 * to pair tests, several of which take the box second.
 */
#include <limits>

#include "collides/capsule_pairs.h"
#include "collides/collides.h"
#include "collides/convex_pairs.h"
#include "collides/plane_pairs.h"
#include "collides/pointcloud_rows.h"
#include "cuboid/pair_tests.h"
#include "cylinder/cylinder_vs_cuboid.h"
#include "plane/polygon_distance.h"
#include "plane/polygon_ref.h"

namespace vrell {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

}  // namespace

// The capsule case makes the same call as capsule_collides does for a cuboid, so both receivers
// give one answer for a pair.
bool cuboid_collides(const Cuboid& b, const AnyShapeRef& other) {
  switch (kind_of(other)) {
    case ShapeKind::sphere: {
      const Sphere& s = *std::get<const Sphere*>(other);
      // Touching counts: radius 2 accepts a squared distance of 4 and refuses 4.41.
      return s.radius * s.radius >= cuboid_point_dist_sq(b, s.center);
    }
    case ShapeKind::capsule: return capsule_vs_cuboid_bounded(*std::get<const Capsule*>(other), b);
    case ShapeKind::cuboid: return cuboid_vs_cuboid(b, *std::get<const Cuboid*>(other));
    case ShapeKind::cylinder: return cylinder_vs_cuboid_bounded(*std::get<const Cylinder*>(other), b);
    case ShapeKind::convex_polytope: return polytope_vs_cuboid(*std::get<const ConvexPolytope*>(other), b);
    case ShapeKind::convex_polygon: return polygon_vs_cuboid(polygon_ref(*std::get<const ConvexPolygon*>(other)), b);
    case ShapeKind::line: {
      const Line& l = *std::get<const Line*>(other);
      return line_range_vs_cuboid(l.origin, l.dir, b, -kInf, kInf);
    }
    case ShapeKind::ray: {
      const Ray& r = *std::get<const Ray*>(other);
      return line_range_vs_cuboid(r.origin, r.dir, b, 0.0f, kInf);
    }
    case ShapeKind::line_segment: {
      const LineSegment& g = *std::get<const LineSegment*>(other);
      // The direction is the whole edge, not a unit vector, so s from 0 to 1 covers the segment
      // exactly: from x = 2 to x = 6 the direction is 4, and s = 0.5 gives x = 4.
      return line_range_vs_cuboid(g.start, sub(g.end, g.start), b, 0.0f, 1.0f);
    }
    case ShapeKind::plane: return plane_vs_cuboid(*std::get<const Plane*>(other), b);
    case ShapeKind::pointcloud: return cuboid_vs_pointcloud(b, *std::get<const Pointcloud*>(other));
  }
  return false;
}

}  // namespace vrell
