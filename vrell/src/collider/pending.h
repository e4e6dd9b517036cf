// Store and point-cloud operations the queries call that are not built yet: each throws
// NotBuilt, which the Python classes raise as NotImplementedError. The names are those the
// built operations will have; the queries reach them through this namespace until then.
#pragma once

#include "collides/pointcloud_rows.h"
#include "convex_polytope/record.h"
#include "geom/vec3f.h"
#include "plane/convex.h"
#include "pointcloud/pointcloud.h"
#include "shape_soa/bounded_set.h"
#include "shapes/records.h"

namespace vrell::pending {

// Capsule, cuboid and cylinder store entry points.
bool cuboids_vs_spheres_dispatch(const SphereSoa& spheres, const CuboidSet& cuboids);
bool cuboids_vs_capsules_dispatch(const CapsuleSet& capsules, const CuboidSet& cuboids);
bool capsules_vs_spheres_dispatch(const SphereSoa& spheres, const CapsuleSet& capsules);
bool capsules_vs_capsule_dispatch(const CapsuleSet& capsules, const Sphere& query_bounds, const Vec3f& p1,
                                  const Vec3f& dir, float radius, float dir_len_sq);
bool cuboids_vs_cuboid_collide(const Cuboid& query, const CuboidSet& cuboids);
bool capsules_vs_sphere_collide(const Sphere& query, const CapsuleSet& capsules);
bool cylinders_vs_spheres_dispatch(const SphereSoa& spheres, const CapsuleSet& cylinders);
bool cuboids_vs_cylinders_collide(const CapsuleSet& cylinders, const CuboidSet& cuboids);
bool cylinders_vs_capsules_collide(const CapsuleSet& capsules, const CapsuleSet& cylinders);
bool cylinders_vs_capsule_collide(const Capsule& query, const CapsuleSet& cylinders);
bool cylinders_vs_cylinder_collide(const Cylinder& query, const CapsuleSet& cylinders);
bool cylinders_vs_cylinders_any(const CapsuleSet& a, const CapsuleSet& b);
bool capsules_vs_capsules_any(const CapsuleSet& a, const CapsuleSet& b);
bool cylinders_vs_sphere_any(const CapsuleSet& cylinders, const Sphere& sphere);
bool cylinders_vs_plane_any(const CapsuleSet& cylinders, const Plane& plane);
bool capsules_vs_cuboid_any(const CapsuleSet& capsules, const Sphere& bound, const Cuboid& cuboid);
bool cylinders_vs_cuboid_any(const CapsuleSet& cylinders, const Sphere& bound, const Cuboid& cuboid,
                             const float (&corners)[24]);

// The point-cloud operations of the collider path.
bool pointcloud_vs_capsule(const Pointcloud& cloud, const Capsule& capsule);
bool pointcloud_vs_cuboid(const Pointcloud& cloud, const Cuboid& cuboid);
bool pointcloud_vs_cylinder(const Pointcloud& cloud, const Cylinder& cylinder);
bool pointcloud_vs_polytope(const Pointcloud& cloud, const ConvexPolytope& polytope);
bool pointcloud_vs_polygon(const Pointcloud& cloud, const ConvexPolygon& polygon);
bool pointcloud_vs_segment(const Pointcloud& cloud, const LineSegment& segment);
bool pointcloud_vs_plane(const Pointcloud& cloud, const Plane& plane);
bool pointcloud_vs_line(const Pointcloud& cloud, const Line& line);
bool pointcloud_vs_ray(const Pointcloud& cloud, const Ray& ray);

}  // namespace vrell::pending
