// The whole-collider transforms: a new collider whose every member is changed as its own shape
// record is under the map of the same name (shapes/transform.h, the polygon and polytope maps,
// and the point-cloud motions of pointcloud/motion.h); the collider given is only read. Capsule,
// cuboid and cylinder stores are rebuilt from the changed records; the other sets change in
// place in the copy, their bounds through the column transforms.
#pragma once

#include "collider/collider.h"
#include "geom/vec3f.h"

namespace vrell {

// The four motions visit only the sets whose mask bit is set; the bounding sphere's centre is
// moved as a point (by q itself under the quaternion), its radius kept; the mask is kept.
Collider collider_translated(const Collider& c, Vec3f t);
Collider collider_rotated(const Collider& c, const Mat3f& m);
Collider collider_rotated(const Collider& c, const Quatf& q);
Collider collider_transformed(const Collider& c, const Affine3f& a);

// Every member about its own anchor (spheres and cuboids their centre, capsules and cylinders
// p1, segments their start, polygons their center, planes and polytopes the origin; lines and
// rays scale their direction). Point clouds are left as they are. The bounding sphere is then
// rebuilt from the members (collider_sphere_of_sets), since scaling about anchors other than the
// sphere's centre can carry members out of the scaled sphere.
Collider collider_scaled(const Collider& c, float factor);

}  // namespace vrell
