// Whether any member of a collider touches one query shape, one routine per query kind, and
// whether two colliders touch. Each routine reads the kind mask first (0 answers false), visits
// the member sets in its own fixed order (a set whose mask bit is clear is never read) and stops
// at the first contact; the answer is the OR over the sets. Touching counts as contact. The
// routines only read; the caller holds the collider's shared borrow. A corrupted store is an
// internal fault.
#pragma once

#include <cstdint>

#include "collider/collider.h"
#include "convex_polytope/record.h"
#include "plane/convex.h"
#include "pointcloud/pointcloud.h"
#include "shapes/records.h"

namespace vrell {

class NearRows;

// `picked`: the rows of the collider that collides_other has picked for every member of the other
// side near it (collider/near_rows.h), which a member held in a tree of its own asks in place of
// the rows its own walk would find; none for a query of its own.
bool collider_vs_sphere(const Sphere& sphere, const Collider& collider, const NearRows* picked = nullptr);
bool collider_vs_capsule(const Capsule& capsule, const Collider& collider, const NearRows* picked = nullptr);
bool collider_vs_cuboid(const Cuboid& cuboid, const Collider& collider, const NearRows* picked = nullptr);
bool collider_vs_cylinder(const Cylinder& cylinder, const Collider& collider, const NearRows* picked = nullptr);
bool collider_vs_polytope(const ConvexPolytope& polytope, const Collider& collider, const NearRows* picked = nullptr);
bool collider_vs_polygon(const ConvexPolygon& polygon, const Collider& collider, const NearRows* picked = nullptr);
bool collider_vs_line(const Line& line, const Collider& collider);
bool collider_vs_ray(const Ray& ray, const Collider& collider);
bool collider_vs_segment(const LineSegment& segment, const Collider& collider, const NearRows* picked = nullptr);
bool collider_vs_plane(const Plane& plane, const Collider& collider);

// A bare point of another collider, as the sphere (p, 0): it touches spheres, equal points,
// capsules, boxes, cylinders, polytopes and point clouds, never segments, polygons, planes,
// lines or rays.
bool collider_vs_point(Vec3f point, const Collider& collider, const NearRows* picked = nullptr);

// Some point of the cloud, as a sphere of the cloud's point radius, touches some member. Each
// member set's rows are compared with the cloud's row grown by the two slacks (walk_with_slack,
// collider/query_steps.h: first all at once by the most those can be). The row is the one a
// point-cloud set keeps for the cloud (another collider's), which bounds it as every set's rows
// bound their clouds; without one, the cloud's own (member_bounding_sphere), a pass over its
// points.
bool collider_vs_pointcloud(const Pointcloud& cloud, const Sphere& row, const Collider& collider);
bool collider_vs_pointcloud(const Pointcloud& cloud, const Collider& collider);

// The query of a member's own kind (a bare point's collider_vs_point): what a member of another
// collider asks.
inline bool collider_vs_member(const Sphere& s, const Collider& c, const NearRows* p = nullptr) {
  return collider_vs_sphere(s, c, p);
}
inline bool collider_vs_member(const Capsule& k, const Collider& c, const NearRows* p = nullptr) {
  return collider_vs_capsule(k, c, p);
}
inline bool collider_vs_member(const Cuboid& b, const Collider& c, const NearRows* p = nullptr) {
  return collider_vs_cuboid(b, c, p);
}
inline bool collider_vs_member(const Cylinder& y, const Collider& c, const NearRows* p = nullptr) {
  return collider_vs_cylinder(y, c, p);
}
inline bool collider_vs_member(const ConvexPolytope& t, const Collider& c, const NearRows* p = nullptr) {
  return collider_vs_polytope(t, c, p);
}
inline bool collider_vs_member(const ConvexPolygon& g, const Collider& c, const NearRows* p = nullptr) {
  return collider_vs_polygon(g, c, p);
}
inline bool collider_vs_member(const LineSegment& g, const Collider& c, const NearRows* p = nullptr) {
  return collider_vs_segment(g, c, p);
}
inline bool collider_vs_member(Vec3f point, const Collider& c, const NearRows* p = nullptr) {
  return collider_vs_point(point, c, p);
}
inline bool collider_vs_member(const Plane& plane, const Collider& c) { return collider_vs_plane(plane, c); }
inline bool collider_vs_member(const Line& line, const Collider& c) { return collider_vs_line(line, c); }
inline bool collider_vs_member(const Ray& ray, const Collider& c) { return collider_vs_ray(ray, c); }

// Rows start .. end - 1 of a cylinder store, each as the query of collider_vs_cylinder.
bool cylinders_vs_collider(std::uint64_t start, std::uint64_t end, const Collider& collider,
                           const CapsuleSoa& cylinders);

// The collider holds a plane, a line or a ray, or the bound of one of its members (a member
// sphere itself) touches the sphere; a point cloud's bound and the sphere are first grown by the
// cloud's slack and by kItemSphereSlack (shapes/bounding.h), the sphere standing for members of
// any kind.
bool collider_bounds_touch_sphere(const Collider& collider, const Sphere& sphere);

// Some member of self touches some member of other: the two masks and bounding spheres (each
// grown by the largest slack of its point clouds toward the other, pointcloud/bounds.h, or, while
// no radius of either is below 0, by the bound of it that the point-cloud set's summary gives), the
// member bounds when either holds two kinds or more (these screens pass where a radius is below 0
// or a slack is NaN), then one store-against-store operation for two single-kind colliders of
// spheres, capsules, cuboids or cylinders, else every member of other as a query against self;
// with a member tree that self's queries walk or one on other, the members of other near self
// (collider/near_rows.h) each as a query against self.
bool collider_vs_collider(const Collider& self, const Collider& other);

// collider_vs_collider with other a collider of this one cloud alone, without making it: the same
// screens, then the cloud asks self.
bool collider_vs_pointcloud_alone(const Collider& self, const Pointcloud& cloud);

}  // namespace vrell
