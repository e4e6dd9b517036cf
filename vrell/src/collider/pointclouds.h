// Whether any point cloud of a collider's point-cloud set touches one shape: every cloud whose
// own bound overlaps the shape's bounding sphere, in list order, through the cloud's test of that
// kind. A cloud's test can reach a little past its bound (pointcloud_row_slack, pointcloud/bounds.h)
// and a shape past its item sphere (kItemSphereSlack for every kind but a sphere, shapes/bounding.h),
// so each bound is compared with the sum of the two radii grown by both slacks, after one
// any-overlap pass of the shape's sphere grown by the most those can be (walk_with_slack,
// collider/query_steps.h); while neither has any, the pass and the bounds are as they are.
#pragma once

#include "collider/collider.h"
#include "convex_polytope/record.h"
#include "plane/convex.h"
#include "pointcloud/pointcloud.h"
#include "member_sets/bounded_set.h"
#include "member_sets/row_scope.h"
#include "shapes/bounding.h"
#include "shapes/records.h"

namespace vrell {

// Each over the clouds of a scope of the set's rows (member_sets/row_scope.h).
bool pointclouds_vs_sphere(const PointcloudSet& set, const Sphere& sphere, RowScope scope = kEveryRow);
bool pointclouds_vs_capsule(const PointcloudSet& set, const Capsule& capsule, RowScope scope = kEveryRow);
bool pointclouds_vs_cuboid(const PointcloudSet& set, const Cuboid& cuboid, RowScope scope = kEveryRow);
bool pointclouds_vs_cylinder(const PointcloudSet& set, const Cylinder& cylinder, RowScope scope = kEveryRow);
bool pointclouds_vs_polytope(const PointcloudSet& set, const ConvexPolytope& polytope, RowScope scope = kEveryRow);
bool pointclouds_vs_polygon(const PointcloudSet& set, const ConvexPolygon& polygon, RowScope scope = kEveryRow);
bool pointclouds_vs_segment(const PointcloudSet& set, const LineSegment& segment, RowScope scope = kEveryRow);

// How far past the bound (c, r) of a query whose tests reach past it by `query` the screens of the
// collider's cloud rows can reach toward a row in its member tree (each bound grown by its cloud's
// slack and the query's, the sum of the two at most (rate + query rate) times |c| + |r| + the tree's
// reach + the offset, the set's maxima): 0 without clouds or slack; NaN where the set's summary
// bounds no row's slack (a slack not finite or left out), where the clouds' rows are all walked.
// The collider's own query asks it only where it walks its tree, and takes 0 where it walks every
// row (no tree's rows are then picked by it).
float clouds_reach_past(const Collider& col, const Sphere& bound, const BoundSlack& query);

// Some point of some cloud of the set within the sum of the two point radii of some point of
// `cloud`, whose bounds row is `row` (collider_vs_pointcloud); clouds without points touch
// nothing. The bounds are grown by the query cloud's slack toward them too.
bool pointclouds_vs_pointcloud(const PointcloudSet& set, const Pointcloud& cloud, const Sphere& row,
                               RowScope scope = kEveryRow);

// Whether some cloud's bound reaches the sphere, the two grown by the cloud's slack and by
// `slack`, the sphere's own (the screen alone).
bool pointcloud_rows_touch(const PointcloudSet& set, const Sphere& sphere, const BoundSlack& slack,
                           RowScope scope = kEveryRow);

}  // namespace vrell
