// A query shape that its item sphere does not hold (held_by_item_sphere, shapes/bounding.h: a
// NaN in the sphere, or a NaN or an infinite value among the numbers the sphere does not read),
// or a line, ray or plane with such a value. Its bounding sphere then bounds nothing its tests do
// (a NaN centre fails every ordered screen, a NaN axis leaves a box unbounded along it), so no
// screen may reject a member for it: every member of the collider is asked with the query's own
// pair test (pairs/collides.h), the answer `query.collides(member)` gives, as such a member is
// (its row is the unbounded one). A bare
// point is asked as the sphere of radius 0 by the kinds that touch points (spheres, capsules,
// boxes, cylinders and polytopes); segments, polygons, planes, lines and rays never touch one.
#pragma once

#include "collider/collider.h"
#include "convex_polytope/record.h"
#include "plane/convex.h"
#include "shapes/bounding.h"
#include "shapes/records.h"

namespace vrell {

bool odd_query_touches(const Sphere& query, const Collider& col);
bool odd_query_touches(const Capsule& query, const Collider& col);
bool odd_query_touches(const Cuboid& query, const Collider& col);
bool odd_query_touches(const Cylinder& query, const Collider& col);
bool odd_query_touches(const ConvexPolytope& query, const Collider& col);
bool odd_query_touches(const ConvexPolygon& query, const Collider& col);
bool odd_query_touches(const Line& query, const Collider& col);
bool odd_query_touches(const Ray& query, const Collider& col);
bool odd_query_touches(const LineSegment& query, const Collider& col);
bool odd_query_touches(const Plane& query, const Collider& col);

}  // namespace vrell
