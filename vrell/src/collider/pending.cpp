#include "collider/pending.h"

#include <string>

namespace vrell::pending {
namespace {
[[noreturn]] bool not_built(const char* what) { throw NotBuilt(std::string(what) + " is not supported yet"); }
}  // namespace
bool cuboids_vs_spheres_dispatch(const SphereSoa&, const CuboidSet&) { return not_built("cuboids_vs_spheres_dispatch"); }
bool cuboids_vs_capsules_dispatch(const CapsuleSet&, const CuboidSet&) { return not_built("cuboids_vs_capsules_dispatch"); }
bool capsules_vs_spheres_dispatch(const SphereSoa&, const CapsuleSet&) { return not_built("capsules_vs_spheres_dispatch"); }
bool capsules_vs_capsule_dispatch(const CapsuleSet&, const Sphere&, const Vec3f&, const Vec3f&, float, float) { return not_built("capsules_vs_capsule_dispatch"); }
bool cuboids_vs_cuboid_collide(const Cuboid&, const CuboidSet&) { return not_built("cuboids_vs_cuboid_collide"); }
bool capsules_vs_sphere_collide(const Sphere&, const CapsuleSet&) { return not_built("capsules_vs_sphere_collide"); }
bool cylinders_vs_spheres_dispatch(const SphereSoa&, const CapsuleSet&) { return not_built("cylinders_vs_spheres_dispatch"); }
bool cuboids_vs_cylinders_collide(const CapsuleSet&, const CuboidSet&) { return not_built("cuboids_vs_cylinders_collide"); }
bool cylinders_vs_capsules_collide(const CapsuleSet&, const CapsuleSet&) { return not_built("cylinders_vs_capsules_collide"); }
bool cylinders_vs_capsule_collide(const Capsule&, const CapsuleSet&) { return not_built("cylinders_vs_capsule_collide"); }
bool cylinders_vs_cylinder_collide(const Cylinder&, const CapsuleSet&) { return not_built("cylinders_vs_cylinder_collide"); }
bool cylinders_vs_cylinders_any(const CapsuleSet&, const CapsuleSet&) { return not_built("cylinders_vs_cylinders_any"); }
bool capsules_vs_capsules_any(const CapsuleSet&, const CapsuleSet&) { return not_built("capsules_vs_capsules_any"); }
bool cylinders_vs_sphere_any(const CapsuleSet&, const Sphere&) { return not_built("cylinders_vs_sphere_any"); }
bool cylinders_vs_plane_any(const CapsuleSet&, const Plane&) { return not_built("cylinders_vs_plane_any"); }
bool capsules_vs_cuboid_any(const CapsuleSet&, const Sphere&, const Cuboid&) { return not_built("capsules_vs_cuboid_any"); }
bool cylinders_vs_cuboid_any(const CapsuleSet&, const Sphere&, const Cuboid&, const float (&)[24]) { return not_built("cylinders_vs_cuboid_any"); }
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
