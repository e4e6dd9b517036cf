// Collider writers whose allocations are refused one at a time. For every allocation that an add,
// an include, a merge, a motion, a scale or a state read back makes, that allocation alone fails:
// the writer throws std::bad_alloc, and the collider it writes in place, or reads, is then what it
// was before the call (every row, member and derived value, its member tree included), answers
// every probe as before, encodes to the same state, and takes the same write again to the same
// result. Its own binary: it replaces the program's operator new.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "collider/adds.h"
#include "collider/query.h"
#include "collider/rebuild.h"
#include "collider/refine.h"
#include "collider/transforms.h"
#include "pickle_state/collider_state.h"
#include "plane/convex.h"
#include "pointcloud/pointcloud.h"
#include "member_sets/member_sets.h"
#include "shapes/any_shape.h"
#include "shapes/derive.h"
#include "refusing_allocator.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using vrell_test::box_polytope;
using vrell_test::random_point;

using vrell_test::allocations_of;
using vrell_test::refused_at;

// --- what a collider is ------------------------------------------------------------------------

std::vector<std::uint32_t> bits_of(const SphereSoa& s) {
  std::vector<std::uint32_t> out;
  for (std::uint64_t c = 0; c < 4; ++c)
    for (std::uint64_t i = 0; i < s.count; ++i) out.push_back(std::bit_cast<std::uint32_t>(s.buffer[c * s.stride + i]));
  return out;
}

std::vector<std::uint64_t> bits_of(const RowsReach& r) {
  return {std::bit_cast<std::uint64_t>(r.magnitude), r.radii_nonnegative};
}

// Everything a collider holds but its stores' room: the members (as its state), every set's
// bounds rows and reach, the clouds' slack, the bounding sphere, the mask and the member tree.
struct Held {
  std::vector<std::uint8_t> state;
  std::vector<std::vector<std::uint32_t>> rows;
  std::vector<std::vector<std::uint64_t>> reaches;
  std::vector<std::uint32_t> sphere_and_mask;
  std::vector<std::uint32_t> tree_nodes;
  std::vector<RowRef> tree_refs, tree_loose;
  std::vector<std::uint64_t> tree_counts;

  bool operator==(const Held&) const = default;
};

Held held(const Collider& c) {
  Held h;
  h.state = kelvanor::pickle::encode_collider_state(c);
  for (const SphereSoa* s : {&c.spheres, &c.capsules.bounds, &c.cuboids.bounds, &c.cylinders.bounds, &c.polytopes.bounds,
                             &c.polygons.bounds, &c.points.bounds, &c.segments.bounds, &c.pointclouds.bounds})
    h.rows.push_back(bits_of(*s));
  for (const RowsReach* r : {&c.spheres_reach, &c.capsules.reach, &c.cuboids.reach, &c.cylinders.reach,
                             &c.polytopes.reach, &c.polygons.reach, &c.points.reach, &c.segments.reach,
                             &c.pointclouds.slack.reach})
    h.reaches.push_back(bits_of(*r));
  const RowsSlack& slack = c.pointclouds.slack;
  h.reaches.push_back({std::bit_cast<std::uint64_t>(double(slack.most.rate)),
                       std::bit_cast<std::uint64_t>(double(slack.most.offset)), slack.exact, slack.complete});
  const Sphere& b = c.bounding_sphere;
  for (float v : {b.center.x, b.center.y, b.center.z, b.radius}) h.sphere_and_mask.push_back(std::bit_cast<std::uint32_t>(v));
  h.sphere_and_mask.push_back(c.mask);
  for (const TreeNode& n : c.tree.nodes) {
    for (int a = 0; a < 3; ++a)
      for (int l = 0; l < kLanes; ++l)
        h.tree_nodes.insert(h.tree_nodes.end(), {std::bit_cast<std::uint32_t>(n.lo[a][l]), std::bit_cast<std::uint32_t>(n.hi[a][l])});
    for (int l = 0; l < kLanes; ++l) h.tree_nodes.insert(h.tree_nodes.end(), {n.child[l], std::uint32_t{n.count[l]}});
    h.tree_nodes.push_back(n.lanes);
  }
  h.tree_refs = c.tree.refs;
  h.tree_loose = c.tree.loose;
  h.tree_counts.assign(std::begin(c.tree.counts), std::end(c.tree.counts));
  h.tree_counts.push_back(c.tree.rows);
  h.tree_counts.push_back(std::bit_cast<std::uint32_t>(c.tree.reach));
  h.tree_counts.push_back(c.tree.built_rows);
  h.tree_counts.push_back(c.tree.built_nodes);
  h.tree_counts.push_back(c.tree.built);
  return h;
}

// Which part of two colliders differs first, for a failure's message.
std::string first_difference(const Held& a, const Held& b) {
  if (a.state != b.state) return "the members";
  if (a.rows != b.rows) return "the bounds rows";
  if (a.reaches != b.reaches) return "the reaches";
  if (a.sphere_and_mask != b.sphere_and_mask) return "the bounding sphere or the mask";
  return "the member tree";
}

// --- members and colliders ---------------------------------------------------------------------

Vec3f unit(Vec3f v) { return scale(v, 1.0f / length(v)); }

Cuboid box(Vec3f c, Vec3f h) {
  Cuboid b{c, {{0.6f, 0.8f, 0}, {-0.8f, 0.6f, 0}, {0, 0, 1}}, h, false};
  b.axis_aligned = derive_axis_aligned(b.axes);
  return b;
}

ConvexPolygon polygon(Vec3f c, Vec3f normal, float r) {
  return convex_polygon_new(c, unit(normal), {{r, 0}, {0, r}, {-r, 0}, {0, -r}});
}

Pointcloud cloud(std::mt19937& rng, Vec3f c) {
  std::vector<Vec3f> pts;
  for (int i = 0; i < 5; ++i) pts.push_back(add(c, random_point(rng, 0.3f)));
  return std::get<Pointcloud>(pointcloud_new(pts, 0.0f, 2.0f, 0.02f));
}

// Kinds 0 .. 10: sphere, capsule, cuboid, cylinder, polygon, polytope, segment, point cloud,
// plane, line, ray.
inline constexpr int kBoundedKinds = 8;
inline constexpr int kKinds = 11;
const char* const kKindNames[kKinds] = {"sphere",  "capsule", "cuboid", "cylinder", "polygon", "polytope",
                                        "segment", "cloud",   "plane",  "line",     "ray"};

AnyShape member(std::mt19937& rng, int kind, float span) {
  const Vec3f c = random_point(rng, span), d = random_point(rng, 1.0f);
  switch (kind) {
    case 0: return Sphere{c, 0.4f};
    case 1: return derive_capsule_fields<CapsuleKind>(c, add(c, d), 0.2f);
    case 2: return box(c, {0.3f, 0.2f, 0.4f});
    case 3: return derive_capsule_fields<CylinderKind>(c, add(c, d), 0.25f);
    case 4: return polygon(c, d, 0.5f);
    case 5: return box_polytope(box(c, {0.4f, 0.3f, 0.2f}));
    case 6: return LineSegment{c, add(c, d)};
    case 7: return cloud(rng, c);
    case 8: return Plane{unit(d), -4.0f * span};
    case 9: return Line{c, d};
    default: return Ray{c, d};
  }
}

// `each[k]` members of kind k, and `points` bare points, in a cube of side 2 span.
Collider collider_of(std::mt19937& rng, const std::vector<int>& each, int points, float span) {
  Collider c;
  for (int k = 0; k < kKinds; ++k)
    for (int i = 0; i < each[k]; ++i) collider_add_shape(c, member(rng, k, span));
  if (points > 0) {
    std::vector<Vec3f> p;
    for (int i = 0; i < points; ++i) p.push_back(random_point(rng, span));
    Collider with_points;
    with_points.points = point_list_set_from_records(std::move(p));
    collider_rebuild_bounds(with_points);
    collider_merge(c, std::move(with_points));
  }
  member_tree_grow(c.tree, c);
  return c;
}

// --- probes ------------------------------------------------------------------------------------

// Queries of several kinds about every so many bounds rows of `about`, and another collider near
// some of them: the answers of `c` to them, in order (each order of collides_other included).
std::vector<bool> answers(const Collider& c, const Collider& about) {
  std::vector<Vec3f> near;
  for_each_bounds_row(about, [&](Vec3f p, float) {
    if (std::isfinite(p.x)) near.push_back(p);
  });
  const std::size_t step = near.size() / 12 + 1;
  std::vector<bool> out;
  Collider other;
  for (std::size_t i = 0; i < near.size(); i += step) {
    const Vec3f p = near[i], q = add(p, {0.7f, -0.4f, 0.3f});
    out.push_back(collider_vs_sphere({p, 0.05f}, c));
    out.push_back(collider_vs_sphere({q, 0.3f}, c));
    out.push_back(collider_vs_capsule(derive_capsule_fields<CapsuleKind>(q, add(q, {0.5f, 0.5f, 0}), 0.1f), c));
    out.push_back(collider_vs_cuboid(box(q, {0.2f, 0.3f, 0.1f}), c));
    out.push_back(collider_vs_segment({p, add(p, {1, 1, 1})}, c));
    collider_add_sphere(other, {q, 0.2f});
  }
  out.push_back(collider_vs_collider(c, other));
  out.push_back(collider_vs_collider(other, c));
  return out;
}

// --- the table ---------------------------------------------------------------------------------

// A writer: in place (the collider is `self`) or making a new one from it (`self` is only read).
// A writer in place writes the rows first (`rows`, the same call without the member tree's
// growth), then grows the tree.
struct Write {
  std::string name;
  std::function<void(Collider& self)> call;
  std::function<void(Collider& self)> rows = nullptr;
};

// Which of a call's allocations are refused in turn: those of its rows, those of its tree, or all.
enum class Refusing { rows, tree, all };

// A fixture and a writer: each allocation of the writer refused in turn, each followed by the
// checks of the header. The answers, the state and the write again are checked only while the
// collider held is what it was (a half-written tree need not end a walk).
void expect_refusals_leave_it_as_it_was(const std::string& fixture_name, const Collider& fixture, const Write& w,
                                        Refusing refusing = Refusing::all) {
  SCOPED_TRACE(fixture_name + ", " + w.name);
  const Held before = held(fixture);
  const std::vector<bool> asked = answers(fixture, fixture);
  Collider done = fixture;
  const std::uint64_t n = allocations_of([&] { w.call(done); });
  const Held after = held(done);
  std::uint64_t first = 1, last = n;
  if (refusing != Refusing::all) {
    Collider rows_only = fixture;
    const std::uint64_t of_rows = allocations_of([&] { w.rows(rows_only); });
    if (refusing == Refusing::rows) last = of_rows;
    else first = of_rows + 1;
  }
  for (std::uint64_t k = first; k <= last; ++k) {
    Collider c = fixture;
    const bool threw = refused_at(k, [&] { w.call(c); });
    const Held now = held(c);
    if (!threw) {  // the step did without the room it was refused
      EXPECT_TRUE(now == after) << "allocation " << k << " of " << n << " refused, the write completed: "
                                << first_difference(now, after) << " differ from an unrefused write";
      continue;
    }
    if (!(now == before)) {
      ADD_FAILURE() << "allocation " << k << " of " << n << " refused: " << first_difference(now, before)
                    << " changed";
      continue;
    }
    EXPECT_EQ(answers(c, fixture), asked) << "allocation " << k << " of " << n;
    Collider read;
    lanewright::PollMeter never;
    ASSERT_FALSE(kelvanor::pickle::decode_collider_state(now.state, read, never));
    EXPECT_EQ(answers(read, fixture), asked) << "allocation " << k << " of " << n;
    w.call(c);
    EXPECT_TRUE(held(c) == after) << "allocation " << k << " of " << n << " refused, then written again: "
                                  << first_difference(held(c), after) << " differ";
  }
}

// The writers in place: an add of each kind, an include of a few members of every kind (points
// among them), and one of more rows than the collider holds, which makes its tree anew.
std::vector<Write> writers_in_place(std::uint64_t rows) {
  std::vector<Write> out;
  for (int k = 0; k < kKinds; ++k) {
    std::mt19937 rng(100 + k);
    const AnyShape shape = member(rng, k, 3.0f);
    out.push_back({std::string("add a ") + kKindNames[k], [shape](Collider& c) { collider_add(c, shape); },
                   [shape](Collider& c) { collider_add_shape(c, shape); }});
  }
  std::mt19937 rng(7);
  const auto including = [&](std::string name, Collider other) {
    out.push_back({std::move(name), [other](Collider& c) { collider_include(c, Collider(other)); },
                   [other](Collider& c) { collider_merge(c, Collider(other)); }});
  };
  including("include a few of each kind", collider_of(rng, {3, 3, 3, 3, 3, 3, 3, 2, 1, 1, 1}, 3, 3.0f));
  const int more = static_cast<int>(rows / 4 + 70);
  including("include more rows than it holds", collider_of(rng, {more, more, 0, 0, 0, 0, more, 0, 0, 0, 0}, more, 3.0f));
  // A batch as the converter reads a list: a shape of each kind, a sphere, a whole collider.
  std::vector<AnyShape> shapes;
  for (int k = 0; k < kKinds; ++k) shapes.push_back(member(rng, k, 3.0f));
  const Collider listed = collider_of(rng, {2, 2, 0, 0, 0, 0, 2, 0, 0, 0, 1}, 2, 3.0f);
  const Sphere sphere{{0.5f, -1, 2}, 0.3f};
  out.push_back({"a batch of each kind, a sphere and a collider",
                 [=](Collider& c) {
                   MemberBatch batch(c);
                   for (const AnyShape& s : shapes) batch.add(AnyShape(s));
                   batch.add(sphere);
                   batch.include(Collider(listed));
                   batch.done();
                 },
                 [=](Collider& c) {
                   for (const AnyShape& s : shapes) collider_add_shape(c, s);
                   collider_add_sphere(c, sphere);
                   collider_merge(c, Collider(listed));
                 }});
  return out;
}

// The writers that make a new collider from it, and a state read back over it.
std::vector<Write> writers_of_new_colliders() {
  std::mt19937 rng(8);
  const Collider few = collider_of(rng, {2, 2, 2, 2, 2, 2, 2, 1, 0, 0, 0}, 2, 3.0f);
  const std::vector<std::uint8_t> state = kelvanor::pickle::encode_collider_state(few);
  const Mat3f turn{{0.6f, 0.8f, 0}, {-0.8f, 0.6f, 0}, {0, 0, 1}};
  std::vector<Write> out = {
      {"merge", [few](const Collider& c) {
         Collider merged = c;
         collider_include(merged, Collider(few));
       }},
      {"translated", [](const Collider& c) { (void)collider_translated(c, {1, 2, 3}); }},
      {"rotated by a matrix", [turn](const Collider& c) { (void)collider_rotated(c, turn); }},
      {"rotated by a quaternion", [](const Collider& c) { (void)collider_rotated(c, Quatf{0, 0, 0.6f, 0.8f}); }},
      {"transformed", [turn](const Collider& c) { (void)collider_transformed(c, Affine3f{turn, {1, 0, -1}}); }},
      {"scaled", [](const Collider& c) { (void)collider_scaled(c, 1.5f); }},
      {"a state read back over it", [state](Collider& c) {
         lanewright::PollMeter never;
         if (kelvanor::pickle::decode_collider_state(state, c, never)) throw std::runtime_error("decode failed");
       }}};
  return out;
}

struct Fixture {
  std::string name;
  Collider collider;
};

// A set without a tree whose stores are full (both of its capsule stores grow on the next add);
// 32 members of each kind and bare points (a tree its own queries do not walk, every store full);
// 63 rows, where an add makes the first tree; and some 800 rows whose queries walk their tree.
std::vector<Fixture> fixtures() {
  std::mt19937 rng(1);
  std::vector<Fixture> out;
  out.push_back({"32 capsules", collider_of(rng, {0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 3.0f)});
  out.push_back({"32 of each kind", collider_of(rng, {32, 32, 32, 32, 32, 32, 32, 32, 1, 1, 1}, 32, 4.0f)});
  out.push_back({"63 rows", collider_of(rng, {21, 21, 0, 0, 0, 0, 21, 0, 0, 0, 0}, 0, 3.0f)});
  out.push_back({"800 rows", collider_of(rng, {200, 200, 120, 120, 20, 20, 100, 4, 0, 0, 0}, 16, 8.0f)});
  return out;
}

// The allocations of the rows: room in the stores and lists, the argument's copy.
TEST(RefusedWriters, AWriterInPlaceLeavesTheColliderAsItWas) {
  for (const Fixture& f : fixtures())
    for (const Write& w : writers_in_place(f.collider.tree.rows))
      expect_refusals_leave_it_as_it_was(f.name, f.collider, w, Refusing::rows);
}

// The allocations of the member tree's growth, after the rows are written: the rows are taken out
// again, and the tree must be as it was too.
TEST(RefusedWriters, ARefusalInsideTheTreeLeavesTheColliderAsItWas) {
  for (const Fixture& f : fixtures())
    for (const Write& w : writers_in_place(f.collider.tree.rows))
      expect_refusals_leave_it_as_it_was(f.name, f.collider, w, Refusing::tree);
}

TEST(RefusedWriters, AWriterOfANewColliderLeavesItsSourceAsItWas) {
  for (const Fixture& f : fixtures())
    for (const Write& w : writers_of_new_colliders()) expect_refusals_leave_it_as_it_was(f.name, f.collider, w);
}

// A tree whose lists have no room left: an add that parts a full leaf, or keeps an odd row loose,
// has the tree allocate, and its refusal must leave the tree as it was too.
TEST(RefusedWriters, AnAddRefusedInsideATreeWithoutRoomLeavesItAsItWas) {
  std::mt19937 rng(2);
  Fixture f{"800 rows, the tree's lists without room", collider_of(rng, {200, 200, 120, 120, 20, 20, 100, 4, 0, 0, 0}, 16, 8.0f)};
  // A copy of a collider keeps room in its tree for an add or two; each write here takes it away
  // first (a refused shrink leaves the room, and the add then completes).
  const auto without_room = [](Collider& c) {
    c.tree.nodes.shrink_to_fit();
    c.tree.refs.shrink_to_fit();
    c.tree.loose.shrink_to_fit();
  };
  struct Add {
    std::string name;
    AnyShape shape;
  };
  std::vector<Add> adds;
  for (int i = 0; i < 24; ++i) adds.push_back({"add " + std::to_string(i), member(rng, i % kBoundedKinds, 8.0f)});
  adds.push_back({"add a sphere of NaN centre", Sphere{{NAN, 0, 0}, 1.0f}});
  int asked_the_tree = 0;
  for (std::size_t i = 0; i < adds.size(); ++i) {
    Collider with_tree = f.collider, without = f.collider;
    without_room(with_tree);
    without_room(without);
    const AnyShape shape = adds[i].shape;
    asked_the_tree += allocations_of([&] { collider_add(with_tree, shape); }) >
                      allocations_of([&] { collider_add_shape(without, shape); });
    expect_refusals_leave_it_as_it_was(f.name, f.collider, {adds[i].name, [shape, without_room](Collider& c) {
                                         without_room(c);
                                         collider_add(c, shape);
                                       }});
  }
  EXPECT_GT(asked_the_tree, 0) << "no add asked the tree for room";
}

// A batch whose reading fails ends without done(): every member it added is taken out again.
TEST(RefusedWriters, ABatchLeftUndoneLeavesTheColliderAsItWas) {
  std::mt19937 rng(4);
  for (const Fixture& f : fixtures()) {
    Collider c = f.collider;
    {
      MemberBatch batch(c);
      for (int k = 0; k < kKinds; ++k) batch.add(member(rng, k, 3.0f));
      batch.include(collider_of(rng, {2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}, 2, 3.0f));
    }
    EXPECT_TRUE(held(c) == held(f.collider)) << f.name << ": " << first_difference(held(c), held(f.collider));
  }
}

TEST(RefusedWriters, RefineBoundingAllocatesNothing) {
  for (const Fixture& f : fixtures()) {
    Collider c = f.collider;
    EXPECT_EQ(allocations_of([&] { collider_refine_bounding(c); }), 0u) << f.name;
  }
}

// The refusal names the rows it was for and their bytes: the bounds store first, then the
// members', then the tree's.
TEST(RefusedWriters, ARefusalSaysWhatItWasFor) {
  std::mt19937 rng(3);
  const Collider capsules = collider_of(rng, {0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 3.0f);
  const Collider polygons = collider_of(rng, {0, 0, 0, 0, 32, 0, 0, 0, 0, 0, 0}, 0, 3.0f);
  const Collider below_a_tree = collider_of(rng, {63, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 3.0f);
  const Capsule capsule = std::get<Capsule>(member(rng, 1, 3.0f));
  const AnyShape square = member(rng, 4, 3.0f);
  const struct {
    const Collider& collider;
    AnyShape shape;
    std::uint64_t refused;
    std::string text;
  } cases[] = {
      {capsules, capsule, 1, "an allocation of 1024 bytes for the bounds of 64 capsules was refused"},
      {capsules, capsule, 2, "an allocation of 2048 bytes for 64 capsules was refused"},
      {polygons, square, 2,
       "an allocation of " + std::to_string(64 * sizeof(ConvexPolygon)) + " bytes for 64 polygons was refused"},
      {below_a_tree, Sphere{{0, 0, 0}, 1}, 1, "an allocation for the member tree over 64 rows was refused"},
  };
  for (const auto& t : cases) {
    Collider c = t.collider;
    AnyShape shape = t.shape;  // copied before the count starts
    std::optional<RoomRefused> refusal;
    try {
      vrell_test::RefusingNth refusing(t.refused);
      collider_add(c, std::move(shape));
    } catch (const RoomRefused& r) {
      refusal = r;
    } catch (const std::bad_alloc&) {
    }
    ASSERT_TRUE(refusal) << t.text;
    EXPECT_EQ(room_refused_text(*refusal), t.text);
  }
}

}  // namespace
