// The point-cloud rows of the collides switches of the capsule, cuboid, cylinder, plane, line,
// ray, segment, convex polytope and convex polygon, one per receiver kind: some point of the
// cloud, with the cloud's point radius, touches the shape (carried into the cloud's frame by its inverse transform first).
// They are to call the cloud's standalone tests, which are not built yet:
//
//   capsule   pointcloud_vs_capsule_standalone      cuboid   pointcloud_vs_cuboid_standalone
//   cylinder  pointcloud_vs_cylinder_standalone     plane    pointcloud_vs_plane
//   line      pointcloud_vs_line                    ray      pointcloud_vs_ray
//   segment   pointcloud_vs_segment                 polytope pointcloud_vs_polytope_standalone
//   polygon   pointcloud_vs_polygon_standalone
//
// Until then each throws NotBuilt, which the Python classes raise as NotImplementedError.
#pragma once

#include <stdexcept>

#include "convex_polytope/record.h"
#include "plane/convex.h"
#include "pointcloud/pointcloud.h"
#include "shapes/records.h"

namespace vrell {

struct NotBuilt : std::logic_error {
  using std::logic_error::logic_error;
};

bool capsule_vs_pointcloud(const Capsule& c, const Pointcloud& cloud);
bool cuboid_vs_pointcloud(const Cuboid& b, const Pointcloud& cloud);
bool cylinder_vs_pointcloud(const Cylinder& c, const Pointcloud& cloud);
bool plane_vs_pointcloud(const Plane& p, const Pointcloud& cloud);
bool line_vs_pointcloud(const Line& l, const Pointcloud& cloud);
bool ray_vs_pointcloud(const Ray& r, const Pointcloud& cloud);
bool segment_vs_pointcloud(const LineSegment& g, const Pointcloud& cloud);
bool polytope_vs_pointcloud(const ConvexPolytope& p, const Pointcloud& cloud);
bool polygon_vs_pointcloud(const ConvexPolygon& g, const Pointcloud& cloud);

}  // namespace vrell
