// The bounds of a point cloud where it is placed: its stored points carried by its pose (the
// inverse of its inverse transform), so a moved cloud's box and spheres follow it.
#pragma once

#include <span>

#include "pointcloud/aabb.h"
#include "pointcloud/pointcloud.h"
#include "member_sets/rows_slack.h"
#include "shapes/bounding.h"
#include "shapes/records.h"
#include "column_kernels/spheres/sphere_soa.h"

namespace vrell {

// The box of the placed points, NaN coordinates ignored (an axis of only NaN gives +inf, -inf);
// the stored box (points_aabb_dispatch) for a cloud without a transform; all zeros without
// points.
Aabb pointcloud_placed_aabb(const Pointcloud& cloud);

// The placed box widened by the point radius p: centre ((lo - p) + (hi + p)) * 0.5 and half
// extents ((hi + p) - (lo - p)) * 0.5 per axis, identity axes; the zero box without points.
Cuboid pointcloud_aabb(const Pointcloud& cloud);

// Centre (lo + hi) * 0.5 of the placed box, radius sqrt(dz^2 + (dy^2 + dx^2)) * 0.5 + p with
// d = hi - lo; the zero sphere without points.
Sphere pointcloud_broadphase(const Pointcloud& cloud);

// The placed box's middle, half its diagonal (sqrt((dx^2 + dy^2) + dz^2)) plus the point radius;
// the zero sphere without points.
Sphere item_bounding_sphere(const Pointcloud& cloud);

// Whether the cloud's pose keeps lengths: no inverse transform, or one whose matrix passes the
// rigidity rule of stretch_bound (keeps_lengths, geom/stretch.h).
bool pointcloud_pose_rigid(const Pointcloud& cloud);

// A cloud reads each query in its own frame with the query's radius kept, so under a pose that is
// not rigid the queries it accepts are not those that reach its placed points grown by the point
// radius: a pose that lengthens lets a query of radius r reach about (r + point_radius) times the
// stretch, past any sphere compared with r, and the mapped records of some kinds (polytope planes
// turned by the matrix itself) accept queries away from the points altogether. Its bounds row in a
// collider (member_bounding_sphere, shapes/bounding.h) is therefore the item sphere above for a
// rigid pose or a cloud without points, and for any other the sphere of centre (0, 0, 0) and
// radius +infinity, which every query passes.

// How far a cloud's own tests can reach past its bounds row (m, R), toward a query whose
// bounding sphere is (c, r): the slack (BoundSlack, shapes/bounding.h) of the row. The row is
// rounded: the placed points come from the pose, itself the inverse of the inverse transform
// (A, b) in f32, and the box's middle and half diagonal are rounded again; the cloud meanwhile
// reads the query through (A, b) in f32, and a rigid pose may still lengthen by the slack that
// keeps_lengths allows. So the cloud can accept a query whose sphere lies a little past the row.
// Every query it accepts has
//   |c - m| <= R + r + rate * (|c| + |r| + |m| + |R| + offset)
// (the query's own sphere taken as exact) with offset = |b| and rate = 2^-19 + 2 e,
// e = gram_excess(A):
// - the rounding gives no magnitude more than some 21 units of 2^-24 (|c|: 5 from the query's
//   centre mapped and 12 from the pose's inverse against A; |b|: 16 from those two and the placed
//   points; |R|: 20 from the placed points, the row's middle and radius and the two compared
//   squares), and 2^-19, 32 units, leaves room for one move of the row by a collider's map;
// - a matrix whose singular values s have |s^2 - 1| <= e lengthens frame distances back into the
//   world by at most 1 / sqrt(1 - e) - 1, about e / 2, and a box's, a plane's or a polygon's moved
//   axes read in the frame's own measure are off by at most e (|c| + |r| + |m| + |R|); hence 2 e.
// Without an inverse transform only the row's and the squares' rounding are left: rate 2^-19,
// offset 0. A single point without one has rate 0: its row is the point with the point radius,
// and the row's screen of a sphere is then the cloud's own test to the bit. A pose with e above
// 2^-10 (whose row is unbounded anyway) or a NaN one has an infinite rate.
//
// The bound is symmetric in the two spheres, so the same slack serves a cloud that is the query,
// with its own bound as (m, R) and a member's row as (c, r); two clouds add theirs.
BoundSlack pointcloud_row_slack(const Pointcloud& cloud);

// The slack of a set of cloud rows, rows[i] the row of clouds[i] (RowsSlack, member_sets/rows_slack.h);
// add_row_slack folds one more in.
void add_row_slack(RowsSlack& slack, const Pointcloud& cloud, const Sphere& row);
RowsSlack pointcloud_rows_slack(std::span<const Pointcloud> clouds, const SphereSoa& rows);

// Whether the cloud's slack has rate 0: at most one point and no inverse transform.
inline bool pointcloud_row_exact(const Pointcloud& cloud) {
  return !cloud.inverse_transform && cloud.spheres.count <= 1;
}

}  // namespace vrell
