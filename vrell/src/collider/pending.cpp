/*
 * Gives the point-cloud operations of this namespace bodies that throw NotBuilt, so that an
 * operation without an implementation can't be taken for a miss.
 */
#include "collider/pending.h"

#include <string>

namespace vrell::pending {
namespace {
// Has a bool result though it never returns, so each operation can be one return statement without
// inventing an answer. The name opens the message: "pointcloud_vs_ray is not supported yet".
[[noreturn]] bool not_built(const char* what) { throw NotBuilt(std::string(what) + " is not supported yet"); }
}  // namespace
bool pointcloud_vs_capsule(const Pointcloud&, const Capsule&) { return not_built("pointcloud_vs_capsule"); }
bool pointcloud_vs_cuboid(const Pointcloud&, const Cuboid&) { return not_built("pointcloud_vs_cuboid"); }
bool pointcloud_vs_cylinder(const Pointcloud&, const Cylinder&) { return not_built("pointcloud_vs_cylinder"); }
bool pointcloud_vs_polytope(const Pointcloud&, const ConvexPolytope&) { return not_built("pointcloud_vs_polytope"); }
bool pointcloud_vs_polygon(const Pointcloud&, const ConvexPolygon&) { return not_built("pointcloud_vs_polygon"); }
bool pointcloud_vs_segment(const Pointcloud&, const LineSegment&) { return not_built("pointcloud_vs_segment"); }
bool pointcloud_vs_plane(const Pointcloud&, const Plane&) { return not_built("pointcloud_vs_plane"); }
bool pointcloud_vs_line(const Pointcloud&, const Line&) { return not_built("pointcloud_vs_line"); }
bool pointcloud_vs_ray(const Pointcloud&, const Ray&) { return not_built("pointcloud_vs_ray"); }
}  // namespace vrell::pending
