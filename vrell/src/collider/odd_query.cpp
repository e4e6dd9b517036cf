#include "collider/odd_query.h"

#include <cstdint>

#include "collider/query_steps.h"
#include "collides/collides.h"
#include "soa/sphere_columns.h"

namespace vrell {

namespace {

// Every member in the fixed set order (spheres, points, capsules, cuboids, cylinders, segments,
// polygons, polytopes, planes, lines, rays, point clouds) to `test`, true at the first it accepts.
template <class Test>
bool any_member(const Collider& col, bool points_count, Test&& test) {
  const ShapeKindMask m = col.mask;
  const auto every = [&](std::uint64_t n, auto&& at) {
    for (std::uint64_t i = 0; i < n; ++i)
      if (at(i)) return true;
    return false;
  };
  if (m & kMaskSpheres) {
    const SphereColumns c = sphere_columns(col.spheres);
    if (every(c.n, [&](std::uint64_t i) {
          const Sphere s = sphere_row(c, i);
          return test(AnyShapeRef(&s));
        }))
      return true;
  }
  if (points_count && (m & kMaskPoints) && every(col.points.items.size(), [&](std::uint64_t i) {
        const Sphere s{col.points.items[i], 0.0f};
        return test(AnyShapeRef(&s));
      }))
    return true;
  if ((m & kMaskCapsules) && every(col.capsules.items.count, [&](std::uint64_t i) {
        const Capsule c = capsule_row(col.capsules.items, i);
        return test(AnyShapeRef(&c));
      }))
    return true;
  if ((m & kMaskCuboids) && every(col.cuboids.items.count, [&](std::uint64_t i) {
        const Cuboid b = cuboid_soa_get(col.cuboids.items, i);
        return test(AnyShapeRef(&b));
      }))
    return true;
  if ((m & kMaskCylinders) && every(col.cylinders.items.count, [&](std::uint64_t i) {
        const Cylinder c = cylinder_row(col.cylinders.items, i);
        return test(AnyShapeRef(&c));
      }))
    return true;
  const auto list = [&](ShapeKindMask bit, const auto& items) {
    if (!(m & bit)) return false;
    for (const auto& item : items)
      if (test(AnyShapeRef(&item))) return true;
    return false;
  };
  return list(kMaskSegments, col.segments.items) || list(kMaskPolygons, col.polygons.items) ||
         list(kMaskPolytopes, col.polytopes.items) || list(kMaskPlanes, col.planes) || list(kMaskLines, col.lines) ||
         list(kMaskRays, col.rays) || list(kMaskPointclouds, col.pointclouds.items);
}

}  // namespace

bool odd_query_touches(const Sphere& q, const Collider& col) {
  return any_member(col, true, [&](const AnyShapeRef& m) { return collides(AnyShapeRef(&q), m); });
}
bool odd_query_touches(const Capsule& q, const Collider& col) {
  return any_member(col, true, [&](const AnyShapeRef& m) { return collides(AnyShapeRef(&q), m); });
}
bool odd_query_touches(const Cuboid& q, const Collider& col) {
  return any_member(col, true, [&](const AnyShapeRef& m) { return collides(AnyShapeRef(&q), m); });
}
bool odd_query_touches(const Cylinder& q, const Collider& col) {
  return any_member(col, true, [&](const AnyShapeRef& m) { return collides(AnyShapeRef(&q), m); });
}
bool odd_query_touches(const ConvexPolytope& q, const Collider& col) {
  return any_member(col, true, [&](const AnyShapeRef& m) { return collides(AnyShapeRef(&q), m); });
}
bool odd_query_touches(const ConvexPolygon& q, const Collider& col) {
  return any_member(col, false, [&](const AnyShapeRef& m) { return collides(AnyShapeRef(&q), m); });
}
bool odd_query_touches(const Line& q, const Collider& col) {
  return any_member(col, false, [&](const AnyShapeRef& m) { return collides(AnyShapeRef(&q), m); });
}
bool odd_query_touches(const Ray& q, const Collider& col) {
  return any_member(col, false, [&](const AnyShapeRef& m) { return collides(AnyShapeRef(&q), m); });
}
bool odd_query_touches(const LineSegment& q, const Collider& col) {
  return any_member(col, false, [&](const AnyShapeRef& m) { return collides(AnyShapeRef(&q), m); });
}
bool odd_query_touches(const Plane& q, const Collider& col) {
  return any_member(col, false, [&](const AnyShapeRef& m) { return collides(AnyShapeRef(&q), m); });
}

}  // namespace vrell
