// The bounds of a point cloud where it is placed: its stored points carried by its pose (the
// inverse of its inverse transform), so a moved cloud's box and spheres follow it.
#pragma once

#include "pointcloud/aabb.h"
#include "pointcloud/pointcloud.h"
#include "shapes/bounding.h"
#include "shapes/records.h"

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

}  // namespace vrell
