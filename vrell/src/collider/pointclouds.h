// Whether any point cloud of a collider's point-cloud set touches one shape: one any-overlap
// pass over the clouds' bounding spheres with the shape's bounding sphere, then every cloud
// whose own bound overlaps, in list order, through the cloud's test of that kind.
#pragma once

#include "convex_polytope/record.h"
#include "plane/convex.h"
#include "pointcloud/pointcloud.h"
#include "shape_soa/bounded_set.h"
#include "shapes/records.h"

namespace vrell {

bool pointclouds_vs_sphere(const PointcloudSet& set, const Sphere& sphere);
bool pointclouds_vs_capsule(const PointcloudSet& set, const Capsule& capsule);
bool pointclouds_vs_cuboid(const PointcloudSet& set, const Cuboid& cuboid);
bool pointclouds_vs_cylinder(const PointcloudSet& set, const Cylinder& cylinder);
bool pointclouds_vs_polytope(const PointcloudSet& set, const ConvexPolytope& polytope);
bool pointclouds_vs_polygon(const PointcloudSet& set, const ConvexPolygon& polygon);

// Some point of some cloud of the set within the sum of the two point radii of some point of
// `cloud`; clouds without points touch nothing.
bool pointclouds_vs_pointcloud(const PointcloudSet& set, const Pointcloud& cloud);

}  // namespace vrell
