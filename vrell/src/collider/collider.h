// The walks over a collider's member sets and rows. The record and its member kinds are in
// collider/member_kinds.h; every walk over the sets goes over its lists.
#pragma once

#include <cstdint>
#include <vector>

#include "collider/member_kinds.h"
#include "collider/member_tree.h"
#include "member_sets/bounded_set.h"
#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "shapes/records.h"
#include "column_kernels/column_buffer.h"
#include "column_kernels/spheres/sphere_soa.h"
#include "varying/fault.h"

namespace vrell {

// Each bounded set's bounds rows (the member spheres themselves for kSphereRows) with its RowSet
// (collider/member_tree.h), in that order, to `visit(set, rows)`.
template <class Visit>
[[gnu::always_inline]] inline void for_each_bounds_table(const Collider& c, Visit&& visit) {
  for_each_kind<RowOrder>([&]<class K>(K) {
    if constexpr (kBounded<K>) visit(K::kRows, K::rows(c));
  });
}

template <class>
struct AxisKindOfT;
template <class Kind>
struct AxisKindOfT<AxisShape<Kind>> {
  using type = Kind;
};
template <class R>
using AxisKindOf = typename AxisKindOfT<R>::type;

// The members of kind K in a collider.
inline std::uint64_t store_count(const CapsuleSoa& s) { return s.count; }
inline std::uint64_t store_count(const CuboidSoa& s) { return s.count; }
inline std::uint64_t store_count(const SphereSoa& s) { return s.count; }
template <class T>
std::uint64_t store_count(const std::vector<T>& items) {
  return items.size();
}
template <class Items>
const Items& items_of(const BoundedSet<Items>& set) {
  return set.items;
}
inline const std::vector<Pointcloud>& items_of(const PointcloudSet& set) { return set.items; }
inline const SphereSoa& items_of(const SphereSoa& set) { return set; }
template <class T>
const std::vector<T>& items_of(const std::vector<T>& items) {
  return items;
}
template <class K>
std::uint64_t member_count(const Collider& c) {
  return store_count(items_of(K::set(c)));
}

// Member i of kind K as its record (a copy out of a column store, read checked, else the item itself).
template <class K>
decltype(auto) member_record(const Collider& c, std::uint64_t i) {
  const auto& items = items_of(K::set(c));
  using Items = std::remove_cvref_t<decltype(items)>;
  if constexpr (std::is_same_v<Items, CapsuleSoa>) return capsule_soa_get<AxisKindOf<typename K::Record>>(items, i);
  else if constexpr (std::is_same_v<Items, CuboidSoa>) return cuboid_soa_get(items, i);
  else if constexpr (std::is_same_v<Items, SphereSoa>) {
    const std::vector<float>& b = items.buffer;
    const std::uint64_t s = items.stride;
    if (i >= items.count) lanewright::internal_fault("index out of range");
    return Sphere{{b[column_element(b, s, 0, i)], b[column_element(b, s, 1, i)], b[column_element(b, s, 2, i)]},
                  b[column_element(b, s, 3, i)]};
  } else {
    return static_cast<const typename K::Record&>(items[i]);
  }
}

// The collider holds a member without a bound (a plane, a line or a ray).
inline bool collider_has_unbounded_member(const Collider& c) {
  return any_kind<MemberKinds>([&]<class K>(K) {
    if constexpr (kBounded<K>) return false;
    else return !K::set(c).empty();
  });
}

// Some member set with bounds (or the spheres) has a row.
inline bool collider_has_bounded_member(const Collider& c) {
  bool any = false;
  for_each_bounds_table(c, [&](int, const SphereSoa& t) { any = any || t.count != 0; });
  return any;
}

template <class K>
[[gnu::always_inline]] inline bool radii_nonnegative_in(const Collider& c) {
  if constexpr (kBounded<K>) return K::reach(c).radii_nonnegative;
  else return true;
}

// Whether no bounds row of any set has a radius below 0 (RowsReach, member_sets/rows_slack.h). The
// nine flags are and-ed together, not asked one by one: almost always all are set, and reading
// them all costs less than a branch for each.
inline bool collider_radii_nonnegative(const Collider& c) {
  return []<class... K>(const Collider& c, KindList<K...>) {
    return (true & ... & radii_nonnegative_in<K>(c));
  }(c, RowOrder{}) != 0;
}

// Every bounds row as (centre, radius), the tables of for_each_bounds_table in turn, each in row
// order.
template <class Visit>
void for_each_bounds_row(const Collider& c, Visit&& visit) {
  for_each_bounds_table(c, [&](int, const SphereSoa& t) {
    const std::vector<float>& b = t.buffer;
    for (std::uint64_t i = 0; i < t.count; ++i)
      visit(Vec3f{b[i], b[t.stride + i], b[2 * t.stride + i]}, b[3 * t.stride + i]);
  });
}

}  // namespace vrell
