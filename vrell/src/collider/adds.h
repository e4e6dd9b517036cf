// Adding one bounded shape to a collider, the growth of its bounding sphere, and the merge of a
// whole second collider. The caller holds the collider's exclusive borrow. Each step makes room in
// every store it writes before it writes any, so that it completes or, when an allocation is
// refused, leaves every row, member and derived value as it was (a store's room may have grown)
// and throws RoomRefused. The adds and the merge do not touch the member tree: the caller's whole
// change done, member_tree_grow (collider/member_tree.h) gives the tree the new rows, or makes it
// anew, in one step. The writers of a collider do both, and undo the first when the second fails,
// so that every derived state (rows, bounds, sphere, mask, tree) is true at their end:
// collider_add (one shape), collider_include (a collider) and MemberBatch (any number of shapes
// and colliders, the tree grown once).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <variant>

#include "collider/collider.h"
#include "convex_polytope/record.h"
#include "plane/convex.h"
#include "pointcloud/pointcloud.h"
#include "shapes/any_shape.h"
#include "shapes/derive.h"
#include "shapes/records.h"

namespace vrell {

// An allocation that a collider writer asked for and was refused, as the writer saw it: the room
// for `rows` rows of the members named (a set's members, their bounds rows, or the member tree)
// and its bytes (0 where the step that asked does not know them).
struct RoomRefused : std::bad_alloc {
  enum class Part { members, bounds, tree };
  RoomRefused(Part part, const char* members, std::uint64_t rows, std::uint64_t bytes)
      : part(part), members(members), rows(rows), bytes(bytes) {}
  const char* what() const noexcept override { return "collider allocation refused"; }
  Part part;
  const char* members;  // plural: "capsules", "point clouds"; "rows" for the tree
  std::uint64_t rows;
  std::uint64_t bytes;
};

// "an allocation of 2.1 MB for 65536 capsules was refused", "... for the bounds of 65536
// capsules ...", "an allocation for the member tree over 70000 rows was refused".
std::string room_refused_text(const RoomRefused& refused);

// The smallest sphere around `bound` and `item` (`has_bound` false: there is no sphere yet and
// the item becomes it), with the non-finite rules of grow_bounding_sphere. Inline: a fold of a
// collider's rows asks it once a row.
[[gnu::always_inline]] inline void grow_sphere(Sphere& bound, bool has_bound, const Sphere& item) {
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  const auto is_finite = [](const Sphere& s) {
    return std::isfinite(s.center.x) && std::isfinite(s.center.y) && std::isfinite(s.center.z) &&
           std::isfinite(s.radius);
  };
  if (bound.radius == kInfinity) return;
  if (!is_finite(item)) {
    bound.radius = kInfinity;
    return;
  }
  if (!has_bound) {
    bound = item;
    return;
  }
  const float r = item.radius, big_r = bound.radius;
  const Vec3f v = sub(item.center, bound.center);
  const float d = length(v);
  const float s = r + d;
  if (!(s > big_r)) return;  // the sphere already reaches over the item
  Sphere grown;
  if (r >= d + big_r) {
    grown = item;  // the item sphere encloses the old sphere
  } else {
    const float next_r = (s + big_r) * 0.5f;
    grown = {bound.center, next_r};
    if (d > kDegenerate) {
      const float k = (next_r - big_r) / d;
      grown.center = {bound.center.x + v.x * k, bound.center.y + v.y * k, bound.center.z + v.z * k};
    }
  }
  if (is_finite(grown))
    bound = grown;
  else
    bound.radius = kInfinity;
}

// Grows the collider's bounding sphere to the smallest sphere around it and the item sphere.
// A collider without bounded members takes the item sphere as it is. An item sphere with a
// NaN or infinite value, or a growth that overflows, makes the radius +infinity (centre kept),
// so that the sphere still encloses every member; an infinite radius never changes again.
// Call it before the item's bound is pushed.
void grow_bounding_sphere(Collider& collider, const Sphere& item);

// Each add: member sphere (member_bounding_sphere), room for its bound and its item, grow, push it
// as the bound (the sphere itself for spheres), push the item, set the kind's mask bit.
void collider_add_sphere(Collider& collider, const Sphere& sphere);
void collider_add_capsule(Collider& collider, const Capsule& capsule);
void collider_add_cuboid(Collider& collider, const Cuboid& cuboid);
void collider_add_cylinder(Collider& collider, const Cylinder& cylinder);
void collider_add_polygon(Collider& collider, ConvexPolygon polygon);
void collider_add_polytope(Collider& collider, ConvexPolytope polytope);
void collider_add_segment(Collider& collider, const LineSegment& segment);
// The cloud's member sphere: its placed box's item sphere while its pose is rigid (the zero
// sphere without points), else radius +infinity, which the collider's radius then takes.
void collider_add_pointcloud(Collider& collider, Pointcloud cloud);

// One shape of any kind: the add of its kind; a plane, line or ray is appended to its list,
// makes the radius +infinity (centre kept) and sets its bit.
void collider_add_shape(Collider& collider, AnyShape shape);

// Moves every member of b behind a's members of the same set (bounds rows kept with their
// items), ORs the masks and grows a's sphere by b's. A b without bounded members leaves a's
// sphere as it is; an infinite radius of b makes a's radius infinite. Room is made in every set
// of a first; a refusal leaves b as it was.
void collider_merge(Collider& a, Collider&& b);

// The writers of a collider in place: the add or the merge above, then the member tree grown by
// the new rows. A refused allocation of the tree takes the new members and rows out again, and
// restores what was derived from them, and throws RoomRefused (Part::tree): the collider is then
// as it was while member_tree_grow, failing, leaves the tree as it was. b is taken whatever the
// outcome, unless the merge itself is refused.
void collider_add(Collider& collider, AnyShape shape);
void collider_include(Collider& a, Collider&& b);

// The members of every set, the bounding sphere and the mask of a collider at one moment: what a
// writer cuts the collider back to when it is refused. A set's count lies at its kind's place in
// MemberKinds (collider/member_kinds.h).
struct ColliderMark {
  std::uint64_t counts[MemberKinds::size];
  Sphere bounding_sphere;
  ShapeKindMask mask;
};

// Members added to a collider as one change, read one by one (the items of a list, a collider's
// accessors): each add or include writes the rows as collider_add_shape, collider_add_sphere or
// collider_merge does, and done() grows the member tree by all of them at once. A batch that ends
// without done(), on an exception or a failed reading, takes every member it added out again, and
// a refusal inside done() does too before it throws RoomRefused (Part::tree): the collider is then
// as it was when the batch began.
class MemberBatch {
 public:
  explicit MemberBatch(Collider& collider);
  MemberBatch(const MemberBatch&) = delete;
  MemberBatch& operator=(const MemberBatch&) = delete;
  ~MemberBatch();

  void add(AnyShape&& shape);  // the shape moved from where it lies
  void add(const Sphere& sphere) { collider_add_sphere(collider_, sphere); }
  void include(Collider&& b) { collider_merge(collider_, std::move(b)); }
  void done();

 private:
  Collider& collider_;
  ColliderMark mark_;
  bool done_ = false;
};

}  // namespace vrell
