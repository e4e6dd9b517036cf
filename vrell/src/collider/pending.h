// Point-cloud operations the queries call that are not built yet: each throws
// NotBuilt, which the Python classes raise as NotImplementedError. The names are those the
// built operations will have; the queries reach them through this namespace until then.
#pragma once

#include "collides/pointcloud_rows.h"
#include "convex_polytope/record.h"
#include "geom/vec3f.h"
#include "plane/convex.h"
#include "pointcloud/pointcloud.h"
#include "shape_soa/bounded_set.h"
#include "shapes/records.h"

namespace vrell::pending {

// The point-cloud operations of the collider path.
bool pointcloud_vs_capsule(const Pointcloud& cloud, const Capsule& capsule);
bool pointcloud_vs_cuboid(const Pointcloud& cloud, const Cuboid& cuboid);
bool pointcloud_vs_cylinder(const Pointcloud& cloud, const Cylinder& cylinder);
bool pointcloud_vs_polytope(const Pointcloud& cloud, const ConvexPolytope& polytope);
bool pointcloud_vs_polygon(const Pointcloud& cloud, const ConvexPolygon& polygon);
bool pointcloud_vs_segment(const Pointcloud& cloud, const LineSegment& segment);
bool pointcloud_vs_plane(const Pointcloud& cloud, const Plane& plane);
bool pointcloud_vs_line(const Pointcloud& cloud, const Line& line);
bool pointcloud_vs_ray(const Pointcloud& cloud, const Ray& ray);

}  // namespace vrell::pending
