/*
 * Asks a query shape of a collider's members one by one, with no bound, tree or row screen in
 * between, so the cost grows with the member count. Each overload wraps its query as an
 * AnyShapeRef and passes a pair test to the one shared walk, which wraps the members the same way
 * and stops at the first hit. The overloads differ only in the query's type and in whether bare
 * points take part.
 */
#include "collider/odd_query.h"

#include <cstdint>
#include <type_traits>

#include "collider/query_steps.h"
#include "pairs/collides.h"
#include "column_kernels/sphere_columns.h"

namespace vrell {

namespace {

// The order in which the members are asked.
using OddVisits = KindList<SphereMembers, PointMembers, CapsuleMembers, CuboidMembers, CylinderMembers, SegmentMembers,
                           PolygonMembers, PolytopeMembers, PlaneMembers, LineMembers, RayMembers, PointcloudMembers>;

// Every member in the order above to `test` as its pair test's argument (a bare point as the
// sphere (p, 0), where `points_count`), true at the first it accepts.
template <class Test>
bool any_member(const Collider& col, bool points_count, Test&& test) {
  return visit_kinds<OddVisits>(col.mask, [&]<class K>(K) {
    // The flag is known only at run time, so this is a plain test and the point branch below is
    // compiled for every query.
    if (std::is_same_v<K, PointMembers> && !points_count) return false;
    const std::uint64_t n = member_count<K>(col);
    for (std::uint64_t i = 0; i < n; ++i) {
      // Should the record come back by value, this const reference keeps it alive for the whole
      // pass, so the address taken below stays good.
      const auto& member = member_record<K>(col, i);
      if constexpr (std::is_same_v<K, PointMembers>) {
        // The point (1, 2, 3) is asked as the sphere with centre (1, 2, 3) and radius 0. The
        // sphere lives for this pass only, so `test` must not keep the reference.
        const Sphere s{member, 0.0f};
        if (test(AnyShapeRef(&s))) return true;
      } else {
        if (test(AnyShapeRef(&member))) return true;
      }
    }
    return false;
  });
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
// False from here on: a sphere of radius 0 lying on one of these shapes could pass the pair test,
// though a bare point must not count.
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
