// The member tree's build, grow and refit with each of their allocations refused in turn. For every
// allocation such a call makes, that allocation alone fails: the call throws std::bad_alloc (or
// does without what it was refused and completes), the tree it writes in place is then what it was
// before the call, field by field, and the same call made again completes to the tree it makes
// unrefused. Its own binary: it replaces the program's operator new.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "collider/adds.h"
#include "collider/member_tree.h"
#include "collider/transforms.h"
#include "shapes/derive.h"
#include "refusing_allocator.h"
#include "vrell_test_util.h"

namespace {

using namespace vrell;
using vrell_test::nan;
using vrell_test::random_point;

using vrell_test::allocations_of;
using vrell_test::refused_at;

// What differs between two trees, field by field (the boxes bit for bit); empty where nothing does.
std::string tree_difference(const MemberTree& a, const MemberTree& b) {
  if (a.built != b.built || a.rows != b.rows || a.built_rows != b.built_rows || a.built_nodes != b.built_nodes)
    return "built, rows, built_rows or built_nodes";
  if (std::bit_cast<std::uint32_t>(a.reach) != std::bit_cast<std::uint32_t>(b.reach)) return "reach";
  if (std::memcmp(a.counts, b.counts, sizeof a.counts) != 0) return "counts";
  if (a.refs != b.refs) return "refs";
  if (a.loose != b.loose) return "loose";
  if (a.nodes.size() != b.nodes.size()) return "node count";
  for (std::size_t i = 0; i < a.nodes.size(); ++i) {
    const TreeNode &x = a.nodes[i], &y = b.nodes[i];
    if (std::memcmp(x.lo, y.lo, sizeof x.lo) != 0 || std::memcmp(x.hi, y.hi, sizeof x.hi) != 0 ||
        std::memcmp(x.child, y.child, sizeof x.child) != 0 || std::memcmp(x.count, y.count, sizeof x.count) != 0 ||
        x.lanes != y.lanes)
      return "node " + std::to_string(i);
  }
  return "";
}

// The tree with no room past its nodes, refs and loose refs, so that whatever an insert writes it
// must first allocate room for.
MemberTree tight(const MemberTree& t) {
  MemberTree out;
  out.nodes = std::vector<TreeNode>(t.nodes.begin(), t.nodes.end());
  out.refs = std::vector<RowRef>(t.refs.begin(), t.refs.end());
  out.loose = std::vector<RowRef>(t.loose.begin(), t.loose.end());
  std::memcpy(out.counts, t.counts, sizeof out.counts);
  out.rows = t.rows;
  out.built_rows = t.built_rows;
  out.built_nodes = t.built_nodes;
  out.reach = t.reach;
  out.built = t.built;
  return out;
}

// Every allocation of `write(tree)` refused in turn, on the tree `before` (tight, or as it is): the
// tree is `before` after each refusal, and the write made again gives `want`. Gives how many
// refusals the write threw on.
int expect_each_refusal_leaves_the_tree(const MemberTree& before, const MemberTree& want,
                                         const std::function<void(MemberTree&)>& write, const std::string& what) {
  SCOPED_TRACE(what);
  int threw = 0;
  for (const bool squeezed : {true, false}) {
    SCOPED_TRACE(squeezed ? "without room" : "as copied");
    // A copy has room for an insert's usual needs; the tight tree none.
    const auto start = [&] { return squeezed ? tight(before) : MemberTree(before); };
    MemberTree t = start();
    const std::uint64_t count = allocations_of([&] { write(t); });
    EXPECT_EQ(tree_difference(t, want), "") << "unrefused";
    for (std::uint64_t n = 1; n <= count; ++n) {
      MemberTree refused = start();
      if (refused_at(n, [&] { write(refused); })) {
        ++threw;
        EXPECT_EQ(tree_difference(refused, before), "") << "allocation " << n << " of " << count << " refused";
        write(refused);
      }
      EXPECT_EQ(tree_difference(refused, want), "") << "after allocation " << n << " of " << count << " refused";
    }
  }
  return threw;
}

// Spheres, capsules and boxes about `span` across by turns from the `first`th, one in `odd` of them a
// NaN sphere (a loose row).
void add_members(Collider& c, std::mt19937& rng, int n, float span, int odd = 0, int first = 0) {
  for (int i = first; i < first + n; ++i) {
    const Vec3f p = random_point(rng, span);
    switch (i % 3) {
      case 0: collider_add_sphere(c, {odd && i % odd == 0 ? Vec3f{nan, p.y, p.z} : p, 0.2f}); break;
      case 1: collider_add_capsule(c, derive_capsule_fields<CapsuleKind>(p, add(p, random_point(rng, 0.3f)), 0.1f)); break;
      default: {
        Cuboid b{p, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0.1f, 0.2f, 0.15f}, false};
        b.axis_aligned = derive_axis_aligned(b.axes);
        collider_add_cuboid(c, b);
      }
    }
  }
}

// A build refused anywhere throws, and the next build makes the tree a build alone makes.
TEST(RefusedTree, BuildsMakeTheirTreeOnceRefusalsPass) {
  std::mt19937 rng(3);
  struct Case {
    const char* what;
    int rows, odd;
    float span;
  };
  for (const Case& k : {Case{"a hundred rows", 100, 0, 4.0f}, Case{"with loose rows", 5000, 7, 30.0f},
                        Case{"300 000 rows", 300000, 0, 200.0f}}) {
    SCOPED_TRACE(k.what);
    Collider c;
    add_members(c, rng, k.rows, k.span, k.odd);
    const MemberTree want = member_tree_of(c);
    ASSERT_TRUE(want.built);
    const std::uint64_t count = allocations_of([&] { member_tree_of(c); });
    ASSERT_GT(count, 0u);
    for (std::uint64_t n = 1; n <= count; ++n) {
      MemberTree got;
      refused_at(n, [&] { got = member_tree_of(c); });
      ASSERT_EQ(tree_difference(member_tree_of(c), want), "") << "after allocation " << n << " of " << count;
    }
  }
}

// One add at a time, from a build through its inserts: leaves with room, full leaves parted, full
// nodes of the build given a node under their lane, nodes that inserts made parted up to the root,
// rows loose, and the next build; every refusal leaves the tree as it was.
TEST(RefusedTree, EachAddLeavesTheTreeAsItWasOrGrowsIt) {
  std::mt19937 rng(11);
  for (const int odd : {0, 5}) {
    Collider c;
    add_members(c, rng, 5000, 10.0f, odd);
    member_tree_grow(c.tree, c);
    int parted = 0, threw = 0;
    for (int i = 0; i < 499; ++i) {  // short of 1.1 times the rows built
      ASSERT_EQ(c.tree.built_rows, 5000u);
      const MemberTree before = c.tree;
      add_members(c, rng, 1, i % 2 ? 10.0f : 4.0f, odd, i);
      MemberTree want = before;
      member_tree_grow(want, c);
      parted += want.nodes.size() > before.nodes.size();
      threw += expect_each_refusal_leaves_the_tree(before, want, [&](MemberTree& t) { member_tree_grow(t, c); },
                                                   "add " + std::to_string(i) + (odd ? ", loose rows among them" : ""));
      c.tree = want;
    }
    EXPECT_GT(parted, 20);
    EXPECT_GT(threw, 100);
  }
  // A tree whose build held no row: every node one that inserts made, the root parted in turn.
  Collider c;
  for (int i = 0; i < 70; ++i) collider_add_sphere(c, {{nan, 0, 0}, 1.0f});
  member_tree_grow(c.tree, c);
  ASSERT_TRUE(c.tree.built);
  ASSERT_TRUE(c.tree.nodes.empty());
  int threw = 0;
  for (int i = 0; i < 80; ++i) {
    const MemberTree before = c.tree;
    collider_add_sphere(c, {random_point(rng, 5.0f), 0.1f});
    MemberTree want = before;
    member_tree_grow(want, c);
    threw += expect_each_refusal_leaves_the_tree(before, want, [&](MemberTree& t) { member_tree_grow(t, c); },
                                                 "held add " + std::to_string(i));
    c.tree = want;
  }
  EXPECT_EQ(c.tree.nodes[0].count[0], 0) << "the root never parted";
  EXPECT_GT(threw, 5);
}

// Many rows at once (a merge): into the tree where the most they can add fits beside it, into a
// copy where not, or a new tree; every refusal leaves the tree as it was.
TEST(RefusedTree, ManyRowsAtOnceLeaveTheTreeAsItWasOrGrowIt) {
  std::mt19937 rng(17);
  Collider base;
  add_members(base, rng, 3000, 20.0f, 9);
  member_tree_grow(base.tree, base);
  for (const int more : {2, 12, 400, 2000}) {
    Collider c = base;
    Collider extra;
    add_members(extra, rng, more, 20.0f, 9);
    collider_merge(c, std::move(extra));
    MemberTree want = base.tree;
    member_tree_grow(want, c);
    EXPECT_GT(expect_each_refusal_leaves_the_tree(base.tree, want, [&](MemberTree& t) { member_tree_grow(t, c); },
                                                  std::to_string(more) + " rows"),
              0);
  }
}

// A refit after a motion: its boxes made anew from the moved rows, or a new tree where a row's
// member turned irregular; every refusal leaves the tree as it was.
TEST(RefusedTree, RefitsLeaveTheTreeAsItWasOrRefitIt) {
  std::mt19937 rng(29);
  Collider c;
  add_members(c, rng, 2000, 15.0f, 11);
  member_tree_grow(c.tree, c);
  add_members(c, rng, 300, 15.0f, 11);
  member_tree_grow(c.tree, c);  // inserted rows and nodes too
  const Collider moved = collider_translated(c, {3.0f, -1.0f, 0.5f});
  const Collider turned = collider_rotated(c, Quatf{0.1f, 0.2f, 0.3f, 0.9273618f});
  for (const auto& [what, to, kept] : {std::tuple{"translated", &moved, true}, std::tuple{"turned", &turned, false}}) {
    MemberTree want = c.tree;
    member_tree_refit(want, *to, kept);
    ASSERT_EQ(tree_difference(want, to->tree), "") << what;
    EXPECT_GT(
        expect_each_refusal_leaves_the_tree(c.tree, want, [&](MemberTree& t) { member_tree_refit(t, *to, kept); }, what),
        0);
  }
}

}  // namespace
