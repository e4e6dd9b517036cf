#include "collider/adds.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <type_traits>
#include <utility>
#include <variant>

#include "pointcloud/bounds.h"
#include "pointcloud/memory_room.h"
#include "shape_soa/capsule_soa.h"
#include "shape_soa/cuboid_soa.h"
#include "shape_soa/doubling.h"
#include "shape_soa/rows_slack.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"
#include "soa/spheres/sphere_soa.h"

namespace vrell {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

}  // namespace

std::string room_refused_text(const RoomRefused& r) {
  const std::string rows = std::to_string(r.rows);
  std::string text = "an allocation";
  if (r.bytes != 0) text += " of " + bytes_text(r.bytes);
  switch (r.part) {
    case RoomRefused::Part::members: text += " for " + rows + " " + r.members; break;
    case RoomRefused::Part::bounds: text += " for the bounds of " + rows + " " + r.members; break;
    case RoomRefused::Part::tree: text += " for the member tree over " + rows + " " + r.members; break;
  }
  return text + " was refused";
}

namespace {

using Part = RoomRefused::Part;

// A column store of `columns` columns given `stride` rows (more than it has), or RoomRefused
// naming them; the store is left as it was then. Out of line: the rooms below are inlined into
// every add, and almost always there.
template <class Store>
[[gnu::noinline]] void regrow_store(Store& store, std::uint64_t columns, std::uint64_t stride, Part part,
                                    const char* members) {
  try {
    store.buffer = regrow_columns(store.buffer, columns, store.stride, store.count, stride);
    store.stride = stride;
  } catch (const std::bad_alloc&) {
    throw RoomRefused(part, members, stride, column_buffer_size(columns, stride) * sizeof(float));
  }
}

// Room for `more` rows in a set's bounds: one more row as a push makes it, more as an append does.
[[gnu::noinline]] void grow_bounds(SphereSoa& bounds, std::uint64_t more, Part part, const char* members) {
  regrow_store(bounds, 4, more == 1 ? sphere_soa_grown_stride(bounds.stride) : sphere_soa_append_stride(bounds, more),
               part, members);
}
inline void bounds_room(SphereSoa& bounds, std::uint64_t more, Part part, const char* members) {
  if (bounds.stride - bounds.count < more) [[unlikely]]
    grow_bounds(bounds, more, part, members);
}

// Room for `more` rows in a capsule or cuboid store, as pushes of one row at a time make it.
template <class Store>
[[gnu::noinline]] void grow_doubling(Store& store, std::uint64_t columns, std::uint64_t more, const char* members) {
  std::uint64_t rows = 0;
  if (__builtin_add_overflow(store.count, more, &rows)) lanewright::internal_fault("column store too large");
  regrow_store(store, columns, doubling_stride(store.stride, rows), Part::members, members);
}
template <class Store>
inline void doubling_room(Store& store, std::uint64_t columns, std::uint64_t more, const char* members) {
  if (store.stride - store.count < more) [[unlikely]]
    grow_doubling(store, columns, more, members);
}

// Room for `more` items in a list, as its own growth makes it (at least twice its items).
template <class Items>
[[gnu::noinline]] void grow_list(Items& items, std::size_t more, const char* members) {
  const std::size_t room = items.size() + std::max(items.size(), more);
  try {
    items.reserve(room);
  } catch (const std::bad_alloc&) {
    throw RoomRefused(Part::members, members, room, room * sizeof(typename Items::value_type));
  }
}
template <class Items>
inline void list_room(Items& items, std::size_t more, const char* members) {
  if (items.capacity() - items.size() < more) [[unlikely]]
    grow_list(items, more, members);
}

// Room in a list set for `more` members and their rows.
template <class Items>
inline void set_room(BoundedSet<Items>& set, std::uint64_t more, const char* members) {
  bounds_room(set.bounds, more, Part::bounds, members);
  list_room(set.items, more, members);
}

inline void capsule_set_room(CapsuleSet& set, std::uint64_t more, const char* members) {
  bounds_room(set.bounds, more, Part::bounds, members);
  doubling_room(set.items, kCapsuleColumns, more, members);
}

inline void cuboid_set_room(CuboidSet& set, std::uint64_t more) {
  bounds_room(set.bounds, more, Part::bounds, "cuboids");
  doubling_room(set.items, kCuboidColumns, more, "cuboids");
}

inline void pointcloud_set_room(PointcloudSet& set, std::uint64_t more) {
  bounds_room(set.bounds, more, Part::bounds, "point clouds");
  list_room(set.items, more, "point clouds");
}

// The moves below run in room made for them and must not throw.
static_assert(std::is_nothrow_move_constructible_v<ConvexPolygon> &&
              std::is_nothrow_move_constructible_v<ConvexPolytope> &&
              std::is_nothrow_move_constructible_v<Pointcloud>);

template <class Items>
void append_list(Items& a, Items& b) {
  a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
  b.clear();
}

template <class Items>
void merge_list_set(BoundedSet<Items>& a, BoundedSet<Items>& b) {
  append_list(a.items, b.items);
  append_bounds_rows(a, b);
}

void merge_pointcloud_set(PointcloudSet& a, PointcloudSet& b) {
  append_list(a.items, b.items);
  sphere_soa_append(a.bounds, b.bounds);
  a.slack = pointcloud_rows_slack(a.items, a.bounds);
}

void merge_capsule_set(CapsuleSet& a, CapsuleSet& b) {
  for (std::uint64_t i = 0; i < b.items.count; ++i) capsule_soa_push(a.items, capsule_soa_get<CapsuleKind>(b.items, i));
  b.items.count = 0;
  append_bounds_rows(a, b);
}

void merge_cuboid_set(CuboidSet& a, CuboidSet& b) {
  for (std::uint64_t i = 0; i < b.items.count; ++i) cuboid_soa_push(a.items, cuboid_soa_get(b.items, i));
  b.items.count = 0;
  append_bounds_rows(a, b);
}

// The members of every set, the bounding sphere and the mask, as they were before a change: what
// the rest derives from the rows is derived again from those left when the change is undone.
// A set's count lies at the index of its kind in AnyShape; the bare points' after them.
template <class R, class... Kinds>
constexpr std::size_t index_in(const std::variant<Kinds...>*) {
  std::size_t i = 0;
  ((std::is_same_v<R, Kinds> ? false : (++i, true)) && ...);
  return i;
}
template <class R>
constexpr std::size_t kSlot = index_in<R>(static_cast<const AnyShape*>(nullptr));
inline constexpr std::size_t kPointSlot = std::variant_size_v<AnyShape>;

struct Mark {
  std::uint64_t counts[kPointSlot + 1];
  Sphere bounding_sphere;
  ShapeKindMask mask;
};

Mark mark_of(const Collider& c) {
  Mark m{{}, c.bounding_sphere, c.mask};
  m.counts[kSlot<Sphere>] = c.spheres.count;
  m.counts[kSlot<Capsule>] = c.capsules.items.count;
  m.counts[kSlot<Cuboid>] = c.cuboids.items.count;
  m.counts[kSlot<Cylinder>] = c.cylinders.items.count;
  m.counts[kSlot<ConvexPolytope>] = c.polytopes.items.size();
  m.counts[kSlot<ConvexPolygon>] = c.polygons.items.size();
  m.counts[kSlot<Line>] = c.lines.size();
  m.counts[kSlot<Ray>] = c.rays.size();
  m.counts[kSlot<LineSegment>] = c.segments.items.size();
  m.counts[kSlot<Plane>] = c.planes.size();
  m.counts[kSlot<Pointcloud>] = c.pointclouds.items.size();
  m.counts[kPointSlot] = c.points.items.size();
  return m;
}

// A column store cut back to `count` rows, the rows past them zero again.
template <class Store>
void cut_store(Store& store, std::uint64_t columns, std::uint64_t count) {
  for (std::uint64_t c = 0; c < columns; ++c)
    std::fill(store.buffer.begin() + c * store.stride + count, store.buffer.begin() + c * store.stride + store.count,
              0.0f);
  store.count = count;
}

template <class Items>
void cut_list(Items& items, std::size_t count) {
  items.erase(items.begin() + std::ptrdiff_t(count), items.end());
}

// A set cut back to `count` members and their rows, its reach that of the rows left (the fold of
// the rows one by one, in any order, gives the same).
template <class Set>
void cut_set(Set& set, std::uint64_t columns, std::uint64_t count) {
  if constexpr (requires { set.items.count; }) cut_store(set.items, columns, count);
  else cut_list(set.items, count);
  cut_store(set.bounds, 4, count);
  set.reach = rows_reach(set.bounds);
}

// Takes every row and member past the mark out again and restores what was derived from them.
void roll_back(Collider& c, const Mark& m) noexcept {
  cut_set(c.capsules, kCapsuleColumns, m.counts[kSlot<Capsule>]);
  cut_set(c.cuboids, kCuboidColumns, m.counts[kSlot<Cuboid>]);
  cut_set(c.cylinders, kCapsuleColumns, m.counts[kSlot<Cylinder>]);
  cut_set(c.polygons, 0, m.counts[kSlot<ConvexPolygon>]);
  cut_set(c.polytopes, 0, m.counts[kSlot<ConvexPolytope>]);
  cut_set(c.points, 0, m.counts[kPointSlot]);
  cut_store(c.spheres, 4, m.counts[kSlot<Sphere>]);
  c.spheres_reach = rows_reach(c.spheres);
  cut_set(c.segments, 0, m.counts[kSlot<LineSegment>]);
  cut_list(c.pointclouds.items, m.counts[kSlot<Pointcloud>]);
  cut_store(c.pointclouds.bounds, 4, m.counts[kSlot<Pointcloud>]);
  c.pointclouds.slack = pointcloud_rows_slack(c.pointclouds.items, c.pointclouds.bounds);
  cut_list(c.planes, m.counts[kSlot<Plane>]);
  cut_list(c.lines, m.counts[kSlot<Line>]);
  cut_list(c.rays, m.counts[kSlot<Ray>]);
  c.bounding_sphere = m.bounding_sphere;
  c.mask = m.mask;
}

// The tree given the rows written since the mark, or the collider as it was at the mark and
// RoomRefused. `mark()` is asked only then.
template <class MarkOf>
void grow_tree(Collider& c, MarkOf&& mark) {
  try {
    member_tree_grow(c.tree, c);
  } catch (const std::bad_alloc&) {
    std::uint64_t rows = 0;
    for_each_bounds_row(c, [&](Vec3f, float) { ++rows; });
    roll_back(c, mark());
    throw RoomRefused(Part::tree, "rows", rows, 0);
  }
}

}  // namespace

void grow_bounding_sphere(Collider& collider, const Sphere& item) {
  grow_sphere(collider.bounding_sphere, collider_has_bounded_member(collider), item);
}

void collider_add_sphere(Collider& collider, const Sphere& sphere) {
  bounds_room(collider.spheres, 1, Part::members, "spheres");
  grow_bounding_sphere(collider, sphere);
  sphere_soa_push(collider.spheres, sphere);
  add_row_reach(collider.spheres_reach, sphere);
  collider.mask |= kMaskSpheres;
}

void collider_add_capsule(Collider& collider, const Capsule& capsule) {
  const Sphere item = member_bounding_sphere(capsule);
  capsule_set_room(collider.capsules, 1, "capsules");
  grow_bounding_sphere(collider, item);
  push_bounds_row(collider.capsules, item);
  capsule_soa_push(collider.capsules.items, capsule);
  collider.mask |= kMaskCapsules;
}

void collider_add_cuboid(Collider& collider, const Cuboid& cuboid) {
  const Sphere item = member_bounding_sphere(cuboid);
  cuboid_set_room(collider.cuboids, 1);
  grow_bounding_sphere(collider, item);
  push_bounds_row(collider.cuboids, item);
  cuboid_soa_push(collider.cuboids.items, cuboid);
  collider.mask |= kMaskCuboids;
}

void collider_add_cylinder(Collider& collider, const Cylinder& cylinder) {
  const Sphere item = member_bounding_sphere(cylinder);
  capsule_set_room(collider.cylinders, 1, "cylinders");
  grow_bounding_sphere(collider, item);
  push_bounds_row(collider.cylinders, item);
  capsule_soa_push(collider.cylinders.items, cylinder);
  collider.mask |= kMaskCylinders;
}

void collider_add_polygon(Collider& collider, ConvexPolygon polygon) {
  const Sphere item = member_bounding_sphere(polygon);
  set_room(collider.polygons, 1, "polygons");
  grow_bounding_sphere(collider, item);
  push_bounds_row(collider.polygons, item);
  collider.polygons.items.push_back(std::move(polygon));
  collider.mask |= kMaskPolygons;
}

void collider_add_polytope(Collider& collider, ConvexPolytope polytope) {
  const Sphere item = member_bounding_sphere(polytope);
  set_room(collider.polytopes, 1, "polytopes");
  grow_bounding_sphere(collider, item);
  push_bounds_row(collider.polytopes, item);
  collider.polytopes.items.push_back(std::move(polytope));
  collider.mask |= kMaskPolytopes;
}

void collider_add_segment(Collider& collider, const LineSegment& segment) {
  const Sphere item = member_bounding_sphere(segment);
  set_room(collider.segments, 1, "segments");
  grow_bounding_sphere(collider, item);
  push_bounds_row(collider.segments, item);
  collider.segments.items.push_back(segment);
  collider.mask |= kMaskSegments;
}

void collider_add_pointcloud(Collider& collider, Pointcloud cloud) {
  const Sphere item = member_bounding_sphere(cloud);
  pointcloud_set_room(collider.pointclouds, 1);
  grow_bounding_sphere(collider, item);
  sphere_soa_push(collider.pointclouds.bounds, item);
  add_row_slack(collider.pointclouds.slack, cloud, item);
  collider.pointclouds.items.push_back(std::move(cloud));
  collider.mask |= kMaskPointclouds;
}

namespace {

// A plane, line or ray: appended to its list, the radius made +infinity (centre kept).
template <class Item>
void add_unbounded(Collider& collider, std::vector<Item>& items, const Item& item, ShapeKindMask bit,
                   const char* members) {
  list_room(items, 1, members);
  collider.bounding_sphere.radius = kInfinity;
  items.push_back(item);
  collider.mask |= bit;
}

// The add of the shape's kind (collider_add_shape), the shape moved from where it lies.
void add_any(Collider& collider, AnyShape&& shape) {
  std::visit(
      [&](auto&& record) {
        using R = std::remove_cvref_t<decltype(record)>;
        if constexpr (std::is_same_v<R, Sphere>) collider_add_sphere(collider, record);
        else if constexpr (std::is_same_v<R, Capsule>) collider_add_capsule(collider, record);
        else if constexpr (std::is_same_v<R, Cuboid>) collider_add_cuboid(collider, record);
        else if constexpr (std::is_same_v<R, Cylinder>) collider_add_cylinder(collider, record);
        else if constexpr (std::is_same_v<R, ConvexPolytope>) collider_add_polytope(collider, std::move(record));
        else if constexpr (std::is_same_v<R, ConvexPolygon>) collider_add_polygon(collider, std::move(record));
        else if constexpr (std::is_same_v<R, Line>) add_unbounded(collider, collider.lines, record, kMaskLines, "lines");
        else if constexpr (std::is_same_v<R, Ray>) add_unbounded(collider, collider.rays, record, kMaskRays, "rays");
        else if constexpr (std::is_same_v<R, LineSegment>) collider_add_segment(collider, record);
        else if constexpr (std::is_same_v<R, Plane>) add_unbounded(collider, collider.planes, record, kMaskPlanes, "planes");
        else {
          static_assert(std::is_same_v<R, Pointcloud>);
          collider_add_pointcloud(collider, std::move(record));
        }
      },
      std::move(shape));
}

}  // namespace

void collider_add_shape(Collider& collider, AnyShape shape) { add_any(collider, std::move(shape)); }

void collider_merge(Collider& a, Collider&& b) {
  capsule_set_room(a.capsules, b.capsules.items.count, "capsules");
  cuboid_set_room(a.cuboids, b.cuboids.items.count);
  capsule_set_room(a.cylinders, b.cylinders.items.count, "cylinders");
  set_room(a.polygons, b.polygons.items.size(), "polygons");
  set_room(a.polytopes, b.polytopes.items.size(), "polytopes");
  set_room(a.points, b.points.items.size(), "points");
  bounds_room(a.spheres, b.spheres.count, Part::members, "spheres");
  set_room(a.segments, b.segments.items.size(), "segments");
  pointcloud_set_room(a.pointclouds, b.pointclouds.items.size());
  list_room(a.planes, b.planes.size(), "planes");
  list_room(a.lines, b.lines.size(), "lines");
  list_room(a.rays, b.rays.size(), "rays");
  const bool a_bounded = collider_has_bounded_member(a);
  const bool b_bounded = collider_has_bounded_member(b);
  merge_capsule_set(a.capsules, b.capsules);
  merge_cuboid_set(a.cuboids, b.cuboids);
  merge_capsule_set(a.cylinders, b.cylinders);
  merge_list_set(a.polygons, b.polygons);
  merge_list_set(a.polytopes, b.polytopes);
  merge_list_set(a.points, b.points);
  sphere_soa_append(a.spheres, b.spheres);
  add_rows_reach(a.spheres_reach, b.spheres_reach);
  merge_list_set(a.segments, b.segments);
  merge_pointcloud_set(a.pointclouds, b.pointclouds);
  append_list(a.planes, b.planes);
  append_list(a.lines, b.lines);
  append_list(a.rays, b.rays);
  a.mask |= b.mask;
  if (b.bounding_sphere.radius >= kInfinity)
    a.bounding_sphere.radius = kInfinity;
  else if (b_bounded)
    grow_sphere(a.bounding_sphere, a_bounded, b.bounding_sphere);
  b = Collider{};
}

// An add changes one set, the sphere and the mask: the mark of its undo is the collider's own
// less the one member, read only when it is needed.
void collider_add(Collider& collider, AnyShape shape) {
  const Sphere sphere = collider.bounding_sphere;
  const ShapeKindMask mask = collider.mask;
  const std::size_t slot = shape.index();
  add_any(collider, std::move(shape));
  grow_tree(collider, [&] {
    Mark m = mark_of(collider);
    --m.counts[slot];
    m.bounding_sphere = sphere;
    m.mask = mask;
    return m;
  });
}

void collider_include(Collider& a, Collider&& b) {
  const Mark mark = mark_of(a);
  collider_merge(a, std::move(b));
  grow_tree(a, [&] { return mark; });
}

}  // namespace vrell
