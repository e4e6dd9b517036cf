// Whether a point cloud touches one shape: some stored point, taken as a ball of the cloud's
// point radius, touches the shape. A cloud with an inverse transform first carries the shape
// into the frame of its points (points by A x + b, directions by A v, derived fields such as rdv,
// z_aligned and axis_aligned again; a plane's normal n' = A n with the offset d + dot(n', b)); the
// points and the tree never move.
//
// The collider's operations (plain names) run the kind's point kernel while the cloud's pose is
// rigid. The standalone ones, the cloud's own tests (Pointcloud.collides and the shape classes'
// collides), first ask the tree about the moved shape's bounding sphere (centre c, reach R) when
// the cloud's range covers R + point_radius: when no point lies within R + point_radius of c the
// answer is false; otherwise, and whenever the range does not cover that reach, the kernel
// decides. For a capsule, cylinder, cuboid or polytope the kernel reads only the points a screen
// keeps, a chunk at a time: those inside the box of everything the kernel can accept
// (pointcloud/reach_box.h; every point when the record has none; a cloud of at most 256 points and
// the first 64 of a larger one go to the kernel unscreened), or for a polytope those that no
// plane puts beyond the point radius. The screens drop only points the kernel rejects, so the
// answers are those of the kernel over every point. Under a rigid pose both answer alike except
// for rounding at the surface of the bounding sphere. Under a pose that is not rigid the moved
// record need not lie in its bounding sphere as the kernel reads it (a box whose axes came out
// shorter than 1 reaches past it), so there the collider's operations are the standalone ones,
// and a collider answers as its clouds do. Lines, rays, segments, planes and polygons have one
// operation for both paths.
// Everything reads only; a moved polytope is copied for the call.
#pragma once

#include "convex_polytope/polytope_ref.h"
#include "convex_polytope/record.h"
#include "plane/convex.h"
#include "pointcloud/pointcloud.h"
#include "shapes/records.h"

namespace vrell {

// Some point within point_radius + radius of the segment p1 .. p1 + dir.
bool pointcloud_vs_capsule(const Pointcloud& cloud, const Capsule& capsule);
bool pointcloud_vs_capsule_standalone(const Pointcloud& cloud, const Capsule& capsule);

// Some ball touches the solid flat-capped cylinder.
bool pointcloud_vs_cylinder(const Pointcloud& cloud, const Cylinder& cylinder);
bool pointcloud_vs_cylinder_standalone(const Pointcloud& cloud, const Cylinder& cylinder);

// Some point within point_radius of the oriented box.
bool pointcloud_vs_cuboid(const Pointcloud& cloud, const Cuboid& cuboid);
bool pointcloud_vs_cuboid_standalone(const Pointcloud& cloud, const Cuboid& cuboid);

// The polytope in the cloud's frame: the plane kernel finds the points within point_radius of
// the inner side of every plane; with a point radius of exactly 0 its hit is final, otherwise
// points_polytope_confirm decides point by point (inside every plane, or the ball touching the
// hull of the vertices). Both read the points that no plane puts beyond the point radius (or 0).
// The standalone version asks the tree first about the sphere around the obb's centre through the
// norm of its half extents.
bool pointcloud_vs_polytope_in_frame(const Pointcloud& cloud, const ConvexPolytopeRef& polytope);
bool pointcloud_vs_polytope_standalone_in_frame(const Pointcloud& cloud, const ConvexPolytopeRef& polytope);
// The record moved into the cloud's frame (a copy of planes, vertices and box) when the cloud has
// an inverse transform, else viewed as it is; then the in-frame operation.
bool pointcloud_vs_polytope(const Pointcloud& cloud, const ConvexPolytope& polytope);
bool pointcloud_vs_polytope_standalone(const Pointcloud& cloud, const ConvexPolytope& polytope);

// Some ball touches the filled polygon (its frame moved: the centre as a point, the normal and
// both axes as directions; the 2-D corners and edges are coordinates of that frame).
bool pointcloud_vs_polygon(const Pointcloud& cloud, const ConvexPolygon& polygon);
inline bool pointcloud_vs_polygon_standalone(const Pointcloud& cloud, const ConvexPolygon& polygon) {
  return pointcloud_vs_polygon(cloud, polygon);
}

// Some point within point_radius of origin + s dir for s in (-inf, inf), [0, inf) and, from start
// with dir = end - start formed before the move, [0, 1].
bool pointcloud_vs_line(const Pointcloud& cloud, const Line& line);
bool pointcloud_vs_ray(const Pointcloud& cloud, const Ray& ray);
bool pointcloud_vs_segment(const Pointcloud& cloud, const LineSegment& segment);

// Some point p with dot(n', p) <= d' + point_radius for the moved plane (n', d').
bool pointcloud_vs_plane(const Pointcloud& cloud, const Plane& plane);

}  // namespace vrell
