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
// them. A held row's box is its ball grown by what its member's tests and the rounding of the
// walks can reach past it (held_radius), so that no walk adds a margin for the rows it meets.
//
// A node holds up to four children side by side, each coordinate of their four boxes in one row of
// lanes, so that a walk tests the four at once: a child is another node, which lies after it in
// `nodes`, or a leaf of up to kLeafRows rows in a slot of kLeafRows places in `refs`.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "geom/vec3f.h"
#include "column_kernels/spheres/sphere_soa.h"

namespace vrell {

struct Collider;

// The bounded member sets, whose rows for_each_bounds_table (collider/collider.h) names by these.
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
inline constexpr int kLanes = 4;

// Four values side by side, for the steps that treat a node's four lanes or a row's coordinates
// alike (each lane as the scalar step would, in f32).
using F32x4 = float __attribute__((vector_size(16)));
using I32x4 = std::int32_t __attribute__((vector_size(16)));

// Below this many rows a collider keeps no tree (kWalkRows, for when its own queries use it).
inline constexpr std::uint64_t kTreeRows = 64;

struct alignas(16) TreeNode {
  float lo[3][kLanes];  // the children's boxes: lo[axis][lane], hi[axis][lane]; a lane past
  float hi[3][kLanes];  // `lanes` holds the empty box (lo +infinity, hi -infinity)
  std::uint32_t child[kLanes] = {};  // a node's place in `nodes`, or a leaf's slot in `refs`
  std::uint8_t count[kLanes] = {};   // a leaf's rows, 1 .. kLeafRows; 0 for a node
  std::uint8_t lanes = 0;            // the children, in lanes 0 .. lanes - 1
};

struct MemberTree {
  MemberTree() = default;
  MemberTree(const MemberTree& o);  // with room for one row more (member_tree.cpp)
  MemberTree(MemberTree&&) noexcept = default;
  MemberTree& operator=(const MemberTree& o);
  MemberTree& operator=(MemberTree&&) noexcept = default;

  std::vector<TreeNode> nodes;  // nodes[0] is the root; empty without a tree or a held row
  std::vector<RowRef> refs;
  std::vector<RowRef> loose;
  std::uint64_t counts[kRowSets] = {};  // the rows of each set the tree was made for
  std::uint64_t rows = 0;               // their sum
  std::uint64_t built_rows = 0;         // the rows of its last whole build (member_tree_grow)
  std::uint32_t built_nodes = 0;        // the nodes that build made, nodes[0 .. built_nodes - 1]
  float reach = 0.0f;  // no row in the tree has |x| + |y| + |z| + r above this
  bool built = false;  // the tree covers the rows `counts` names (none below kTreeRows)
};

// |x| + |y| + |z| of v in the precision of T, summed left to right: the magnitude by which every
// margin of the tree's boxes and walks grows.
template <class T>
inline T magnitude(Vec3f v) {
  return (std::fabs(T(v.x)) + std::fabs(T(v.y))) + std::fabs(T(v.z));
}

// What a held row's box adds to its radius r at centre c: 2^-15 of r, for what the tests of its
// member reach past its row (a cylinder whose rdv is near its axis's by 2^-17 of the axis, a box
// whose axes are orthonormal to 2^-16, the rounding of its item sphere, kItemSphereSlack), and
// 2^-19 of |c| + r for the rounding of the box and of the walks' tests near it, in f32.
inline float held_radius(Vec3f c, float r) {
  const float l1 = magnitude<float>(c) + r;
  return (r + r * 0x1p-15f) + l1 * 0x1p-19f;
}

// What a walk grows the reach r of a query at c by: the same rates of the query's own size and
// magnitude (its tests' rounding and slack, and the rounding of the box tests), so that a walk
// passes every held row that the query's screens and tests can reach.
inline float walk_reach(Vec3f c, float r) {
  const double l1 = magnitude<double>(c) + r;
  return static_cast<float>((double(r) + double(r) * 0x1p-15) + l1 * 0x1p-19);
}

// Whether a cylinder's rdv is its axis's within 2^-17 (a turn keeps the rdv while it rounds the
// axis): its tests then reach past the axis's end by at most 2^-17 of the axis, which its held box
// covers (held_radius).
bool rdv_near_its_axis(float rdv, Vec3f dir);

// The bounds rows of a set, as for_each_bounds_table names them.
const SphereSoa& set_rows(const Collider& c, int set);

// The tree of the collider's rows as they are (none below kTreeRows rows, or with more rows in a
// set than a RowRef can name). Made whole before it is handed back: a failed allocation leaves
// the caller's tree as it was.
MemberTree member_tree_of(const Collider& c);

// Rows have been appended to the collider's sets since the tree was made for them: the tree takes
// them one by one, or a new one is made (once the rows have grown to 1.1 times those of its last
// whole build, for a tree that covered no rows, and once the collider first reaches kTreeRows
// rows). Either completes or, where an allocation fails, leaves the tree as it was
// (std::bad_alloc).
void member_tree_grow(MemberTree& tree, const Collider& c);

// The rows have changed but not their number (a motion): the same tree with every box made anew
// from them, or a new tree when a row moved between the tree and the loose rows. `shapes_kept`: the
// motion moved the members without changing them otherwise (a translation), so that none became
// regular or irregular.
void member_tree_refit(MemberTree& tree, const Collider& c, bool shapes_kept = false);

// The rows of a collider of fewer than kTreeRows rows, which has no tree, in the order of their sets
// and rows: each one's values and whether a tree would hold it (rather than keep it loose), into
// `out` (room for kTreeRows) and their count into `n`; false, and nothing written, for a collider of
// kTreeRows rows or more.
struct FewRow {
  Vec3f c;
  float r;
  RowRef ref;
  bool held;
};
bool member_rows_of_few(const Collider& c, FewRow* out, std::size_t& n);

// The reach of the rows the tree holds, or would hold: what a collider without a tree can be
// screened by.
float member_rows_reach(const Collider& c);

// Whether the tree was made for the collider's rows as they are in number; a query without a
// tree that covers them walks every row.
bool member_tree_covers(const MemberTree& tree, const Collider& c);

// From this many rows on a collider's own queries walk its tree; below, its sets whole, which
// costs less there (a walk visits some tens of boxes, where the store kernels screen a few
// hundred rows in as many instructions). From kTreeRows on the tree still picks the members of
// either side of collides_other that come near the other, which saves a query of all of them.
inline constexpr std::uint64_t kWalkRows = 768;

// Whether the collider's own queries walk its tree: it covers the rows, kWalkRows of them or more.
inline bool member_tree_walks(const MemberTree& tree, const Collider& c) {
  return tree.built && tree.rows >= kWalkRows && member_tree_covers(tree, c);
}

// No path from the root to a leaf passes more nodes than this: an add that would make one makes a
// new tree.
inline constexpr int kTreeDepth = 48;

// The lanes of a node's children, a bit each.
inline unsigned node_lanes(const TreeNode& n) { return (1u << n.lanes) - 1; }

// The walk of the tree: from the root, each node's lanes that `near(node)` passes (a bit each; the
// lanes past the node's children are left out whatever it gives), a node's down, a leaf's to
// `leaf(node, lane)`, until one returns true; true where one did.
template <class Near, class Leaf>
bool member_tree_descend(const MemberTree& tree, Near&& near, Leaf&& leaf) {
  if (tree.nodes.empty()) return false;
  const TreeNode* nodes = tree.nodes.data();
  std::uint32_t stack[(kLanes - 1) * kTreeDepth + 2];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const std::uint32_t at = stack[--top];
    const TreeNode& n = nodes[at];
    for (unsigned pass = near(n) & node_lanes(n); pass != 0; pass &= pass - 1) {
      const int k = std::countr_zero(pass);
      if (n.count[k] == 0) stack[top++] = n.child[k];
      else if (leaf(at, k)) return true;
    }
  }
  return false;
}

// Every loose ref, and every ref of a leaf whose box the walk passes, to `visit`, until it returns
// true; true where it did.
template <class Near, class Visit>
bool member_tree_walk(const MemberTree& tree, Near&& near, Visit&& visit) {
  for (RowRef r : tree.loose)
    if (visit(r)) return true;
  const RowRef* refs = tree.refs.data();
  return member_tree_descend(tree, near, [&](std::uint32_t at, int k) {
    const TreeNode& n = tree.nodes[at];
    for (std::uint32_t j = 0; j < n.count[k]; ++j)
      if (visit(refs[n.child[k] + j])) return true;
    return false;
  });
}

}  // namespace vrell
