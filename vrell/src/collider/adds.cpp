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
#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "member_sets/doubling.h"
#include "member_sets/rows_slack.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"
#include "column_kernels/spheres/sphere_soa.h"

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

// Room in kind K's set for `more` members and their rows, as its adds make it (a column store as
// pushes of one row at a time, a list as its own growth), the refusal naming K's members.
template <class K, class Items>
inline void set_room(BoundedSet<Items>& set, std::uint64_t more) {
  bounds_room(set.bounds, more, Part::bounds, K::kMembers);
  if constexpr (std::is_same_v<Items, CapsuleSoa>) doubling_room(set.items, kCapsuleColumns, more, K::kMembers);
  else if constexpr (std::is_same_v<Items, CuboidSoa>) doubling_room(set.items, kCuboidColumns, more, K::kMembers);
  else list_room(set.items, more, K::kMembers);
}
template <class K>
inline void set_room(PointcloudSet& set, std::uint64_t more) {
  bounds_room(set.bounds, more, Part::bounds, K::kMembers);
  list_room(set.items, more, K::kMembers);
}
template <class K>
inline void set_room(SphereSoa& set, std::uint64_t more) {
  bounds_room(set, more, Part::members, K::kMembers);
}
template <class K, class Item>
inline void set_room(std::vector<Item>& items, std::uint64_t more) {
  list_room(items, more, K::kMembers);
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

// b's members and rows moved behind a's, in room made for them, the rows' reach (or slack) folded in.
template <class Items>
void merge_set(BoundedSet<Items>& a, BoundedSet<Items>& b) {
  if constexpr (std::is_same_v<Items, CapsuleSoa>) {
    for (std::uint64_t i = 0; i < b.items.count; ++i)
      capsule_soa_push(a.items, capsule_soa_get<CapsuleKind>(b.items, i));
    b.items.count = 0;
  } else if constexpr (std::is_same_v<Items, CuboidSoa>) {
    for (std::uint64_t i = 0; i < b.items.count; ++i) cuboid_soa_push(a.items, cuboid_soa_get(b.items, i));
    b.items.count = 0;
  } else {
    append_list(a.items, b.items);
  }
  append_bounds_rows(a, b);
}
void merge_set(PointcloudSet& a, PointcloudSet& b) {
  append_list(a.items, b.items);
  sphere_soa_append(a.bounds, b.bounds);
  a.slack = pointcloud_rows_slack(a.items, a.bounds);
}
template <class Item>
void merge_set(std::vector<Item>& a, std::vector<Item>& b) {
  append_list(a, b);
}
template <class K>
void merge_kind(Collider& a, Collider& b) {
  if constexpr (std::is_same_v<K, SphereMembers>) {
    sphere_soa_append(a.spheres, b.spheres);
    add_rows_reach(a.spheres_reach, b.spheres_reach);
  } else {
    merge_set(K::set(a), K::set(b));
  }
}

// A mark's count of each kind lies at the kind's place in MemberKinds: what the rest derives from
// the rows is derived again from those left when a change is undone.
ColliderMark mark_of(const Collider& c) {
  ColliderMark m{{}, c.bounding_sphere, c.mask};
  for_each_kind<MemberKinds>([&]<class K>(K) { m.counts[index_in<K>(MemberKinds{})] = member_count<K>(c); });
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

// A set cut back to `count` members and their rows, its reach (or slack) that of the rows left
// (the fold of the rows one by one, in any order, gives the same).
template <class Items>
void cut_set(BoundedSet<Items>& set, std::uint64_t count) {
  if constexpr (std::is_same_v<Items, CapsuleSoa>) cut_store(set.items, kCapsuleColumns, count);
  else if constexpr (std::is_same_v<Items, CuboidSoa>) cut_store(set.items, kCuboidColumns, count);
  else cut_list(set.items, count);
  cut_store(set.bounds, 4, count);
  set.reach = rows_reach(set.bounds);
}
void cut_set(PointcloudSet& set, std::uint64_t count) {
  cut_list(set.items, count);
  cut_store(set.bounds, 4, count);
  set.slack = pointcloud_rows_slack(set.items, set.bounds);
}
template <class Item>
void cut_set(std::vector<Item>& items, std::uint64_t count) {
  cut_list(items, count);
}

// Takes every row and member past the mark out again and restores what was derived from them.
void roll_back(Collider& c, const ColliderMark& m) noexcept {
  for_each_kind<MemberKinds>([&]<class K>(K) {
    const std::uint64_t count = m.counts[index_in<K>(MemberKinds{})];
    if constexpr (std::is_same_v<K, SphereMembers>) {
      cut_store(c.spheres, 4, count);
      c.spheres_reach = rows_reach(c.spheres);
    } else {
      cut_set(K::set(c), count);
    }
  });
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

namespace {

// The add of one member of kind K: its member sphere, room for its bound and its item, the
// collider's sphere grown, its bound and item pushed, K's bit set. A member without a bound is
// appended to its list and makes the radius +infinity (centre kept).
template <class K, class R>
[[gnu::always_inline]] inline void add_member(Collider& collider, R&& record) {
  auto& set = K::set(collider);
  if constexpr (!kBounded<K>) {
    set_room<K>(set, 1);
    collider.bounding_sphere.radius = kInfinity;
    set.push_back(record);
  } else if constexpr (std::is_same_v<K, SphereMembers>) {
    set_room<K>(set, 1);
    grow_bounding_sphere(collider, record);
    sphere_soa_push(set, record);
    add_row_reach(K::reach(collider), record);
  } else {
    const Sphere item = member_bounding_sphere(record);
    set_room<K>(set, 1);
    grow_bounding_sphere(collider, item);
    using Items = std::remove_cvref_t<decltype(set.items)>;
    if constexpr (std::is_same_v<K, PointcloudMembers>) {
      sphere_soa_push(set.bounds, item);
      add_row_slack(set.slack, record, item);
    } else {
      push_bounds_row(set, item);
    }
    if constexpr (std::is_same_v<Items, CapsuleSoa>) capsule_soa_push(set.items, record);
    else if constexpr (std::is_same_v<Items, CuboidSoa>) cuboid_soa_push(set.items, record);
    else set.items.push_back(std::forward<R>(record));
  }
  collider.mask |= kBit<K>;
}

}  // namespace

void collider_add_sphere(Collider& collider, const Sphere& sphere) { add_member<SphereMembers>(collider, sphere); }
void collider_add_capsule(Collider& collider, const Capsule& capsule) { add_member<CapsuleMembers>(collider, capsule); }
void collider_add_cuboid(Collider& collider, const Cuboid& cuboid) { add_member<CuboidMembers>(collider, cuboid); }
void collider_add_cylinder(Collider& collider, const Cylinder& cylinder) {
  add_member<CylinderMembers>(collider, cylinder);
}
void collider_add_polygon(Collider& collider, ConvexPolygon polygon) {
  add_member<PolygonMembers>(collider, std::move(polygon));
}
void collider_add_polytope(Collider& collider, ConvexPolytope polytope) {
  add_member<PolytopeMembers>(collider, std::move(polytope));
}
void collider_add_segment(Collider& collider, const LineSegment& segment) {
  add_member<SegmentMembers>(collider, segment);
}
void collider_add_pointcloud(Collider& collider, Pointcloud cloud) {
  add_member<PointcloudMembers>(collider, std::move(cloud));
}

namespace {

// The add of the shape's kind (collider_add_shape), the shape moved from where it lies.
void add_any(Collider& collider, AnyShape&& shape) {
  std::visit(
      [&](auto&& record) {
        using R = std::remove_cvref_t<decltype(record)>;
        using K = KindOfRecord<R>;
        if constexpr (std::is_same_v<K, SphereMembers> || std::is_same_v<K, CapsuleMembers> ||
                      std::is_same_v<K, CuboidMembers> || std::is_same_v<K, CylinderMembers> ||
                      std::is_same_v<K, SegmentMembers> || !kBounded<K>)
          add_member<K>(collider, std::as_const(record));
        else
          add_member<K>(collider, std::move(record));
      },
      std::move(shape));
}

}  // namespace

void collider_add_shape(Collider& collider, AnyShape shape) { add_any(collider, std::move(shape)); }

void collider_merge(Collider& a, Collider&& b) {
  for_each_kind<MemberKinds>([&]<class K>(K) { set_room<K>(K::set(a), member_count<K>(b)); });
  const bool a_bounded = collider_has_bounded_member(a);
  const bool b_bounded = collider_has_bounded_member(b);
  for_each_kind<MemberKinds>([&]<class K>(K) { merge_kind<K>(a, b); });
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
  const std::size_t slot = std::visit(
      []<class R>(const R&) { return std::size_t(index_in<KindOfRecord<R>>(MemberKinds{})); }, shape);
  add_any(collider, std::move(shape));
  grow_tree(collider, [&] {
    ColliderMark m = mark_of(collider);
    --m.counts[slot];
    m.bounding_sphere = sphere;
    m.mask = mask;
    return m;
  });
}

void collider_include(Collider& a, Collider&& b) {
  const ColliderMark mark = mark_of(a);
  collider_merge(a, std::move(b));
  grow_tree(a, [&] { return mark; });
}

MemberBatch::MemberBatch(Collider& collider) : collider_(collider), mark_(mark_of(collider)) {}

MemberBatch::~MemberBatch() {
  if (!done_) roll_back(collider_, mark_);
}

void MemberBatch::add(AnyShape&& shape) { add_any(collider_, std::move(shape)); }

void MemberBatch::done() {
  done_ = true;  // a refusal of the tree's growth takes the batch out itself
  grow_tree(collider_, [&] { return mark_; });
}

}  // namespace vrell
