/*
 * Builds member sets in which row i of the bounds and item i come from the same record. Each
 * builder derives the bounds from the records first, then summarizes them (reach, or slack for
 * point clouds), and last fills the item columns or takes over the list. The pushes extend an
 * existing set in the same pairing, bounds row before item.
 */
#include "member_sets/member_sets.h"

#include <utility>

#include "pointcloud/bounds.h"
#include "column_kernels/column_buffer.h"

namespace vrell {

namespace {

// A store of `columns` zero columns of `stride` rows. Each set below is made a member at a time:
// an allocation refused while a braced list of them is made must unwind only what was made.
template <class Store>
void zero_store(Store& store, std::uint64_t columns, std::uint64_t stride) {
  // Sets the capacity only: the row count is left as it was, so the store must be new, and the
  // pushes that follow fill the rows.
  store.buffer.assign(column_buffer_size(columns, stride), 0.0f);
  store.stride = stride;
}

// The bounds of a record list, allocated once at their final size.
template <class Record>
SphereSoa bounds_of(const std::vector<Record>& records) {
  SphereSoa bounds;
  // 70 records give a stride of 96: the pushes fill 70 rows and the other 26 stay zero.
  zero_store(bounds, 4, round_up_32(records.size()));
  for (const Record& r : records) sphere_soa_push(bounds, member_bounding_sphere(r));
  return bounds;
}

template <class Record>
CapsuleSet axis_set_from_records(const std::vector<Record>& records) {
  CapsuleSet set;
  set.bounds = bounds_of(records);
  set.reach = rows_reach(set.bounds);
  // The store is full after the loop below: a set built from 5 records moves to 10 rows at its
  // next push, one built from none to 8.
  zero_store(set.items, kCapsuleColumns, records.size());
  for (const Record& r : records) capsule_soa_push(set.items, r);
  return set;
}

template <class Record>
BoundedSet<std::vector<Record>> list_set_from_records(std::vector<Record> records) {
  SphereSoa bounds = bounds_of(records);
  const RowsReach reach = rows_reach(bounds);
  return {std::move(records), std::move(bounds), reach};
}

template <class Record>
void push_parts(CapsuleSet& set, const std::array<std::optional<Record>, 4>& parts) {
  for (const std::optional<Record>& part : parts) {
    // Slots {a, b, empty, d} push a and b but not d, so parts must be filled from the front.
    if (!part) return;
    push_bounds_row(set, member_bounding_sphere(*part));
    capsule_soa_push(set.items, *part);
  }
}

}  // namespace

CuboidSet cuboid_set_from_records(std::vector<Cuboid> records) {
  CuboidSet set;
  set.bounds = bounds_of(records);
  set.reach = rows_reach(set.bounds);
  zero_store(set.items, kCuboidColumns, records.size());
  for (const Cuboid& r : records) cuboid_soa_push(set.items, r);
  return set;
}

CapsuleSet capsule_set_from_records(std::vector<Capsule> records) { return axis_set_from_records(records); }
CapsuleSet capsule_set_from_records(std::vector<Cylinder> records) { return axis_set_from_records(records); }

PolygonSet polygon_set_from_records(std::vector<ConvexPolygon> records) {
  return list_set_from_records(std::move(records));
}
PolytopeSet polytope_set_from_records(std::vector<ConvexPolytope> records) {
  return list_set_from_records(std::move(records));
}
PointListSet point_list_set_from_records(std::vector<Vec3f> points) { return list_set_from_records(std::move(points)); }
SegmentSet segment_set_from_records(std::vector<LineSegment> records) {
  return list_set_from_records(std::move(records));
}

PointcloudSet pointcloud_set_from_records(std::vector<Pointcloud> records) {
  SphereSoa bounds = bounds_of(records);
  // Reads the clouds as well as their bounds, so it must run before both are moved into the set.
  const RowsSlack slack = pointcloud_rows_slack(records, bounds);
  return {std::move(records), std::move(bounds), slack};
}

void capsule_set_push_parts(CapsuleSet& set, const std::array<std::optional<Capsule>, 4>& parts) {
  push_parts(set, parts);
}
void capsule_set_push_parts(CapsuleSet& set, const std::array<std::optional<Cylinder>, 4>& parts) {
  push_parts(set, parts);
}

void polytope_set_push(PolytopeSet& set, ConvexPolytope polytope) {
  // The sphere is read from the polytope, so this must precede the move below.
  push_bounds_row(set, member_bounding_sphere(polytope));
  set.items.push_back(std::move(polytope));
}

}  // namespace vrell
