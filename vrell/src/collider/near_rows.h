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
#include "geom/vec3f.h"
#include "shape_soa/row_scope.h"
#include "shapes/records.h"
#include "soa/sphere_columns.h"

namespace vrell {

// The lists of one query, leased from its thread's pool for the query's life: a query asked inside
// another's walk (collides_other) takes the next lists, so none is overwritten while read.
class NearRows {
 public:
  // Every row of every set.
  NearRows() = default;
  // The rows of the tree's leaves whose boxes pass near(lo, hi), and its loose rows.
  template <class Near>
  NearRows(const MemberTree& tree, Near&& near) : lists_(lease()) {
    member_tree_walk(tree, near, [&](RowRef r) { lists_->rows[ref_set(r)].push_back(ref_row(r)); });
  }
  // The rows that fill(take) hands to take(ref), each once.
  struct Filled {};
  template <class Fill>
  NearRows(Filled, Fill&& fill) : lists_(lease()) {
    fill([&](RowRef r) { lists_->rows[ref_set(r)].push_back(ref_row(r)); });
  }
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

// What the tree walk adds to a query's reach: its box tests and the rows' boxes are rounded in f32,
// each by a few units of 2^-24 of the magnitudes involved, and the tests of a cylinder whose rdv is
// near its axis's (rdv_near_its_axis) reach past its row by at most 2^-17 of its axis, at most
// 2^-16 of the tree's reach; a reach grown by 2^-15 of those magnitudes passes every box that holds
// a row the exact screens pass.
inline float walk_margin(const MemberTree& tree, Vec3f c, float r) {
  const double m = ((std::fabs(double(c.x)) + std::fabs(double(c.y))) + std::fabs(double(c.z))) + r + tree.reach;
  return static_cast<float>(m * 0x1p-15);
}

// The ball (c, r) against a box: the squared distance from c to the box, f32, against r^2; c and
// the boxes finite (the tree holds finite rows only).
struct BallReach {
  Vec3f c;
  float r2;

  static float gap(float lo, float hi, float c) { return std::max(std::max(lo - c, c - hi), 0.0f); }
  bool operator()(const Vec3f& lo, const Vec3f& hi) const {
    const float dx = gap(lo.x, hi.x, c.x), dy = gap(lo.y, hi.y, c.y), dz = gap(lo.z, hi.z, c.z);
    return (dx * dx + dy * dy) + dz * dz <= r2;
  }
};

// Whether a box's three axes are orthonormal up to the rounding of f32 maps (every singular value s
// with |s^2 - 1| at most 2^-16), so that the box kernels, which project onto the axes as stored,
// reach no farther than box_reach.
bool box_axes_orthonormal(const Vec3f (&axes)[3]);

// The ball of a box: its centre and |half_extents|, grown by 2^-15 of |half_extents| plus the
// tree's reach, which covers what axes that far from orthonormal add to the reach of a row.
Sphere box_reach(const Cuboid& box, const MemberTree& tree);

// The rows whose boxes reach the half-space dot(n, x) <= d of a plane query, whose members' tests
// reach their rows' balls: the least of dot(n, x) over a box, f64, against d grown by 2^-14 of the
// magnitudes and, for a normal shorter than 1, by the tree's reach times 1 - |n| (a member's
// radius counts along n in units of |n|). Every row for a plane not finite.
NearRows near_half_space(const Collider& col, const Plane& plane);

// The rows whose boxes' balls come near the path origin + s dir, s >= s0 (-inf for a line, 0 for
// a ray), within 2^-12 of the magnitudes: every row for a path not finite or whose direction the
// members' tests take as the point at its origin (|dir|^2 at most 2^-23).
NearRows near_path(const Collider& col, Vec3f origin, Vec3f dir, float s0);

// The rows of `other`'s tree whose boxes come within `margin` of the box of some row of `self`, and
// other's loose rows: a member of other whose row lies farther from every row of self than its
// tests and theirs can reach past them touches no member of self. Self's rows through its tree, or
// one by one where it has none (a row that a tree would not hold, loose, then makes it every row);
// every row where other has no tree covering its rows or self has loose rows.
NearRows near_rows_of(const Collider& other, const Collider& self, float margin);

// The rows near the ball `bound` grown by `extra` (the most any set's screen grows it by), or every
// row for a collider whose own queries do not walk its tree (member_tree_walks) and for a bound
// that is not finite, has a radius below 0 or reaches too far for the squares in f32.
NearRows near_ball(const Collider& col, const Sphere& bound, float extra);

// The rows of the collider's tree near the ball, as near_ball and other_rows_near_ball find them,
// for a tree that covers the collider's rows (member_tree_covers), which the caller has asked: the
// collider's own query once it has asked member_tree_walks.
NearRows rows_near_ball(const Collider& col, const Sphere& bound, float extra);

// The same for the argument of collides_other, whose tree picks its members near self wherever it
// covers its rows.
NearRows other_rows_near_ball(const Collider& other, const Sphere& bound, float extra);

}  // namespace vrell
