// Builders of collider member sets from record lists (each list is taken over), and the pushes
// of the collider sweep. None of them touches a collider's bounding sphere or kind mask.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "member_sets/bounded_set.h"
#include "shapes/bounding.h"

namespace vrell {

// Bounds with stride n rounded up to a multiple of 32 and one member sphere
// (member_bounding_sphere) per record, and their reach; the capsule and cuboid stores get stride
// exactly n.
CuboidSet cuboid_set_from_records(std::vector<Cuboid> records);
CapsuleSet capsule_set_from_records(std::vector<Capsule> records);
CapsuleSet capsule_set_from_records(std::vector<Cylinder> records);
PolygonSet polygon_set_from_records(std::vector<ConvexPolygon> records);
PolytopeSet polytope_set_from_records(std::vector<ConvexPolytope> records);
PointListSet point_list_set_from_records(std::vector<Vec3f> points);
SegmentSet segment_set_from_records(std::vector<LineSegment> records);
// Each cloud's member sphere (its placed box's item sphere while its pose is rigid or it has no
// points, radius +infinity otherwise).
PointcloudSet pointcloud_set_from_records(std::vector<Pointcloud> records);

// Pushes the present parts in slot order with their bounds (push_bounds_row); the first absent
// slot ends it.
void capsule_set_push_parts(CapsuleSet& set, const std::array<std::optional<Capsule>, 4>& parts);
void capsule_set_push_parts(CapsuleSet& set, const std::array<std::optional<Cylinder>, 4>& parts);

// Pushes the polytope's item sphere to the bounds (push_bounds_row), then the polytope.
void polytope_set_push(PolytopeSet& set, ConvexPolytope polytope);

}  // namespace vrell
