/*
 * Turns a query's reach into the rows of each member set worth visiting, by walking the collider's
 * member tree with a test that passes or drops each node's boxes. Row numbers go into lists leased
 * from a per-thread stack and, where a kernel needs whole columns, the rows are copied into
 * scratch storage beside those lists. Input a walk cannot bound, such as a centre that is not
 * finite, yields a NearRows without lists, which stands for every row. The later functions pair
 * two colliders: a small one against a tree, two trees together, and members without rows against
 * a tree. Those append to lists that may hold duplicates until unique() runs.
 */
#include "collider/near_rows.h"

#include <algorithm>
#include <memory>

#include "collider/pointclouds.h"
#include "geom/stretch.h"
#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "column_kernels/bounds_columns.h"
#include "varying/fault.h"

namespace vrell {

namespace {

// A thread's lists, one per depth of queries asked inside others' walks.
struct Pool {
  // Held by pointer, so growing the vector for a nested query leaves the Lists that outer queries
  // still point to where they are.
  std::vector<std::unique_ptr<NearRows::Lists>> lists;
  // The number of leases out: entries below it are in use, those from it on are free for reuse.
  std::size_t depth = 0;
};

// Being per thread, it needs no lock, but a NearRows must be destroyed on the thread that made it,
// as release() lowers the calling thread's depth.
thread_local Pool pool;

}  // namespace

// Hands out the entry at the current depth, making it on first use. Only the row lists are
// emptied, and they keep their capacity; the gathered columns and sets stay stale until gathered()
// resets them. The depth rises after the allocation, so a throw there leaves the pool's count
// right.
NearRows::Lists* NearRows::lease() {
  if (pool.depth == pool.lists.size()) {
    pool.lists.reserve(pool.depth + 1);
    pool.lists.push_back(std::make_unique<Lists>());
  }
  Lists* l = pool.lists[pool.depth++].get();
  for (std::vector<std::uint32_t>& v : l->rows) v.clear();
  return l;
}

// Frees the topmost entry, whichever NearRows asks, so leases must end in the reverse of the order
// they began, as scoped objects do.
void NearRows::release() { --pool.depth; }

// Without lists the answer is false even for a collider that has no rows, since that state means
// every row.
bool NearRows::none() const {
  if (!lists_) return false;
  for (const std::vector<std::uint32_t>& v : lists_->rows)
    if (!v.empty()) return false;
  return true;
}

// Sorting brings equal rows together for the erase: {5, 2, 5} becomes {2, 5}. It reads the lists
// unchecked, so it needs a NearRows that has them.
void NearRows::unique() {
  for (std::vector<std::uint32_t>& v : lists_->rows) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  }
}

// Entry k of the result is row scope.rows[k] of the store, so a kernel's index k must be mapped
// back through the scope. A scope of every row returns before lists_ is read, which may be null
// then.
SphereColumns NearRows::gathered(const SphereSoa& store, RowScope scope) const {
  const SphereColumns all = sphere_columns(store);
  if (scope.every()) return all;
  Lists& l = *lists_;
  l.x.resize(scope.count);
  l.y.resize(scope.count);
  l.z.resize(scope.count);
  l.r.resize(scope.count);
  for (std::size_t k = 0; k < scope.count; ++k) {
    const std::uint32_t i = scope.rows[k];
    if (i >= all.n) lanewright::internal_fault("index out of range");
    l.x[k] = all.x[i], l.y[k] = all.y[i], l.z[k] = all.z[i], l.r[k] = all.r[i];
  }
  return {l.x.data(), l.y.data(), l.z.data(), l.r.data(), scope.count};
}

bool box_axes_orthonormal(const Vec3f (&axes)[3]) {
  return gram_excess(Mat3f{axes[0], axes[1], axes[2]}) <= 0x1p-16;
}

namespace {

// Row i of a capsule or cylinder store, or of a cuboid store, pushed onto another.
void push_row_of(CapsuleSoa& to, const CapsuleSoa& from, std::uint32_t i) {
  float row[kCapsuleColumns];
  capsule_soa_read_row(from, i, row);
  capsule_soa_push_row(to, row);
}

void push_row_of(CuboidSoa& to, const CuboidSoa& from, std::uint32_t i) {
  cuboid_soa_push(to, cuboid_soa_get(from, i));
}

// The rows of `scope` of the set and their bounds copied into `g`.
template <class Items>
const BoundedSet<Items>& gather_rows(const BoundedSet<Items>& set, RowScope scope, BoundedSet<Items>& g) {
  // Drops what an earlier gather left, so that items and bounds fill again from row 0 and stay in
  // step.
  g.items.count = 0;
  g.bounds.count = 0;
  const SphereColumns b = bounds_columns(set.bounds, set.items.count);
  for (std::size_t k = 0; k < scope.count; ++k) {
    const std::uint32_t i = scope.rows[k];
    // Checked before either push, so a bad row number faults before the item or its bound is read.
    if (i >= b.n) lanewright::internal_fault("index out of range");
    push_row_of(g.items, set.items, i);
    sphere_soa_push(g.bounds, {{b.x[i], b.y[i], b.z[i]}, b.r[i]});
  }
  return g;
}

bool finite(Vec3f v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The largest |x| + |y| + |z| over a box's corners, which bounds |c| + r of every row inside it.
double box_magnitude(const Vec3f& lo, const Vec3f& hi) {
  // Takes the farther end on each axis: lo (-3, 0, 1) and hi (2, 4, 5) give 3 + 4 + 5 = 12.
  return (std::max(std::fabs(double(lo.x)), std::fabs(double(hi.x))) +
          std::max(std::fabs(double(lo.y)), std::fabs(double(hi.y)))) +
         std::max(std::fabs(double(lo.z)), std::fabs(double(hi.z)));
}

// Boxes that only touch count as meeting; a NaN coordinate fails its comparison, so such a box
// meets nothing.
bool boxes_meet(const AxisBox& a, const AxisBox& b) {
  return a.lo.x <= b.hi.x && b.lo.x <= a.hi.x && a.lo.y <= b.hi.y && b.lo.y <= a.hi.y && a.lo.z <= b.hi.z &&
         b.lo.z <= a.hi.z;
}

// Appends without looking at what is already listed, so callers rely on unique() afterwards.
void add_every_row(const Collider& c, NearRows& out) {
  for (int s = 0; s < kRowSets; ++s)
    for (std::uint64_t i = 0; i < set_rows(c, s).count; ++i) out.add(row_ref(s, i));
}

AxisBox grown_box(const AxisBox& b, float m) {
  return {{b.lo.x - m, b.lo.y - m, b.lo.z - m}, {b.hi.x + m, b.hi.y + m, b.hi.z + m}};
}

// The held boxes of a collider's rows, each set's columns checked once, when a row of it is first
// read.
class SetColumns {
 public:
  explicit SetColumns(const Collider& c) : c_(c) {}
  AxisBox box(RowRef r) const {
    const int s = ref_set(r);
    if (s >= kRowSets) lanewright::internal_fault("index out of range");
    // Bit s tells whether of_[s] is filled: for set 3 the test reads bit 3 and the fill sets 8.
    // One bit per set limits kRowSets to 32.
    if (!(read_ >> s & 1)) {
      of_[s] = sphere_columns(set_rows(c_, s));
      read_ |= 1u << s;
    }
    return held_row_box(of_[s], ref_row(r));
  }

 private:
  const Collider& c_;
  mutable SphereColumns of_[kRowSets];
  mutable std::uint32_t read_ = 0;  // a bit for each set whose columns are in of_
};

}  // namespace

// For every row the set itself comes back and lists_ is not touched; otherwise the result is the
// leased copy, overwritten by the next gather of a capsule or cylinder set.
const CapsuleSet& NearRows::gathered(const CapsuleSet& set, RowScope scope) const {
  return scope.every() ? set : gather_rows(set, scope, lists_->capsules);
}

const CuboidSet& NearRows::gathered(const CuboidSet& set, RowScope scope) const {
  return scope.every() ? set : gather_rows(set, scope, lists_->cuboids);
}

NearRows rows_near_ball(const Collider& col, const Sphere& bound, float extra) {
  const Vec3f c = bound.center;
  // The radius and extra are tested as "not at least 0" so that NaN also falls back to every row,
  // where a plain "below 0" would let it through.
  if (!finite(c) || !(bound.radius >= 0.0f) || !(extra >= 0.0f)) return NearRows();
  const float r = walk_reach(c, bound.radius + extra);
  // With r at most 2^60, r * r is at most 2^120 and stays finite in f32; NaN and infinity fail the
  // test too.
  if (!(r <= 0x1p60f)) return NearRows();
  return NearRows(col.tree, BallReach{c, r * r});
}

NearRows near_ball(const Collider& col, const Sphere& bound, float extra) {
  return member_tree_walks(col.tree, col) ? rows_near_ball(col, bound, extra) : NearRows();
}

// Differs from near_ball only in the condition: the tree has to cover the rows, not to serve the
// collider's own queries.
NearRows other_rows_near_ball(const Collider& other, const Sphere& bound, float extra) {
  return member_tree_covers(other.tree, other) ? rows_near_ball(other, bound, extra) : NearRows();
}

QueryRows::QueryRows(const Collider& col, const Sphere& reach, const Sphere& bound, const BoundSlack& slack,
                     const NearRows* picked)
    : QueryRows(col, reach, clouds_reach_past(col, bound, slack), picked) {}

// A NaN `past` means the clouds' reach has no bound: the tree is then walked with no extra growth
// for the other sets, and the clouds take every row. With `picked`, own_ stays without lists, so
// no tree is walked and nothing is leased; the picked rows must outlive this object.
QueryRows::QueryRows(const Collider& col, const Sphere& reach, float past, const NearRows* picked)
    : own_(picked ? NearRows() : rows_near_ball(col, reach, past != past ? 0.0f : past)),
      picked_(picked),
      clouds_every_(past != past) {}

void few_rows(const Collider& c, float margin, FewRows& out) {
  out.held_count = out.loose_count = 0;
  FewRow rows[kTreeRows];
  std::size_t n = 0;
  out.fits = member_rows_of_few(c, rows, n);
  // An inverted box, so the first held row sets both ends. With no held row it stays inverted,
  // which is why rows_near_few looks at held_count before using it.
  Vec3f lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};
  for (std::size_t k = 0; k < n; ++k) {
    const FewRow& r = rows[k];
    if (!r.held) {
      out.loose[out.loose_count++] = r.ref;
      continue;
    }
    const float h = held_radius(r.c, r.r);
    // With centre x 5, held radius 2 and margin 1 the box spans 2 to 8 on x. The union below is
    // taken over these grown boxes, so it contains each of them.
    const AxisBox b = grown_box({{r.c.x - h, r.c.y - h, r.c.z - h}, {r.c.x + h, r.c.y + h, r.c.z + h}}, margin);
    // The box and the reference share one index, which is also the row's bit in the result of
    // rows_near_few.
    out.box[out.held_count] = b;
    out.held[out.held_count++] = r.ref;
    lo = {std::min(lo.x, b.lo.x), std::min(lo.y, b.lo.y), std::min(lo.z, b.lo.z)};
    hi = {std::max(hi.x, b.hi.x), std::max(hi.y, b.hi.y), std::max(hi.z, b.hi.z)};
  }
  out.all = {lo, hi};
}

// Big's loose rows are listed even when few has no held row. Few's own loose rows take no part
// here and set no bit, so the caller has to deal with them.
std::uint64_t rows_near_few(const Collider& big, const FewRows& few, NearRows& near) {
  for (RowRef r : big.tree.loose) near.add(r);
  std::uint64_t met = 0;
  if (few.held_count == 0) return met;
  const SetColumns rows(big);
  const RowRef* refs = big.tree.refs.data();
  member_tree_descend(big.tree, BoxReach{few.all}, [&](std::uint32_t at, int k) {
    const TreeNode& n = big.tree.nodes[at];
    for (std::uint32_t j = 0; j < n.count[k]; ++j) {
      // In a leaf lane, child[k] is the first of count[k] consecutive entries in refs.
      const RowRef r = refs[n.child[k] + j];
      const AxisBox b = rows.box(r);
      // One test against the box around all of few's rows spares the loop over each of them for a
      // row that misses it.
      if (!boxes_meet(b, few.all)) continue;
      std::uint64_t meets = 0;
      // A row meeting boxes 0 and 2 gives 5. One bit per held row limits held_count to 64.
      for (std::size_t f = 0; f < few.held_count; ++f) meets |= std::uint64_t{boxes_meet(b, few.box[f])} << f;
      if (meets != 0) near.add(r);
      met |= meets;
    }
    return false;
  });
  return met;
}

namespace {

// One side of a pair of trees in the descent: child `lane` of node `at`, or every child of it
// (lane -1).
struct Side {
  std::uint32_t at;
  int lane;
};

struct Pair {
  Side self, other;
};

// Gives a mask of lanes to visit: lane 2 gives 4, and -1 gives the node's lanes.
unsigned side_lanes(const TreeNode& n, int lane) { return lane < 0 ? node_lanes(n) : 1u << lane; }

AxisBox lane_box_of(const TreeNode& n, int k) {
  return {{n.lo[0][k], n.lo[1][k], n.lo[2][k]}, {n.hi[0][k], n.hi[1][k], n.hi[2][k]}};
}

// The sum of the three edges, 9 for a box of 2 by 3 by 4; it only picks which node to open, so its
// rounding cannot lose a pair.
float box_size(const AxisBox& b) { return ((b.hi.x - b.lo.x) + (b.hi.y - b.lo.y)) + (b.hi.z - b.lo.z); }

}  // namespace

void rows_near_each_other(const Collider& self, const Collider& other, float margin, PairRows& out) {
  const MemberTree &a = self.tree, &b = other.tree;
  for (RowRef r : a.loose) out.self.add(r);
  for (RowRef r : b.loose) out.other.add(r);
  // A loose row of either side may reach any row of the other: the other's every row.
  const bool every_self = !b.loose.empty(), every_other = !a.loose.empty();
  if (every_self) add_every_row(self, out.self);
  if (every_other) add_every_row(other, out.other);
  // Without nodes on one side there are no held rows to pair, and with both sides fully listed the
  // descent could add nothing. If just one side is fully listed it still runs, to find the other's
  // rows.
  if (!a.nodes.empty() && !b.nodes.empty() && !(every_self && every_other)) {
    const SetColumns self_rows(self), other_rows(other);
    // The pairs of sides whose boxes meet, self's grown by the margin: each lane of self's side
    // against the four of other's at once; where either child is a node, the larger (or the one
    // node) is taken apart, the other kept, so that each pair of children is met once.
    std::vector<Pair> stack;
    stack.reserve(64);
    stack.push_back({{0, -1}, {0, -1}});
    while (!stack.empty()) {
      // Copied out before the pop, since the pushes below reuse or move the stack's storage.
      const Pair p = stack.back();
      stack.pop_back();
      const TreeNode &x = a.nodes[p.self.at], &y = b.nodes[p.other.at];
      const unsigned ys = side_lanes(y, p.other.lane);
      // Visits the set bits from lowest to highest, clearing one each time: 0b0110 gives lanes 1
      // and 2.
      for (unsigned xs = side_lanes(x, p.self.lane); xs != 0; xs &= xs - 1) {
        const int i = std::countr_zero(xs);
        const AxisBox xb = grown_box(lane_box_of(x, i), margin);
        // The mask `ys` keeps a side held at one lane to that lane; without it, its sibling lanes
        // would be met again by each pair pushed from here.
        for (unsigned meet = BoxReach{xb}(y) & ys; meet != 0; meet &= meet - 1) {
          const int j = std::countr_zero(meet);
          const bool x_leaf = x.count[i] != 0, y_leaf = y.count[j] != 0;
          // A leaf cannot be opened, so self's node is opened when other's child is a leaf or no
          // larger; a tie opens self's. Opening the larger shrinks the boxes fastest, and each
          // push goes one level down, so the descent ends.
          if (!x_leaf && (y_leaf || box_size(xb) >= box_size(lane_box_of(y, j)))) {
            stack.push_back({{x.child[i], -1}, {p.other.at, j}});
            continue;
          }
          if (!y_leaf) {
            stack.push_back({{p.self.at, i}, {y.child[j], -1}});
            continue;
          }
          // Two leaves: their rows by their own boxes.
          for (std::uint32_t u = 0; u < x.count[i]; ++u) {
            const RowRef rs = a.refs[x.child[i] + u];
            // The margin goes on self's box alone, as in the node test above; growing both would
            // count it twice.
            const AxisBox bs = grown_box(self_rows.box(rs), margin);
            for (std::uint32_t v = 0; v < y.count[j]; ++v) {
              const RowRef ro = b.refs[y.child[j] + v];
              if (!boxes_meet(bs, other_rows.box(ro))) continue;
              // A side already listed in full is not added to. Otherwise a row is added once for
              // each partner it meets, and the final unique() removes the repeats.
              if (!every_self) out.self.add(rs);
              if (!every_other) out.other.add(ro);
            }
          }
        }
      }
    }
  }
  out.self.unique();
  out.other.unique();
}

namespace {

// The test near_half_space walks a tree with: each lane whose box reaches the half-space.
struct HalfSpaceReach {
  Vec3f n;
  double nl1, limit;

  unsigned operator()(const TreeNode& node) const {
    return each_lane(node, [&](const Vec3f& lo, const Vec3f& hi) {
      // The least value lies at one corner: lo on axes where n is not negative, hi on the others.
      // For n = (0, -1, 0) and y from 2 to 5 it is -5.
      const double least = ((n.x >= 0.0f ? double(n.x) * lo.x : double(n.x) * hi.x) +
                            (n.y >= 0.0f ? double(n.y) * lo.y : double(n.y) * hi.y)) +
                           (n.z >= 0.0f ? double(n.z) * lo.z : double(n.z) * hi.z);
      return least <= limit + 0x1p-14 * nl1 * box_magnitude(lo, hi);
    });
  }
};

bool half_space_bounded(const Plane& plane) { return finite(plane.normal) && std::isfinite(plane.d); }

HalfSpaceReach half_space_reach(const MemberTree& tree, const Plane& plane) {
  const Vec3f n = plane.normal;
  // Squared in f64, where no finite f32 component can overflow.
  const double len = std::sqrt((double(n.x) * n.x + double(n.y) * n.y) + double(n.z) * n.z);
  const double reach = tree.reach;
  // For a normal of length 0.5 and a tree reach of 10 the limit grows by about 5, besides the
  // rounding slack.
  const double limit = plane.d + 0x1p-14 * std::fabs(double(plane.d)) +
                       (len < 1.0 ? (1.0 - len) * reach * (1.0 + 0x1p-14) : 0.0);
  return {n, magnitude<double>(n), limit};
}

// The test near_path walks a tree with: each lane whose box's ball comes near the path.
struct PathReach {
  Vec3f origin, dir;
  // `inv` is 1 / |dir|^2, which lets the direction stay unnormalized, and `base` is the origin's
  // share of the rounding slack.
  double inv, base;
  bool ray;

  unsigned operator()(const TreeNode& node) const {
    const double ux = dir.x, uy = dir.y, uz = dir.z;
    return each_lane(node, [&](const Vec3f& lo, const Vec3f& hi) {
      const double bx = (double(lo.x) + hi.x) * 0.5, by = (double(lo.y) + hi.y) * 0.5, bz = (double(lo.z) + hi.z) * 0.5;
      const double hx = (double(hi.x) - lo.x) * 0.5, hy = (double(hi.y) - lo.y) * 0.5, hz = (double(hi.z) - lo.z) * 0.5;
      const double dx = bx - origin.x, dy = by - origin.y, dz = bz - origin.z;
      // The parameter of the path's point nearest the box's centre. A ray clamps it to 0, so a box
      // behind the origin is measured from the origin itself.
      double t = ((dx * ux + dy * uy) + dz * uz) * inv;
      if (ray && t < 0.0) t = 0.0;
      const double ex = dx - ux * t, ey = dy - uy * t, ez = dz - uz * t;
      // The box is replaced by the ball through its corners: half extents (1, 2, 2) give radius 3.
      // This may pass a lane whose box the path misses, but not drop one it crosses.
      const double reach = std::sqrt((hx * hx + hy * hy) + hz * hz) + 0x1p-12 * (base + box_magnitude(lo, hi));
      return (ex * ex + ey * ey) + ez * ez <= reach * reach;
    });
  }
};

// The bound on the length also keeps path_reach from dividing by zero.
bool path_bounded(Vec3f origin, Vec3f dir) { return finite(origin) && finite(dir) && length_squared(dir) > 0x1p-23f; }

// Only an s0 of exactly 0 makes a ray; any other value is walked as a full line.
PathReach path_reach(Vec3f origin, Vec3f dir, float s0) {
  const double ux = dir.x, uy = dir.y, uz = dir.z;
  return {origin, dir, 1.0 / ((ux * ux + uy * uy) + uz * uz), magnitude<double>(origin), s0 == 0.0f};
}

}  // namespace

NearRows near_half_space(const Collider& col, const Plane& plane) {
  if (!member_tree_walks(col.tree, col) || !half_space_bounded(plane)) return NearRows();
  return NearRows(col.tree, half_space_reach(col.tree, plane));
}

NearRows near_path(const Collider& col, Vec3f origin, Vec3f dir, float s0) {
  if (!member_tree_walks(col.tree, col) || !path_bounded(origin, dir)) return NearRows();
  return NearRows(col.tree, path_reach(origin, dir, s0));
}

// Walks col's tree once per plane, line and ray, so a row near several is listed several times
// until the caller runs unique(). The tree's coverage is not checked here and is the caller's to
// ensure.
void rows_near_rowless(const Collider& owner, const Collider& col, NearRows& out) {
  const ShapeKindMask m = owner.mask;
  if ((m & (kMaskPlanes | kMaskLines | kMaskRays)) == 0) return;
  const MemberTree& tree = col.tree;
  const auto add = [&](RowRef r) {
    out.add(r);
    return false;
  };
  for (const Plane& p : owner.planes) {
    // Returning at once loses nothing: with every row listed, the remaining members and the
    // polygon and cloud loops could add only repeats.
    if (!half_space_bounded(p)) return add_every_row(col, out);
    member_tree_walk(tree, half_space_reach(tree, p), add);
  }
  for (const Line& l : owner.lines) {
    if (!path_bounded(l.origin, l.dir)) return add_every_row(col, out);
    member_tree_walk(tree, path_reach(l.origin, l.dir, -INFINITY), add);
  }
  for (const Ray& r : owner.rays) {
    if (!path_bounded(r.origin, r.dir)) return add_every_row(col, out);
    member_tree_walk(tree, path_reach(r.origin, r.dir, 0.0f), add);
  }
  // A polygon's tests read its corners and a cloud's its own frame, wherever its row lies.
  for (std::uint64_t i = 0; i < col.polygons.items.size(); ++i) out.add(row_ref(kPolygonRows, i));
  for (std::uint64_t i = 0; i < col.pointclouds.items.size(); ++i) out.add(row_ref(kCloudRows, i));
}

}  // namespace vrell
