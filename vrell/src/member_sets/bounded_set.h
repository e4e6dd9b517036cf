// A collider member set: the kind's items, a sphere store with the item sphere of every item, row
// i of the bounds belonging to item i, and the reach of the rows (member_sets/rows_slack.h).
#pragma once

#include <vector>

#include "convex_polytope/record.h"
#include "geom/vec3f.h"
#include "plane/convex.h"
#include "pointcloud/pointcloud.h"
#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "member_sets/rows_slack.h"
#include "shapes/records.h"
#include "column_kernels/spheres/sphere_soa.h"

namespace vrell {

template <class Items>
struct BoundedSet {
  Items items;
  SphereSoa bounds;
  RowsReach reach;
};

// Appends a member's bounds row, folded into the set's reach.
template <class Items>
void push_bounds_row(BoundedSet<Items>& set, const Sphere& row) {
  sphere_soa_push(set.bounds, row);
  add_row_reach(set.reach, row);
}

// Appends b's bounds rows behind a's and empties b's (sphere_soa_append), their reach folded in.
template <class Items>
void append_bounds_rows(BoundedSet<Items>& a, BoundedSet<Items>& b) {
  sphere_soa_append(a.bounds, b.bounds);
  add_rows_reach(a.reach, b.reach);
}

using CapsuleSet = BoundedSet<CapsuleSoa>;  // capsule rows, or cylinder rows
using CuboidSet = BoundedSet<CuboidSoa>;
using PolygonSet = BoundedSet<std::vector<ConvexPolygon>>;
using PolytopeSet = BoundedSet<std::vector<ConvexPolytope>>;
using PointListSet = BoundedSet<std::vector<Vec3f>>;
using SegmentSet = BoundedSet<std::vector<LineSegment>>;
// The point-cloud set keeps the slack of its rows instead, their reach with it
// (pointcloud_rows_slack, pointcloud/bounds.h).
struct PointcloudSet {
  std::vector<Pointcloud> items;
  SphereSoa bounds;
  RowsSlack slack;
};

}  // namespace vrell
