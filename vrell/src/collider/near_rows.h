// The rows of each member set that one query visits: every row, or those that the collider's
// member tree finds near the query (the rows of the leaves whose boxes the query's reach passes,
// and the loose rows). A walk that visits only these gives the answer of the walk over every row
// as long as the reach passes every row that the walk's own screens pass: the screens decide each
// visited row as they always do, and a row they would reject is the only one left out.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "collider/collider.h"
#include "collider/member_tree.h"
#include "collider/row_box.h"
#include "geom/vec3f.h"
#include "member_sets/row_scope.h"
#include "shapes/bounding.h"
#include "shapes/records.h"
#include "column_kernels/sphere_columns.h"

namespace vrell {

// The lists of one query, leased from its thread's pool for the query's life: a query asked inside
// another's walk (collides_other) takes the next lists, so none is overwritten while read.
class NearRows {
 public:
  // Every row of every set.
  NearRows() = default;
  // The rows of the tree's leaves whose boxes pass `near` (member_tree_walk), and its loose rows.
  template <class Near>
  NearRows(const MemberTree& tree, Near&& near) : lists_(lease()) {
    member_tree_walk(tree, near, [&](RowRef r) {
      lists_->rows[ref_set(r)].push_back(ref_row(r));
      return false;
    });
  }
  // No rows yet: those add() lists, each once after unique() (in row order).
  struct Listed {};
  explicit NearRows(Listed) : lists_(lease()) {}
  void add(RowRef r) { lists_->rows[ref_set(r)].push_back(ref_row(r)); }
  void unique();
  NearRows(const NearRows&) = delete;
  NearRows& operator=(const NearRows&) = delete;
  ~NearRows() {
    if (lists_) release();
  }

  // Every row of every set: no tree walked.
  bool every() const { return !lists_; }

  RowScope of(int set) const {
    if (!lists_) return kEveryRow;
    const std::vector<std::uint32_t>& v = lists_->rows[set];
    return {v.data(), v.size()};
  }

  // No row of any set.
  bool none() const;

  // The rows of `scope` of a sphere store gathered into columns of their own (the store's own
  // columns for every row), for a whole-set kernel to read as it reads the store; they stand until
  // the next call.
  SphereColumns gathered(const SphereSoa& store, RowScope scope) const;

  // The same for a capsule or cylinder set and a cuboid set: their rows and bounds copied into a
  // set of their own, for the store kernels.
  const CapsuleSet& gathered(const CapsuleSet& set, RowScope scope) const;
  const CuboidSet& gathered(const CuboidSet& set, RowScope scope) const;

  struct Lists {
    std::vector<std::uint32_t> rows[kRowSets];
    std::vector<float> x, y, z, r;
    CapsuleSet capsules;
    CuboidSet cuboids;
  };

 private:
  static Lists* lease();
  static void release();

  Lists* lists_ = nullptr;
};

// Every row of every set, by its type: what a query of a collider whose queries do not walk its
// tree (member_tree_walks) reads in place of a NearRows, so that its walk over the sets, built
// for this type, asks nothing of lists it has none of.
struct EveryRow {
  static constexpr bool every() { return true; }
  static constexpr RowScope of(int) { return kEveryRow; }
  static SphereColumns gathered(const SphereSoa& store, RowScope) { return sphere_columns(store); }
  static const CapsuleSet& gathered(const CapsuleSet& set, RowScope) { return set; }
  static const CuboidSet& gathered(const CuboidSet& set, RowScope) { return set; }
};

// A node's four boxes, a coordinate's four lanes side by side, and tests of them all at once, each
// lane as its scalar test decides it; a lane's bit set where it passes.
struct NodeLanes {
  F32x4 lo[3], hi[3];
};

inline NodeLanes node_lanes_of(const TreeNode& n) {
  NodeLanes l;
  for (int a = 0; a < 3; ++a) {
    __builtin_memcpy(&l.lo[a], n.lo[a], sizeof(F32x4));
    __builtin_memcpy(&l.hi[a], n.hi[a], sizeof(F32x4));
  }
  return l;
}

inline unsigned lane_bits(I32x4 passes) {
#if defined(__SSE__)
  return unsigned(__builtin_ia32_movmskps(reinterpret_cast<F32x4>(passes)));
#else
  const I32x4 bits = passes & I32x4{1, 2, 4, 8};
  return unsigned((bits[0] | bits[1]) | (bits[2] | bits[3]));
#endif
}

// The ball (c, r) against the boxes: the squared distance from c to a box, f32, against r^2; c and
// the boxes finite (the tree holds finite rows only), a lane without a box never passing.
struct BallReach {
  Vec3f c;
  float r2;

  static F32x4 gap(F32x4 lo, F32x4 hi, float c) {
    const F32x4 below = lo - c, above = c - hi, zero = {0, 0, 0, 0};
    const F32x4 far = below > above ? below : above;
    return far > zero ? far : zero;
  }

  unsigned operator()(const TreeNode& n) const {
    const NodeLanes l = node_lanes_of(n);
    const F32x4 dx = gap(l.lo[0], l.hi[0], c.x), dy = gap(l.lo[1], l.hi[1], c.y), dz = gap(l.lo[2], l.hi[2], c.z);
    return lane_bits((dx * dx + dy * dy) + dz * dz <= r2);
  }
};

// The boxes that meet the box b (each side's lo at most the other's hi on every axis).
struct BoxReach {
  AxisBox b;

  unsigned operator()(const TreeNode& n) const {
    const NodeLanes l = node_lanes_of(n);
    const float lo[3] = {b.lo.x, b.lo.y, b.lo.z}, hi[3] = {b.hi.x, b.hi.y, b.hi.z};
    I32x4 meet = (l.lo[0] <= hi[0]) & (lo[0] <= l.hi[0]);
    meet &= (l.lo[1] <= hi[1]) & (lo[1] <= l.hi[1]);
    meet &= (l.lo[2] <= hi[2]) & (lo[2] <= l.hi[2]);
    return lane_bits(meet);
  }
};

// Each lane of a node whose box (lo, hi) passes the scalar test `near`.
template <class Near>
unsigned each_lane(const TreeNode& n, Near&& near) {
  unsigned pass = 0;
  for (int k = 0; k < n.lanes; ++k)
    if (near(Vec3f{n.lo[0][k], n.lo[1][k], n.lo[2][k]}, Vec3f{n.hi[0][k], n.hi[1][k], n.hi[2][k]})) pass |= 1u << k;
  return pass;
}

// A held row's box as the tree holds it (held_radius), from the row of the columns.
inline AxisBox held_row_box(const SphereColumns& c, std::size_t i) {
  if (i >= c.n) lanewright::internal_fault("index out of range");
  const float h = held_radius({c.x[i], c.y[i], c.z[i]}, c.r[i]);
  return {{c.x[i] - h, c.y[i] - h, c.z[i] - h}, {c.x[i] + h, c.y[i] + h, c.z[i] + h}};
}

// Whether a box's three axes are orthonormal up to the rounding of f32 maps (every singular value s
// with |s^2 - 1| at most 2^-16), so that the box kernels, which project onto the axes as stored,
// reach no farther than box_reach.
bool box_axes_orthonormal(const Vec3f (&axes)[3]);

// The ball of a box: its centre and |half_extents|, its item sphere; the walk's own growth
// (walk_reach) covers what axes orthonormal to 2^-16 add to its reach and to a row's.
inline Sphere box_reach(const Cuboid& box) { return {box.center, length(box.half_extents)}; }

// The rows whose boxes reach the half-space dot(n, x) <= d of a plane query, whose members' tests
// reach their rows' balls: the least of dot(n, x) over a box, f64, against d grown by 2^-14 of the
// magnitudes of the plane and of the box and, for a normal shorter than 1, by the tree's reach
// times 1 - |n| (a member's radius counts along n in units of |n|). Every row for a plane not
// finite.
NearRows near_half_space(const Collider& col, const Plane& plane);

// The rows whose boxes' balls come near the path origin + s dir, s >= s0 (-inf for a line, 0 for
// a ray), within 2^-12 of the magnitudes of the origin and of the box: every row for a path not
// finite or whose direction the members' tests take as the point at its origin (|dir|^2 at most
// 2^-23).
NearRows near_path(const Collider& col, Vec3f origin, Vec3f dir, float s0);

// The rows near the ball `bound` grown by `extra` (the most any set's screen grows it by) and by
// the walk's own growth (walk_reach), or every row for a collider whose own queries do not walk
// its tree (member_tree_walks) and for a bound that is not finite, has a radius below 0 or reaches
// too far for the squares in f32.
NearRows near_ball(const Collider& col, const Sphere& bound, float extra);

// The rows of the collider's tree near the ball, as near_ball finds them, for a tree that covers
// the collider's rows (member_tree_covers), which the caller has asked.
NearRows rows_near_ball(const Collider& col, const Sphere& bound, float extra);

// The same for the argument of collides_other, whose tree picks its members near self wherever it
// covers its rows.
NearRows other_rows_near_ball(const Collider& other, const Sphere& bound, float extra);

// The rows one query of the collider visits where its tree serves it, and its clouds' scope: those
// `picked` lists where collides_other has picked them (the rows near every member of the other
// side, each of which asks with them), else the rows of the tree near the query's `reach` grown
// by how far the clouds' screens reach past it toward a row (clouds_reach_past, of the query's
// `bound` and `slack`); the clouds over those rows, or every cloud where that reach has no bound.
class QueryRows {
 public:
  QueryRows(const Collider& col, const Sphere& reach, const Sphere& bound, const BoundSlack& slack,
            const NearRows* picked);
  const NearRows& near() const { return picked_ ? *picked_ : own_; }
  RowScope clouds() const { return clouds_every_ ? kEveryRow : near().of(kCloudRows); }

 private:
  QueryRows(const Collider& col, const Sphere& reach, float past, const NearRows* picked);
  NearRows own_;
  const NearRows* picked_;
  bool clouds_every_;
};

// The rows of a collider too small for a tree (fewer than kTreeRows): each held row's box as a tree
// would hold it, grown by `margin`, the box around them all, and the loose rows apart; `held`
// false where the collider has too many rows.
struct FewRows {
  AxisBox box[kTreeRows];
  AxisBox all;
  RowRef held[kTreeRows], loose[kTreeRows];
  std::size_t held_count = 0, loose_count = 0;
  bool fits = false;
};
void few_rows(const Collider& c, float margin, FewRows& out);

// The rows of `big`'s tree whose boxes meet the box of some held row of `few` (a collider without a
// tree), and big's loose rows, into `near` (NearRows::Listed): one walk for the box around few's
// rows, each row found then against few's boxes. A member of either whose row lies farther from
// every row of the other than their tests can reach past them (the held boxes, grown by the margin
// of their clouds) touches none of them. Gives a bit for each held row of few (bit k for held[k])
// whose box meets one of the rows found in the tree.
std::uint64_t rows_near_few(const Collider& big, const FewRows& few, NearRows& near);

// The same for two trees, descended together over the pairs of their nodes whose boxes meet, each
// pair once: the rows of each side whose boxes meet one of the other's (grown by `margin`), and
// each side's loose rows; the other's every row where a side has loose rows (a loose row may reach
// any). Both trees cover their colliders' rows.
struct PairRows {
  NearRows self{NearRows::Listed{}}, other{NearRows::Listed{}};
};
void rows_near_each_other(const Collider& self, const Collider& other, float margin, PairRows& out);

// The rows of `col` (whose tree covers its rows) whose members, asking `owner`, can touch one of
// owner's planes, lines or rays, which have no row: the rows of col's tree whose boxes reach one
// (as near_half_space and near_path find them for their queries), with col's loose rows, polygons
// and clouds (their tests read past their rows), into `out` (NearRows::Listed); col's every row
// for such a member that is not finite, or a path whose direction is taken as a point. Nothing for
// an owner without them.
void rows_near_rowless(const Collider& owner, const Collider& col, NearRows& out);

}  // namespace vrell
