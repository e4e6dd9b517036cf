// The collider record and its member kinds, listed once. Each kind is a row of the table below:
// the record of one member, the set that holds the members, the text that names them (a refused
// allocation's) and the field of the pickle state, its row set (the bounds rows of its members, or
// none) and the rule by which a member is regular (a tree may hold its row, collider/member_tree.h).
// The lists after it order the kinds: the member order gives the mask bits and the state's fields,
// the row order the bounds tables and the folds over the rows. The adds, the merge and its undo,
// the motions, the stretch, the rebuild, the member tree, the state codec and collides_other's
// walks go over these lists, and each asks something of every kind (a trait of the row, an
// overload for the kind's record or set, a place in a walk's own order): a kind left out of one of
// them does not build.
//
// Adding a member kind:
//   1. Its own geometry beside the others: the record (shapes/records.h, AnyShape), its bounds
//      (shapes/bounding.h), its maps and sweep, its pair tests, and its set (a list set of
//      member_sets/bounded_set.h serves any record; a column store wants its push and get).
//   2. Its set in the Collider record, a row in the table, and its place at the end of MemberKinds
//      (the mask bits are public: those there keep theirs) and in RowOrder (a bounded kind among
//      the bounded ones, with a new RowSet in collider/member_tree.h; kNoRows for one without a
//      bound).
//   3. Build, and follow the errors: the walks' own orders (every_kind_once), the motions' and the
//      sweep's overloads for its record (collider/transforms.cpp, stretch/collider_stretch.cpp), the
//      state codec's field (kelvanor/src/pickle_state/collider_state.h), its query as a member of
//      another collider (collider_vs_member, collider/query.h), and its rows against each query
//      shape (the collider/*_query.cpp walks).
//   4. The binding's accessor and reader (kelvanor/src/vrell_wrappers/collider.cpp), and its
//      samples in tests/native/vrell/member_kinds_test.cpp, which walks every kind of the list
//      through every writer and query against the pair tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "collider/member_tree.h"
#include "convex_polytope/record.h"
#include "geom/vec3f.h"
#include "plane/convex.h"
#include "pointcloud/pointcloud.h"
#include "member_sets/bounded_set.h"
#include "shapes/records.h"
#include "column_kernels/spheres/sphere_soa.h"

namespace vrell {

// One bit per member kind, its place in MemberKinds.
using ShapeKindMask = std::uint16_t;

// The collider record: twelve member sets, each bounded one with the reach of its rows, the
// bounding sphere of all bounded members, and the mask of the member kinds present.
struct Collider {
  CapsuleSet capsules;
  CuboidSet cuboids;
  CapsuleSet cylinders;
  std::vector<Plane> planes;
  PolygonSet polygons;
  PolytopeSet polytopes;
  PointListSet points;
  SphereSoa spheres;  // a sphere is its own bound
  RowsReach spheres_reach;  // the reach of the sphere rows, as each set keeps its own
  std::vector<Line> lines;
  std::vector<Ray> rays;
  SegmentSet segments;
  PointcloudSet pointclouds;
  // Encloses the bounds row of every bounded member; radius +infinity once the collider holds
  // a plane, a line or a ray, or a member whose row is not finite (a point cloud whose pose is not
  // rigid among them). Its value means nothing while the collider has no bounded member
  // (collider_has_bounded_member).
  Sphere bounding_sphere{{0, 0, 0}, 0.0f};
  ShapeKindMask mask = 0;
  // The boxes over the bounds rows that the queries walk instead of every row, while it covers
  // them (member_tree_covers); every writer of rows keeps it so.
  MemberTree tree;
};

// The row set of a kind whose members keep no bounds row (a plane, a line or a ray).
inline constexpr int kNoRows = -1;

// The rules by which a member is regular (member_tree.cpp): a radius and half extents not below 0,
// the axes of a box (a polytope's own box) orthonormal, a cylinder's rdv near the one its axis
// derives. kAnyRow: every member's tests stay inside its row.
bool regular_capsule(const Capsule& k);
bool regular_cylinder(const Cylinder& y);
bool regular_box(const Cuboid& b);
bool regular_polytope(const ConvexPolytope& p);
inline constexpr std::nullptr_t kAnyRow = nullptr;

// A text as a template argument.
template <std::size_t N>
struct KindText {
  char text[N];
  constexpr KindText(const char (&t)[N]) {
    for (std::size_t i = 0; i < N; ++i) text[i] = t[i];
  }
};

// A bounded set's rows and their reach (a sphere store is its own rows).
template <class Items>
auto& set_rows_of(BoundedSet<Items>& s) { return s.bounds; }
template <class Items>
const auto& set_rows_of(const BoundedSet<Items>& s) { return s.bounds; }
inline SphereSoa& set_rows_of(PointcloudSet& s) { return s.bounds; }
inline const SphereSoa& set_rows_of(const PointcloudSet& s) { return s.bounds; }
inline SphereSoa& set_rows_of(SphereSoa& s) { return s; }
inline const SphereSoa& set_rows_of(const SphereSoa& s) { return s; }
template <class Items>
auto& set_reach_of(BoundedSet<Items>& s) { return s.reach; }
template <class Items>
const auto& set_reach_of(const BoundedSet<Items>& s) { return s.reach; }
inline RowsReach& set_reach_of(PointcloudSet& s) { return s.slack.reach; }
inline const RowsReach& set_reach_of(const PointcloudSet& s) { return s.slack.reach; }

// A member kind: its record, its set in the record, its row set (kNoRows for none), the text that
// names its members (a refused allocation's) and its state field, its regularity rule, and, where
// the set does not keep it, the reach of its rows. `set(c)`, `rows(c)`, `reach(c)`: of a collider,
// const or not.
template <class R, auto Set, int Rows, KindText Members, KindText Field, auto Rule, auto Reach = nullptr>
struct MemberKind {
  using Record = R;
  static constexpr const char* kMembers = Members.text;
  static constexpr const char* kField = Field.text;
  static constexpr int kRows = Rows;
  static constexpr bool kAlwaysRegular = std::is_null_pointer_v<decltype(Rule)>;
  static bool regular(const R& r) { return Rule(r); }
  template <class C>
  static auto& set(C& c) {
    return c.*Set;
  }
  template <class C>
  static auto& rows(C& c) {
    return set_rows_of(c.*Set);
  }
  template <class C>
  static auto& reach(C& c) {
    if constexpr (std::is_null_pointer_v<decltype(Reach)>) return set_reach_of(c.*Set);
    else return c.*Reach;
  }
};

// The kinds, a row each.
using CapsuleMembers = MemberKind<Capsule, &Collider::capsules, kCapsuleRows, "capsules", "capsules", &regular_capsule>;
using CuboidMembers = MemberKind<Cuboid, &Collider::cuboids, kCuboidRows, "cuboids", "cuboids", &regular_box>;
using CylinderMembers =
    MemberKind<Cylinder, &Collider::cylinders, kCylinderRows, "cylinders", "cylinders", &regular_cylinder>;
using PlaneMembers = MemberKind<Plane, &Collider::planes, kNoRows, "planes", "planes", kAnyRow>;
using PolygonMembers = MemberKind<ConvexPolygon, &Collider::polygons, kPolygonRows, "polygons", "polygons", kAnyRow>;
using PolytopeMembers =
    MemberKind<ConvexPolytope, &Collider::polytopes, kPolytopeRows, "polytopes", "polytopes", &regular_polytope>;
// Bare points, which come only with another collider's members (no shape of their own).
using PointMembers = MemberKind<Vec3f, &Collider::points, kPointRows, "points", "points", kAnyRow>;
using SphereMembers =
    MemberKind<Sphere, &Collider::spheres, kSphereRows, "spheres", "spheres", kAnyRow, &Collider::spheres_reach>;
using LineMembers = MemberKind<Line, &Collider::lines, kNoRows, "lines", "lines", kAnyRow>;
using RayMembers = MemberKind<Ray, &Collider::rays, kNoRows, "rays", "rays", kAnyRow>;
using SegmentMembers = MemberKind<LineSegment, &Collider::segments, kSegmentRows, "segments", "segments", kAnyRow>;
using PointcloudMembers =
    MemberKind<Pointcloud, &Collider::pointclouds, kCloudRows, "point clouds", "pointclouds", kAnyRow>;

template <class... Kinds>
struct KindList {
  static constexpr int size = sizeof...(Kinds);
};

// The member order: the mask bits, the sets of a state, the accessors.
using MemberKinds = KindList<CapsuleMembers, CuboidMembers, CylinderMembers, PlaneMembers, PolygonMembers,
                             PolytopeMembers, PointMembers, SphereMembers, LineMembers, RayMembers, SegmentMembers,
                             PointcloudMembers>;

// The row order: the bounded kinds by their RowSet (the tree's refs, the bounds tables, the fold of
// the collider's sphere over the rows and the sets), then the unbounded ones.
using RowOrder = KindList<SphereMembers, CapsuleMembers, CuboidMembers, CylinderMembers, PolytopeMembers,
                          PolygonMembers, PointMembers, SegmentMembers, PointcloudMembers, PlaneMembers, LineMembers,
                          RayMembers>;

template <class K>
inline constexpr bool kBounded = K::kRows != kNoRows;

template <class... A, class... B>
constexpr KindList<A..., B...> operator+(KindList<A...>, KindList<B...>) {
  return {};
}

// The bounded kinds of RowOrder, in its order (the row sets).
template <class... K>
auto bounded_of(KindList<K...>) -> decltype((KindList<>{} + ... + std::conditional_t<kBounded<K>, KindList<K>, KindList<>>{}));
using BoundedKinds = decltype(bounded_of(RowOrder{}));

// The place of K in a list, or the list's size where K is not in it.
template <class K, class... Kinds>
constexpr int index_in(KindList<Kinds...>) {
  int i = 0;
  ((std::is_same_v<K, Kinds> ? false : (++i, true)) && ...);
  return i;
}

// Whether a list holds every kind of MemberKinds once (a query's or a writer's own order).
template <class... Kinds>
constexpr bool every_kind_once(KindList<Kinds...>) {
  if (sizeof...(Kinds) != MemberKinds::size) return false;
  return ((index_in<Kinds>(MemberKinds{}) < MemberKinds::size) && ...) &&
         []<class... M>(KindList<M...>) { return ((index_in<M>(KindList<Kinds...>{}) < MemberKinds::size) && ...); }(
             MemberKinds{});
}

// The kind whose record is R (one kind each).
template <class R, class... K>
auto kinds_of_record(KindList<K...>)
    -> decltype((KindList<>{} + ... +
                 std::conditional_t<std::is_same_v<R, typename K::Record>, KindList<K>, KindList<>>{}));
template <class K>
K only_kind(KindList<K>);
template <class R>
using KindOfRecord = decltype(only_kind(kinds_of_record<R>(MemberKinds{})));

template <class K>
inline constexpr ShapeKindMask kBit = ShapeKindMask(1u << index_in<K>(MemberKinds{}));

// f(K{}) for each kind K of the list, in its order.
template <class... K, class F>
[[gnu::always_inline]] inline void for_each_of(KindList<K...>, F& f) {
  (f(K{}), ...);
}
template <class List, class F>
[[gnu::always_inline]] inline void for_each_kind(F&& f) {
  for_each_of(List{}, f);
}

// f(K{}) for the kinds of the list in its order until one gives true; whether one did.
template <class... K, class F>
[[gnu::always_inline]] inline bool any_of(KindList<K...>, F& f) {
  return (f(K{}) || ...);
}
template <class List, class F>
[[gnu::always_inline]] inline bool any_kind(F&& f) {
  return any_of(List{}, f);
}

// f(K{}) for the kinds of `order` whose bit is set in `mask`, in that order, until one gives true;
// whether one did. `order` holds every kind once: a walk of its own order leaves none out.
template <class... K, class F>
[[gnu::always_inline]] inline bool visit_of(KindList<K...>, ShapeKindMask mask, F& f) {
  return (((mask & kBit<K>) != 0 && f(K{})) || ...);
}
template <class Order, class F>
[[gnu::always_inline]] inline bool visit_kinds(ShapeKindMask mask, F&& f) {
  static_assert(every_kind_once(Order{}));
  return visit_of(Order{}, mask, f);
}

// The bounded kinds lead the row order, each at the place of its RowSet.
inline constexpr int kRowKinds = []<class... K>(KindList<K...>) { return (int(kBounded<K>) + ...); }(RowOrder{});
static_assert(kRowKinds == kRowSets && every_kind_once(RowOrder{}));
static_assert([]<class... K>(KindList<K...>) {
  return ((!kBounded<K> || K::kRows == index_in<K>(RowOrder{})) && ...);
}(RowOrder{}));

// The mask bits as they have always been (a collider's mask is public).
inline constexpr ShapeKindMask kMaskCapsules = kBit<CapsuleMembers>;
inline constexpr ShapeKindMask kMaskCuboids = kBit<CuboidMembers>;
inline constexpr ShapeKindMask kMaskCylinders = kBit<CylinderMembers>;
inline constexpr ShapeKindMask kMaskPlanes = kBit<PlaneMembers>;
inline constexpr ShapeKindMask kMaskPolygons = kBit<PolygonMembers>;
inline constexpr ShapeKindMask kMaskPolytopes = kBit<PolytopeMembers>;
inline constexpr ShapeKindMask kMaskPoints = kBit<PointMembers>;
inline constexpr ShapeKindMask kMaskSpheres = kBit<SphereMembers>;
inline constexpr ShapeKindMask kMaskLines = kBit<LineMembers>;
inline constexpr ShapeKindMask kMaskRays = kBit<RayMembers>;
inline constexpr ShapeKindMask kMaskSegments = kBit<SegmentMembers>;
inline constexpr ShapeKindMask kMaskPointclouds = kBit<PointcloudMembers>;
static_assert(kMaskCapsules == 0x001 && kMaskPolygons == 0x010 && kMaskSpheres == 0x080 && kMaskPointclouds == 0x800);

// The kinds without a bounds row, a bit each.
inline constexpr ShapeKindMask kUnboundedKinds = []<class... K>(KindList<K...>) {
  return ShapeKindMask(((kBounded<K> ? 0 : kBit<K>) | ...));
}(MemberKinds{});

}  // namespace vrell
