/*
 * Holds the rows that end in a NotBuilt exception whatever their arguments, each passing the name
 * of its receiver kind to one shared helper that builds the message.
 */
#include "collides/pointcloud_rows.h"

#include <string>

namespace vrell {

namespace {

// The noreturn mark lets the bool functions below end without a return statement. "Plane" gives
// "Plane against a Pointcloud is not supported yet".
[[noreturn]] void not_built(const char* kind) {
  throw NotBuilt(std::string(kind) + " against a Pointcloud is not supported yet");
}

}  // namespace

// The parameters are unnamed because nothing reads them: even an empty cloud throws rather than
// answering false.
bool capsule_vs_pointcloud(const Capsule&, const Pointcloud&) { not_built("Capsule"); }
bool cuboid_vs_pointcloud(const Cuboid&, const Pointcloud&) { not_built("Cuboid"); }
bool cylinder_vs_pointcloud(const Cylinder&, const Pointcloud&) { not_built("Cylinder"); }
bool plane_vs_pointcloud(const Plane&, const Pointcloud&) { not_built("Plane"); }
bool line_vs_pointcloud(const Line&, const Pointcloud&) { not_built("Line"); }
bool ray_vs_pointcloud(const Ray&, const Pointcloud&) { not_built("Ray"); }
bool segment_vs_pointcloud(const LineSegment&, const Pointcloud&) { not_built("LineSegment"); }
bool polytope_vs_pointcloud(const ConvexPolytope&, const Pointcloud&) { not_built("ConvexPolytope"); }
bool polygon_vs_pointcloud(const ConvexPolygon&, const Pointcloud&) { not_built("ConvexPolygon"); }

}  // namespace vrell
