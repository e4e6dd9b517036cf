// The whole-collider transforms: a new collider whose every member is changed as its own shape
// record is under the map of the same name (shapes/transform.h, the polygon and polytope maps,
// and the point-cloud motions of pointcloud/motion.h); the collider given is only read. What the
// collider derives from its members (every bounds row, each set's reach, the point-cloud set's
// slack, the bounding sphere) is derived anew from the changed members, as a decoded state derives
// it, so that it follows the members as they now are whatever chain of maps brought them there;
// the member tree keeps its shape with every box made anew from the new rows (member_tree_refit).
#pragma once

#include <variant>

#include "collider/collider.h"
#include "geom/vec3f.h"
#include "varying/poll.h"
#include "pointcloud/capt.h"

namespace vrell {

// The four motions visit only the sets whose mask bit is set; the mask is kept. The member sets
// with bounds are made as their set builders make them from the moved members (member_sets.h),
// each row read, moved and written once with its bounds row, and the bounding sphere is
// folded again from those rows (collider_sphere_of_rows), unless the collider has no bounded member
// or a plane, a line or a ray makes its radius +infinity: then only its centre moves (by q itself
// under the quaternion). A point cloud whose moved pose is not rigid has the row of radius
// +infinity (member_bounding_sphere), which the bounding sphere then takes. Under the quaternion the
// shapes move by rotate(q, .), the member spheres by the rotation matrix of a unit q (that map up to
// rounding) and by the matrix of rotate(q, .) otherwise, the point clouds by the rotation matrix of
// q (as Pointcloud.rotated_quat).
Collider collider_translated(const Collider& c, Vec3f t);
Collider collider_rotated(const Collider& c, const Mat3f& m);
Collider collider_rotated(const Collider& c, const Quatf& q);
Collider collider_transformed(const Collider& c, const Affine3f& a);

// Every member about its own anchor (spheres and cuboids their centre, capsules and cylinders
// p1, segments their start, polygons their center, planes and polytopes the origin; lines and
// rays scale their direction); point clouds as pointcloud_scaled does (about their pose's
// origin, the tree built again, the pose taken into the points), their rows derived again. The
// bounding sphere is then rebuilt from the members (collider_sphere_of_sets), since scaling about
// anchors other than the sphere's centre can carry members out of the scaled sphere. Fails as
// the first cloud whose tree build fails. The clouds' rebuilds ask the meter's poll (a stop ends
// it with WorkStopped; `c` is only read).
std::variant<Collider, CaptFailure> collider_scaled(const Collider& c, float factor, lanewright::PollMeter& meter);
inline std::variant<Collider, CaptFailure> collider_scaled(const Collider& c, float factor) {
  lanewright::PollMeter never;
  return collider_scaled(c, factor, never);
}

}  // namespace vrell
