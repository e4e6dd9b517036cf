// A hierarchy of boxes over a collider's bounds rows, so that a query visits only the members whose
// rows can reach it instead of every row of every set. It is derived from the rows alone: made
// when a collider is made or changed (from_any, add, a merge, a motion, a state read back), under
// the writer's exclusive borrow, never by a reader and never stored in a state. A collider of few
// rows keeps none, and one of some hundreds walks its sets whole for its own queries, which is
// faster there (kWalkRows).
//
// The tree holds every row whose centre and radius are finite and whose radius is not below 0, of
// a member whose tests stay inside its row (regular, member_tree.cpp); the rest (NaN, infinite
// values, a radius below 0, whose row tests do not grow with distance, a box whose axes are not
// orthonormal, a cylinder whose rdv is not near its axis's) are `loose`, and every query visits
// them.
// Leaves hold up to kLeafRows rows; an inner node's two children lie next to each other, after it. A row's box is its centre plus and minus its
// radius; a node's box encloses the boxes below it.
#pragma once

#include <cstdint>
#include <vector>

#include "geom/vec3f.h"
#include "soa/spheres/sphere_soa.h"

namespace vrell {

struct Collider;

// The bounded member sets, in the order of for_each_bounds_row (collider/collider.h).
enum RowSet : int {
  kSphereRows,
  kCapsuleRows,
  kCuboidRows,
  kCylinderRows,
  kPolytopeRows,
  kPolygonRows,
  kPointRows,
  kSegmentRows,
  kCloudRows
};
inline constexpr int kRowSets = 9;

// A row of one set: the set in the top four bits, the row below.
using RowRef = std::uint32_t;
inline constexpr int kRowBits = 28;
inline constexpr std::uint32_t kRowMask = (std::uint32_t{1} << kRowBits) - 1;
constexpr RowRef row_ref(int set, std::uint64_t row) { return std::uint32_t(set) << kRowBits | std::uint32_t(row); }
constexpr int ref_set(RowRef r) { return int(r >> kRowBits); }
constexpr std::uint32_t ref_row(RowRef r) { return r & kRowMask; }

inline constexpr std::uint32_t kLeafRows = 8;

// Below this many rows a collider keeps no tree (kWalkRows, for when its own queries use it).
inline constexpr std::uint64_t kTreeRows = 64;

struct TreeNode {
  Vec3f lo, hi;
  std::uint32_t first = 0;  // a leaf's slot in `refs` (kLeafRows places); an inner node's first child
  std::uint32_t count = 0;  // a leaf's rows, 1 .. kLeafRows; 0 for an inner node
};

struct MemberTree {
  std::vector<TreeNode> nodes;  // nodes[0] is the root; empty without a tree
  std::vector<RowRef> refs;
  std::vector<RowRef> loose;
  std::uint64_t counts[kRowSets] = {};  // the rows of each set the tree was made for
  std::uint64_t rows = 0;               // their sum
  float reach = 0.0f;  // no row in the tree has |x| + |y| + |z| + r above this
  bool built = false;  // the tree covers the rows `counts` names (none below kTreeRows)
};

// Whether a cylinder's rdv is its axis's within 2^-17 (a turn keeps the rdv while it rounds the
// axis): its tests then reach past the axis's end by at most 2^-17 of the axis, which the margins
// of every walk cover (walk_margin, collider/near_rows.h).
bool rdv_near_its_axis(float rdv, Vec3f dir);

// The bounds rows of a set (the member spheres themselves for kSphereRows).
const SphereSoa& set_rows(const Collider& c, int set);

// The tree of the collider's rows as they are (none below kTreeRows rows, or with more rows in a
// set than a RowRef can name).
MemberTree member_tree_of(const Collider& c);

// Rows have been appended to the collider's sets since the tree was made for them: the tree takes
// them one by one, or a new one is made (for as many new rows as the tree held, for a tree that
// covered no rows, and once the collider first reaches kTreeRows rows).
void member_tree_grow(MemberTree& tree, const Collider& c);

// The rows have changed but not their number (a motion): the same tree with every box made anew
// from them, or a new tree when a row moved between the tree and the loose rows. `shapes_kept`: the
// motion moved the members without changing them otherwise (a translation), so that none became
// regular or irregular.
void member_tree_refit(MemberTree& tree, const Collider& c, bool shapes_kept = false);

// Whether the tree would hold the row (rather than keep it loose), and the reach of the rows it
// would hold: what a collider without a tree can be screened by.
bool member_row_held(const Collider& c, RowRef ref);
float member_rows_reach(const Collider& c);

// Whether the tree was made for the collider's rows as they are in number; a query without a
// tree that covers them walks every row.
bool member_tree_covers(const MemberTree& tree, const Collider& c);

// From this many rows on a collider's own queries walk its tree; below, its sets whole, which
// costs less there (a walk visits some tens of boxes, where the store kernels screen a few
// hundred rows in as many instructions). From kTreeRows on the tree still picks the members of an
// argument of collides_other that come near self, which saves a query of self for each.
inline constexpr std::uint64_t kWalkRows = 768;

// Whether the collider's own queries walk its tree: it covers the rows, kWalkRows of them or more.
inline bool member_tree_walks(const MemberTree& tree, const Collider& c) {
  return tree.built && tree.rows >= kWalkRows && member_tree_covers(tree, c);
}

// No path from the root to a leaf is longer than this: an add that would make one makes a new tree.
inline constexpr int kTreeDepth = 64;

// Every ref of a leaf whose box passes `near(lo, hi)`, and every loose ref, to `visit`.
template <class Near, class Visit>
void member_tree_walk(const MemberTree& tree, Near&& near, Visit&& visit) {
  for (RowRef r : tree.loose) visit(r);
  if (tree.nodes.empty()) return;
  // Each node on the stack has passed `near`; a node's children are tested before they are taken.
  const TreeNode* nodes = tree.nodes.data();
  if (!near(nodes[0].lo, nodes[0].hi)) return;
  std::uint32_t stack[kTreeDepth + 2];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const TreeNode& n = nodes[stack[--top]];
    if (n.count != 0) {
      for (std::uint32_t k = 0; k < n.count; ++k) visit(tree.refs[n.first + k]);
      continue;
    }
    const TreeNode& a = nodes[n.first];
    const TreeNode& b = nodes[n.first + 1];
    if (near(b.lo, b.hi)) stack[top++] = n.first + 1;
    if (near(a.lo, a.hi)) stack[top++] = n.first;
  }
}

}  // namespace vrell
