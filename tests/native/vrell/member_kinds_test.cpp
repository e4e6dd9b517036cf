// Every member kind of the collider's list (collider/member_kinds.h) through every writer (add, the
// batch, include, the state read back, the motions) and every query, against the members' own
// records and pair tests. The kinds are walked from the list: a kind added to it without samples
// here does not build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "collider/adds.h"
#include "collider/member_kinds.h"
#include "collider/query.h"
#include "collider/rebuild.h"
#include "stretch/collider_stretch.h"
#include "collider/transforms.h"
#include "pairs/collides.h"
#include "convex_polytope/transform.h"
#include "differential.h"
#include "dispatch_state.h"
#include "geom/affine_inverse.h"
#include "pickle_state/collider_state.h"
#include "plane/convex.h"
#include "plane/polygon_transform.h"
#include "pointcloud/motion.h"
#include "pointcloud/pointcloud.h"
#include "member_sets/member_sets.h"
#include "shapes/bounding.h"
#include "shapes/derive.h"
#include "shapes/transform.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using kelvanor_test::LevelTest;

// Two members of each kind, the second 12 away along x. Every value is a small multiple of 1/8, so
// that a translation by an offset of such values and back gives every value again, bit for bit.
Vec3f at(int i, Vec3f p) { return {p.x + 12.0f * float(i), p.y, p.z}; }

Capsule sample(CapsuleMembers, int i) { return derive_capsule_fields<CapsuleKind>(at(i, {0, 0, 0}), at(i, {2, 0, 0}), 0.5f); }
Cuboid sample(CuboidMembers, int i) {
  Cuboid b{at(i, {0, 3, 0}), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.5f, 0.5f, 0.5f}, false};
  b.axis_aligned = derive_axis_aligned(b.axes);
  return b;
}
Cylinder sample(CylinderMembers, int i) {
  return derive_capsule_fields<CylinderKind>(at(i, {0, -3, 0}), at(i, {0, -3, 2}), 0.75f);
}
Plane sample(PlaneMembers, int i) { return {{0, 0, 1}, -8.0f - float(i)}; }
ConvexPolygon sample(PolygonMembers, int i) {
  return convex_polygon_new(at(i, {3, 3, 0}), {0, 0, 1}, {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
}
ConvexPolytope sample(PolytopeMembers, int i) {
  Cuboid b{at(i, {3, -3, 0}), {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.5f, 0.75f, 1.0f}, false};
  b.axis_aligned = derive_axis_aligned(b.axes);
  return vrell_test::box_polytope(b);
}
Vec3f sample(PointMembers, int i) { return at(i, {-3, 0, 0}); }
Sphere sample(SphereMembers, int i) { return {at(i, {-3, 3, 0}), 0.75f}; }
Line sample(LineMembers, int i) { return {{0, 0, 6.0f + float(i)}, {1, 0, 0}}; }
Ray sample(RayMembers, int i) { return {{0, 0, -6.0f - float(i)}, {0, 1, 0}}; }
LineSegment sample(SegmentMembers, int i) { return {at(i, {-3, -3, 0}), at(i, {-3, -3, 2})}; }
Pointcloud sample(PointcloudMembers, int i) {
  const std::vector<Vec3f> points{at(i, {6, 0, 0}), at(i, {6, 1, 0}), at(i, {6, 0, 1})};
  auto made = pointcloud_new(points, 0.0f, 4.0f, 0.25f);
  return std::get<Pointcloud>(std::move(made));
}

// The shape moved by t, as its kind's own map moves it.
template <class R>
R moved_by(R r, Vec3f t) {
  if constexpr (std::is_same_v<R, ConvexPolygon>) translate_polygon(r, t);
  else if constexpr (std::is_same_v<R, ConvexPolytope>) translate_polytope(r, t);
  else if constexpr (std::is_same_v<R, Pointcloud>) return pointcloud_translated(r, t);
  else r = translated(r, t);
  return r;
}

// A collider of bare points: they come only with a state (or another collider).
Collider points_of(std::vector<Vec3f> points) {
  Collider c;
  c.points = point_list_set_from_records(std::move(points));
  collider_rebuild_bounds(c);
  return c;
}

// Samples `first` .. `last` of every kind, one kind after another in the member order.
Collider by_adds(int first, int last) {
  Collider c;
  for_each_kind<MemberKinds>([&]<class K>(K k) {
    for (int i = first; i <= last; ++i) {
      if constexpr (std::is_same_v<K, PointMembers>) collider_include(c, points_of({sample(k, i)}));
      else collider_add(c, AnyShape(sample(k, i)));
    }
  });
  return c;
}

std::vector<std::uint8_t> state_of(const Collider& c) { return kelvanor::pickle::encode_collider_state(c); }

Collider from_state(const std::vector<std::uint8_t>& state) {
  Collider c;
  lanewright::PollMeter never;
  EXPECT_FALSE(kelvanor::pickle::decode_collider_state(state, c, never));
  return c;
}

// Every derived part follows the members: each set's rows are its members' rows, the mask holds
// the bit of every set with a member and no other, the sphere holds every row, the tree covers the
// rows where it is built.
void expect_derived_true(const Collider& c, const std::string& what) {
  SCOPED_TRACE(what);
  ShapeKindMask mask = 0;
  for_each_kind<MemberKinds>([&]<class K>(K) {
    const std::uint64_t n = member_count<K>(c);
    if (n != 0) mask |= kBit<K>;
    if constexpr (kBounded<K>) {
      ASSERT_EQ(K::rows(c).count, n) << K::kMembers;
      for (std::uint64_t i = 0; i < n; ++i) {
        const Sphere want = member_bounding_sphere(member_record<K>(c, i));
        const auto& b = K::rows(c).buffer;
        const std::uint64_t s = K::rows(c).stride;
        EXPECT_TRUE(vrell_test::same_bits(Vec3f{b[i], b[s + i], b[2 * s + i]}, want.center)) << K::kMembers << " " << i;
        EXPECT_TRUE(vrell_test::same_bits(b[3 * s + i], want.radius)) << K::kMembers << " " << i;
      }
      EXPECT_TRUE(K::reach(c).radii_nonnegative) << K::kMembers;
    }
  });
  EXPECT_EQ(c.mask, mask);
  EXPECT_EQ(collider_mask_of_sets(c), mask);
  if (collider_has_unbounded_member(c)) {
    EXPECT_EQ(c.bounding_sphere.radius, INFINITY);
  } else {
    for_each_bounds_row(c, [&](Vec3f centre, float r) {
      EXPECT_LE(length(sub(centre, c.bounding_sphere.center)) + r, c.bounding_sphere.radius * (1.0f + 0x1p-20f));
    });
  }
  EXPECT_TRUE(!c.tree.built || member_tree_covers(c.tree, c));
}

constexpr ShapeKindMask kEveryBit = (1u << MemberKinds::size) - 1;

TEST(MemberKinds, EveryWriterKeepsEveryKindAndItsDerivedParts) {
  const Collider added = by_adds(0, 1);
  ASSERT_EQ(added.mask, kEveryBit);
  for_each_kind<MemberKinds>([&]<class K>(K) { EXPECT_EQ(member_count<K>(added), 2u) << K::kMembers; });
  const std::vector<std::uint8_t> want = state_of(added);

  Collider batched;
  {
    MemberBatch batch(batched);
    for_each_kind<MemberKinds>([&]<class K>(K k) {
      for (int i = 0; i <= 1; ++i) {
        if constexpr (std::is_same_v<K, PointMembers>) batch.include(points_of({sample(k, i)}));
        else batch.add(AnyShape(sample(k, i)));
      }
    });
    batch.done();
  }
  Collider included = by_adds(0, 0);
  collider_include(included, by_adds(1, 1));
  Collider merged = by_adds(0, 0);
  collider_merge(merged, by_adds(1, 1));
  merged.tree = member_tree_of(merged);

  const struct {
    const char* what;
    Collider c;
  } cases[] = {
      {"one add at a time", by_adds(0, 1)},
      {"a batch", std::move(batched)},
      {"a collider included", std::move(included)},
      {"a collider merged", std::move(merged)},
      {"the state read back", from_state(want)},
  };
  for (const auto& [what, c] : cases) {
    EXPECT_TRUE(state_of(c) == want) << what;
    expect_derived_true(c, what);
  }
}

// A motion moves every member of every kind as the kind's own map moves its record, and derives
// the rest from them; a collider of many rows keeps a tree that covers them.
TEST(MemberKinds, EveryMotionMovesEveryKind) {
  const Vec3f t{0.5f, -1.25f, 2.0f};
  Collider want;
  for_each_kind<MemberKinds>([&]<class K>(K k) {
    for (int i = 0; i <= 1; ++i) {
      if constexpr (std::is_same_v<K, PointMembers>) collider_include(want, points_of({add(sample(k, i), t)}));
      else collider_add(want, AnyShape(moved_by(sample(k, i), t)));
    }
  });
  const Collider added = by_adds(0, 1);
  const Collider translated = collider_translated(added, t);
  EXPECT_TRUE(state_of(translated) == state_of(want));
  expect_derived_true(translated, "translated");
  Collider many;
  for (int row = 0; row < 70; ++row) collider_include(many, collider_translated(added, {0, 40.0f * float(row), 0}));
  ASSERT_TRUE(many.tree.built);
  const Mat3f turn{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  const struct {
    const char* what;
    Collider c;
  } cases[] = {
      {"translated", collider_translated(many, t)},
      {"turned by a matrix", collider_rotated(many, turn)},
      {"turned by a quaternion", collider_rotated(many, Quatf{0.6f, 0, 0, 0.8f})},
      {"transformed", collider_transformed(many, Affine3f{turn, t})},
      {"scaled", std::get<Collider>(collider_scaled(many, 1.5f))},
  };
  for (const auto& [what, c] : cases) {
    for_each_kind<MemberKinds>([&]<class K>(K) { EXPECT_EQ(member_count<K>(c), 140u) << what << " " << K::kMembers; });
    EXPECT_EQ(c.mask, kEveryBit) << what;
    expect_derived_true(c, what);
    EXPECT_TRUE(c.tree.built) << what;
  }
}

TEST(MemberKinds, EveryKindIsSweptAndScaled) {
  // The point cloud is the one kind that refuses a sweep.
  lanewright::PollMeter never;
  EXPECT_FALSE(collider_stretch(by_adds(0, 1), {1, 0, 0}, never));
  Collider c = by_adds(0, 1);
  c.pointclouds = {};
  c.mask = collider_mask_of_sets(c);
  c.tree = member_tree_of(c);
  const std::optional<Collider> swept = collider_stretch(c, {1, 0, 0}, never);
  ASSERT_TRUE(swept);
  expect_derived_true(*swept, "swept");
  // A member of every kind is in the sweep where it was, the far end of the sweep one further.
  for_each_kind<MemberKinds>([&]<class K>(K) {
    for (std::uint64_t i = 0; i < member_count<K>(c); ++i) {
      if constexpr (kBounded<K>) {
        const Sphere row = member_bounding_sphere(member_record<K>(c, i));
        EXPECT_TRUE(collider_vs_sphere({row.center, row.radius + 1e-3f}, *swept)) << K::kMembers << " " << i;
        EXPECT_TRUE(collider_vs_sphere({add(row.center, {1, 0, 0}), row.radius + 1e-3f}, *swept))
            << K::kMembers << " " << i;
      }
    }
  });
  const Collider scaled = std::get<Collider>(collider_scaled(by_adds(0, 1), 1.0f));
  expect_derived_true(scaled, "scaled by 1");
  for_each_kind<MemberKinds>([&]<class K>(K) { EXPECT_EQ(member_count<K>(scaled), 2u) << K::kMembers; });
}

// ---- the queries -------------------------------------------------------------------------

// The pair test of two shapes, from the table of pair tests.
bool pair_touches(const AnyShape& a, const AnyShape& b) { return collides(view_of(a), view_of(b)); }

// A bare point touches the closed solids only, as the sphere (p, 0).
bool point_touches(const AnyShape& s, Vec3f p) {
  if (std::holds_alternative<Plane>(s) || std::holds_alternative<Line>(s) || std::holds_alternative<Ray>(s) ||
      std::holds_alternative<LineSegment>(s) || std::holds_alternative<ConvexPolygon>(s))
    return false;
  return pair_touches(s, Sphere{p, 0.0f});
}

// What a collider's query answers from its members' own pair tests: some member touches.
template <class Touches>
bool some_member(const Collider& c, Touches&& touches) {
  bool any = false;
  for_each_kind<MemberKinds>([&]<class K>(K) {
    for (std::uint64_t i = 0; i < member_count<K>(c); ++i) {
      if constexpr (std::is_same_v<K, PointMembers>) any = any || touches(member_record<K>(c, i));
      else any = any || touches(AnyShape(member_record<K>(c, i)));
    }
  });
  return any;
}

bool query(const AnyShape& q, const Collider& c) {
  return std::visit(
      [&]<class R>(const R& r) {
        if constexpr (std::is_same_v<R, Pointcloud>) return collider_vs_pointcloud(r, c);
        else return collider_vs_member(r, c);
      },
      q);
}

class MemberKindQueries : public LevelTest {};

// Each query kind (each member of the list as a query of another collider, a point and a cloud
// among them), at places that meet each member of every kind and at places between them, against
// a collider of every kind, of every kind but one, and of one kind: the answer is that of the pair
// tests, member by member. With and without the member tree, which a collider of few rows has not.
TEST_P(MemberKindQueries, EveryQueryOfEveryKindAnswersAsThePairTests) {
  KELVANOR_REQUIRE_LEVEL(GetParam());
  lanewright_test::DispatchState state;
  state.set(GetParam(), 0);
  std::vector<std::pair<std::string, Collider>> colliders;
  colliders.push_back({"every kind", by_adds(0, 1)});
  for_each_kind<MemberKinds>([&]<class K>(K k) {
    Collider one;
    if constexpr (std::is_same_v<K, PointMembers>) one = points_of({sample(k, 0), sample(k, 1)});
    else
      for (int i = 0; i <= 1; ++i) collider_add(one, AnyShape(sample(k, i)));
    colliders.push_back({std::string("only ") + K::kMembers, std::move(one)});
  });
  {
    // A scene large enough for its own tree: the samples again and again along y.
    Collider many;
    for (int row = 0; row < 70; ++row)
      collider_include(many, collider_translated(by_adds(0, 1), {0, 40.0f * float(row), 0}));
    ASSERT_TRUE(member_tree_walks(many.tree, many));
    colliders.push_back({"a tree of every kind", std::move(many)});
  }
  const Vec3f offsets[] = {{0, 0, 0}, {0.25f, 0.5f, 0.25f}, {1.5f, 1.5f, 0}, {-1.5f, 0, 1}, {4.5f, 0, 0}, {0, 0, 4}};
  int hits = 0, total = 0;
  for (const auto& [what, c] : colliders) {
    for_each_kind<MemberKinds>([&]<class K>(K k) {
      for (const Vec3f& offset : offsets) {
        for (int i = 0; i <= 1; ++i) {
          const auto shape = sample(k, i);
          if constexpr (std::is_same_v<K, PointMembers>) {
            const Vec3f p = add(shape, offset);
            const bool want = some_member(c, [&](const auto& m) {
              if constexpr (std::is_same_v<std::remove_cvref_t<decltype(m)>, Vec3f>) return m == p;
              else return point_touches(m, p);
            });
            ASSERT_EQ(collider_vs_point(p, c), want) << what << ": a point at " << p.x << " " << p.y << " " << p.z;
            hits += want;
          } else {
            const AnyShape q(moved_by(shape, offset));
            const bool want = some_member(c, [&](const auto& m) {
              if constexpr (std::is_same_v<std::remove_cvref_t<decltype(m)>, Vec3f>) return point_touches(q, m);
              else return pair_touches(q, m) || pair_touches(m, q);
            });
            ASSERT_EQ(query(q, c), want) << what << ": " << K::kMembers << " " << i << " moved by " << offset.x << " "
                                         << offset.y << " " << offset.z;
            hits += want;
          }
          ++total;
        }
      }
    });
  }
  // Both answers are common, or the places test nothing.
  EXPECT_GT(hits, total / 20);
  EXPECT_LT(hits, total - total / 20);
}

// Two colliders of every kind, and of one kind each: collides_other answers as some pair of their
// members does.
TEST_P(MemberKindQueries, CollidersOfEveryKindAnswerAsTheirPairs) {
  KELVANOR_REQUIRE_LEVEL(GetParam());
  lanewright_test::DispatchState state;
  state.set(GetParam(), 0);
  std::vector<Collider> sides;
  for_each_kind<MemberKinds>([&]<class K>(K k) {
    if constexpr (std::is_same_v<K, PointMembers>) sides.push_back(points_of({sample(k, 0)}));
    else {
      Collider one;
      collider_add(one, AnyShape(sample(k, 0)));
      sides.push_back(std::move(one));
    }
  });
  for (const Vec3f& offset : {Vec3f{0, 0, 0}, Vec3f{0.5f, 0.5f, 0}, Vec3f{4.5f, 4.5f, 0}}) {
    for (std::size_t a = 0; a < sides.size(); ++a) {
      for (std::size_t b = 0; b < sides.size(); ++b) {
        const Collider other = collider_translated(sides[b], offset);
        const bool want = some_member(sides[a], [&](const auto& x) {
          return some_member(other, [&](const auto& y) {
            using X = std::remove_cvref_t<decltype(x)>;
            using Y = std::remove_cvref_t<decltype(y)>;
            if constexpr (std::is_same_v<X, Vec3f> && std::is_same_v<Y, Vec3f>) return x == y;
            else if constexpr (std::is_same_v<X, Vec3f>) return point_touches(y, x);
            else if constexpr (std::is_same_v<Y, Vec3f>) return point_touches(x, y);
            else return pair_touches(x, y) || pair_touches(y, x);
          });
        });
        EXPECT_EQ(collider_vs_collider(sides[a], other), want) << a << " against " << b;
      }
    }
  }
  EXPECT_TRUE(collider_vs_collider(by_adds(0, 1), by_adds(0, 1)));
}

KELVANOR_INSTANTIATE_LEVELS(MemberKindQueries);

}  // namespace
