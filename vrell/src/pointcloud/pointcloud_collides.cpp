/*
 * Routes a contact query to the test for the shape kind the reference holds and returns that
 * test's answer unchanged. The cloud is the first argument in each case, and the shape is passed
 * by reference without a copy.
 */
#include "pointcloud/pointcloud_collides.h"

#include "pointcloud/pointcloud_vs_pointcloud.h"
#include "pointcloud/pointcloud_vs_shape.h"
#include "pointcloud/pointcloud_vs_sphere.h"

namespace vrell {

bool pointcloud_collides(const Pointcloud& cloud, const AnyShapeRef& other) {
  // The kind picked here must match the pointer the variant holds, since std::get throws
  // std::bad_variant_access on a mismatch. The pointer is dereferenced unchecked, so it must not
  // be null.
  switch (kind_of(other)) {
    case ShapeKind::sphere: return pointcloud_vs_sphere(cloud, *std::get<const Sphere*>(other));
    case ShapeKind::capsule: return pointcloud_vs_capsule_standalone(cloud, *std::get<const Capsule*>(other));
    case ShapeKind::cuboid: return pointcloud_vs_cuboid_standalone(cloud, *std::get<const Cuboid*>(other));
    case ShapeKind::cylinder: return pointcloud_vs_cylinder_standalone(cloud, *std::get<const Cylinder*>(other));
    case ShapeKind::convex_polytope:
      return pointcloud_vs_polytope_standalone(cloud, *std::get<const ConvexPolytope*>(other));
    case ShapeKind::convex_polygon:
      return pointcloud_vs_polygon_standalone(cloud, *std::get<const ConvexPolygon*>(other));
    case ShapeKind::line: return pointcloud_vs_line(cloud, *std::get<const Line*>(other));
    case ShapeKind::ray: return pointcloud_vs_ray(cloud, *std::get<const Ray*>(other));
    case ShapeKind::line_segment: return pointcloud_vs_segment(cloud, *std::get<const LineSegment*>(other));
    case ShapeKind::plane: return pointcloud_vs_plane(cloud, *std::get<const Plane*>(other));
    case ShapeKind::pointcloud: return pointcloud_vs_pointcloud(cloud, *std::get<const Pointcloud*>(other));
  }
  // Reached only when kind_of yields a value outside the cases above; such a shape counts as no
  // contact.
  return false;
}

}  // namespace vrell
