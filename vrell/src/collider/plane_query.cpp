// The plane query: the collider's members against the half-space dot(normal, x) <= d.
#include "collider/member_tests.h"
#include "pointcloud/pointcloud_vs_shape.h"
#include "collider/query.h"
#include "collider/query_kernels.h"
#include "collider/query_steps.h"
#include "soa/capsules_cuboids/capsule_cuboid_entries.h"
#include "soa/cylinders/cylinder_entries.h"
#include "convex_polytope/plane_tests.h"

namespace vrell {

bool collider_vs_plane(const Plane& plane, const Collider& col) {
  const ShapeKindMask m = col.mask;
  if (m == 0) return false;
  if ((m & kMaskSpheres) &&
      query_kernels::over_spheres(spheres_vs_plane_instances, col.spheres, plane.normal, plane.d))
    return true;
  if ((m & kMaskCapsules) && col.capsules.items.count != 0 &&
      lanewright::dispatch(capsules_vs_plane_instances, col.capsules, plane))
    return true;
  if ((m & kMaskCuboids) && col.cuboids.items.count != 0 &&
      lanewright::dispatch(cuboids_vs_plane_instances, col.cuboids, plane))
    return true;
  if ((m & kMaskCylinders) && col.cylinders.items.count != 0 &&
      lanewright::dispatch(cylinders_vs_plane_instances, col.cylinders, plane))
    return true;
  if (m & kMaskSegments)
    for (const LineSegment& g : col.segments.items)
      if (segment_meets_plane(g, plane)) return true;
  if (m & kMaskPolygons)
    for (const ConvexPolygon& g : col.polygons.items)
      if (plane_vs_polygon(g.vertices_3d.data(), g.vertices_3d.size(), plane)) return true;
  if (m & kMaskPolytopes)
    for (const ConvexPolytope& p : col.polytopes.items)
      if (plane_vs_polytope(plane, p.vertices.data(), p.vertices.size(), p.obb)) return true;
  if (m & kMaskPlanes)
    for (const Plane& p : col.planes)
      if (plane_meets_plane(p, plane)) return true;
  if (m & kMaskLines)
    for (const Line& l : col.lines)
      if (line_meets_plane(l, plane)) return true;
  if (m & kMaskRays)
    for (const Ray& r : col.rays)
      if (ray_meets_plane(r, plane)) return true;
  if (m & kMaskPointclouds)
    for (const Pointcloud& cloud : col.pointclouds.items)
      if (pointcloud_vs_plane(cloud, plane)) return true;
  return false;
}

}  // namespace vrell
