// One shape record of any of the eleven kinds, tagged with its kind. The kinds keep one fixed
// order, which every switch over a shape follows: sphere, capsule, cuboid, cylinder, convex
// polytope, convex polygon, line, ray, line segment, plane, point cloud.
#pragma once

#include <cstdint>
#include <variant>

#include "convex_polytope/record.h"
#include "plane/convex.h"
#include "pointcloud/pointcloud.h"
#include "shapes/records.h"

namespace vrell {

enum class ShapeKind : std::uint8_t {
  sphere,
  capsule,
  cuboid,
  cylinder,
  convex_polytope,
  convex_polygon,
  line,
  ray,
  line_segment,
  plane,
  pointcloud,
};

// The record held by value; the polytope, polygon and point cloud own their arrays.
using AnyShape = std::variant<Sphere, Capsule, Cuboid, Cylinder, ConvexPolytope, ConvexPolygon, Line, Ray, LineSegment,
                              Plane, Pointcloud>;

// A read-only view of a record held elsewhere, in the same kind order.
using AnyShapeRef = std::variant<const Sphere*, const Capsule*, const Cuboid*, const Cylinder*, const ConvexPolytope*,
                                 const ConvexPolygon*, const Line*, const Ray*, const LineSegment*, const Plane*,
                                 const Pointcloud*>;

inline ShapeKind kind_of(const AnyShape& s) { return static_cast<ShapeKind>(s.index()); }
inline ShapeKind kind_of(const AnyShapeRef& s) { return static_cast<ShapeKind>(s.index()); }

// The view of a record held by an AnyShape; valid while the AnyShape is neither changed nor
// dropped.
inline AnyShapeRef view_of(const AnyShape& s) {
  return std::visit([](const auto& record) { return AnyShapeRef(&record); }, s);
}

// A copy of the viewed record (the arrays of a polytope, polygon or point cloud copied too).
inline AnyShape copy_of(const AnyShapeRef& s) {
  return std::visit([](const auto* record) { return AnyShape(*record); }, s);
}

}  // namespace vrell
