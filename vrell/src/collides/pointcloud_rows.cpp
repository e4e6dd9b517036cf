#include "collides/pointcloud_rows.h"

#include "pointcloud/pointcloud_vs_shape.h"

namespace vrell {

bool capsule_vs_pointcloud(const Capsule& c, const Pointcloud& cloud) {
  return pointcloud_vs_capsule_standalone(cloud, c);
}
bool cuboid_vs_pointcloud(const Cuboid& b, const Pointcloud& cloud) {
  return pointcloud_vs_cuboid_standalone(cloud, b);
}
bool cylinder_vs_pointcloud(const Cylinder& c, const Pointcloud& cloud) {
  return pointcloud_vs_cylinder_standalone(cloud, c);
}
bool plane_vs_pointcloud(const Plane& p, const Pointcloud& cloud) { return pointcloud_vs_plane(cloud, p); }
bool line_vs_pointcloud(const Line& l, const Pointcloud& cloud) { return pointcloud_vs_line(cloud, l); }
bool ray_vs_pointcloud(const Ray& r, const Pointcloud& cloud) { return pointcloud_vs_ray(cloud, r); }
bool segment_vs_pointcloud(const LineSegment& g, const Pointcloud& cloud) { return pointcloud_vs_segment(cloud, g); }
bool polytope_vs_pointcloud(const ConvexPolytope& p, const Pointcloud& cloud) {
  return pointcloud_vs_polytope_standalone(cloud, p);
}
bool polygon_vs_pointcloud(const ConvexPolygon& g, const Pointcloud& cloud) {
  return pointcloud_vs_polygon_standalone(cloud, g);
}

}  // namespace vrell
