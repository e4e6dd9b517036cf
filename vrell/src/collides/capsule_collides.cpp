/*
 * Decides whether a capsule touches another shape by switching on the other's kind and handing the
 * pair to one test. Lines and rays are answered here through path_near_axis; the other kinds go to
 * shared pair tests, which take the capsule first or second as their signatures ask. No state is
 * kept between calls, so the result depends on the two records alone.
 */
#include <limits>

#include "collides/capsule_pairs.h"
#include "collides/collides.h"
#include "collides/convex_pairs.h"
#include "collides/plane_pairs.h"
#include "collides/pointcloud_rows.h"
#include "collides/sphere_pairs.h"
#include "cylinder/cylinder_vs_capsule.h"
#include "segment/distance.h"
#include "segment/pair_tests.h"
#include "shapes/bounding.h"
#include "shapes/spheres_apart.h"

namespace vrell {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// r^2 >= the squared distance between origin + s dir, s in [s0, s1], and the axis segment.
bool path_near_axis(const Capsule& c, Vec3f origin, Vec3f dir, float s0, float s1) {
  // Squares are compared, so no root is needed, and >= makes touching count: radius 0.5 gives
  // 0.25, which accepts a squared distance of 0.25 but not 0.26. A NaN distance compares false and
  // reads as no contact.
  return c.radius * c.radius >= line_range_segment_dist_sq(origin, dir, s0, s1, c.p1, c.dir);
}

}  // namespace

bool capsule_collides(const Capsule& c, const AnyShapeRef& other) {
  // kind_of must name the alternative that is held, since std::get throws on a mismatch; the
  // pointer is then dereferenced without a null check.
  switch (kind_of(other)) {
    case ShapeKind::sphere: return sphere_vs_capsule(*std::get<const Sphere*>(other), c);
    case ShapeKind::capsule: return capsule_vs_capsule(c, *std::get<const Capsule*>(other));
    case ShapeKind::cuboid: return capsule_vs_cuboid_bounded(c, *std::get<const Cuboid*>(other));
    case ShapeKind::cylinder: {
      const Cylinder& cylinder = *std::get<const Cylinder*>(other);
      // This reject must stay ahead of the exact test, which then runs only for pairs whose
      // bounding spheres are not apart.
      if (spheres_apart(pair_bounding_sphere(c), pair_bounding_sphere(cylinder))) return false;
      return cylinder_vs_capsule(cylinder, c);
    }
    case ShapeKind::convex_polytope: return capsule_vs_polytope(c, *std::get<const ConvexPolytope*>(other));
    case ShapeKind::convex_polygon: return capsule_vs_polygon(c, *std::get<const ConvexPolygon*>(other));
    case ShapeKind::line: {
      const Line& l = *std::get<const Line*>(other);
      return path_near_axis(c, l.origin, l.dir, -kInf, kInf);
    }
    case ShapeKind::ray: {
      const Ray& r = *std::get<const Ray*>(other);
      return path_near_axis(c, r.origin, r.dir, 0.0f, kInf);
    }
    case ShapeKind::line_segment: return segment_vs_capsule(*std::get<const LineSegment*>(other), c);
    case ShapeKind::plane: return plane_vs_capsule(*std::get<const Plane*>(other), c);
    case ShapeKind::pointcloud: return capsule_vs_pointcloud(c, *std::get<const Pointcloud*>(other));
  }
  return false;
}

}  // namespace vrell
