// The whole-collider transforms: a new collider whose every member is changed as its own shape
// record is under the map of the same name (shapes/transform.h, the polygon and polytope maps,
// and the point-cloud motions of pointcloud/motion.h); the collider given is only read. Capsule,
// cuboid and cylinder stores are rebuilt from the changed records; the other sets change in
// place in the copy, their bounds through the column transforms, and each set's reach (or the
// point-cloud set's slack) is made anew from its moved rows.
#pragma once

#include <variant>

#include "collider/collider.h"
#include "geom/vec3f.h"
#include "varying/poll.h"
#include "pointcloud/capt.h"

namespace vrell {

// The four motions visit only the sets whose mask bit is set; the mask is kept. Under a map that
// keeps lengths (stretch_bound 1) the bounds rows are moved as points and keep their radii, and
// the bounding sphere's centre is moved as a point (by q itself under the quaternion) with its
// radius kept. Under any other map the radii of the moved rows are multiplied by the map's
// stretch_bound (the capsule, cuboid and cylinder rows are derived from the moved records anyway)
// and the bounding sphere is folded again from the rows (collider_sphere_of_rows). A point
// cloud's row moves only while the map keeps lengths and the moved cloud's pose is rigid; every
// other cloud's row is derived from the moved cloud (member_bounding_sphere: radius +infinity for
// a pose that is not rigid, which the bounding sphere then takes). Under the quaternion the
// shapes, the member spheres and their rows move by rotate(q, .) (for a unit q the rows and the
// spheres by its rotation matrix, that map up to rounding), the point clouds by the rotation
// matrix of q (as Pointcloud.rotated_quat).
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
