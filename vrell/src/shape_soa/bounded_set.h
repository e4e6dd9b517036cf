// A collider member set: the kind's items and a sphere store with the item sphere of every
// item, row i of the bounds belonging to item i.
#pragma once

#include <vector>

#include "convex_polytope/record.h"
#include "geom/vec3f.h"
#include "plane/convex.h"
#include "pointcloud/pointcloud.h"
#include "shape_soa/capsule_soa.h"
#include "shape_soa/cuboid_soa.h"
#include "shapes/bounding.h"
#include "shapes/records.h"
#include "soa/spheres/sphere_soa.h"

namespace vrell {

template <class Items>
struct BoundedSet {
  Items items;
  SphereSoa bounds;
};

using CapsuleSet = BoundedSet<CapsuleSoa>;  // capsule rows, or cylinder rows
using CuboidSet = BoundedSet<CuboidSoa>;
using PolygonSet = BoundedSet<std::vector<ConvexPolygon>>;
using PolytopeSet = BoundedSet<std::vector<ConvexPolytope>>;
using PointListSet = BoundedSet<std::vector<Vec3f>>;
using SegmentSet = BoundedSet<std::vector<LineSegment>>;
// The point-cloud set also keeps the slack of its rows (pointcloud_rows_slack, pointcloud/bounds.h),
// made anew wherever its clouds or rows change.
struct PointcloudSet {
  std::vector<Pointcloud> items;
  SphereSoa bounds;
  RowsSlack slack;
};

}  // namespace vrell
