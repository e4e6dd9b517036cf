#include "collider/near_rows.h"

#include <algorithm>
#include <memory>

#include "collider/row_box.h"
#include "geom/stretch.h"
#include "shape_soa/capsule_soa.h"
#include "shape_soa/cuboid_soa.h"
#include "soa/bounds_columns.h"
#include "varying/fault.h"

namespace vrell {

namespace {

// A thread's lists, one per depth of queries asked inside others' walks.
struct Pool {
  std::vector<std::unique_ptr<NearRows::Lists>> lists;
  std::size_t depth = 0;
};

thread_local Pool pool;

}  // namespace

NearRows::Lists* NearRows::lease() {
  if (pool.depth == pool.lists.size())
    pool.lists.push_back(std::make_unique<Lists>());
  Lists* l = pool.lists[pool.depth++].get();
  for (std::vector<std::uint32_t>& v : l->rows) v.clear();
  return l;
}

void NearRows::release() { --pool.depth; }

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

Sphere box_reach(const Cuboid& box, const MemberTree& tree) {
  const float h = length(box.half_extents);
  return {box.center, h + (h + tree.reach) * 0x1p-15f};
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
  g.items.count = 0;
  g.bounds.count = 0;
  const SphereColumns b = bounds_columns(set.bounds, set.items.count);
  for (std::size_t k = 0; k < scope.count; ++k) {
    const std::uint32_t i = scope.rows[k];
    if (i >= b.n) lanewright::internal_fault("index out of range");
    push_row_of(g.items, set.items, i);
    sphere_soa_push(g.bounds, {{b.x[i], b.y[i], b.z[i]}, b.r[i]});
  }
  return g;
}

}  // namespace

const CapsuleSet& NearRows::gathered(const CapsuleSet& set, RowScope scope) const {
  return scope.every() ? set : gather_rows(set, scope, lists_->capsules);
}

const CuboidSet& NearRows::gathered(const CuboidSet& set, RowScope scope) const {
  return scope.every() ? set : gather_rows(set, scope, lists_->cuboids);
}

NearRows rows_near_ball(const Collider& col, const Sphere& bound, float extra) {
  const MemberTree& tree = col.tree;
  const Vec3f c = bound.center;
  if (!(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z)) || !(bound.radius >= 0.0f) ||
      !(extra >= 0.0f))
    return NearRows();
  const float r = (bound.radius + extra) + walk_margin(tree, c, bound.radius + extra);
  if (!(r <= 0x1p60f)) return NearRows();
  return NearRows(tree, BallReach{c, r * r});
}

NearRows near_ball(const Collider& col, const Sphere& bound, float extra) {
  return member_tree_walks(col.tree, col) ? rows_near_ball(col, bound, extra) : NearRows();
}

NearRows other_rows_near_ball(const Collider& other, const Sphere& bound, float extra) {
  return member_tree_covers(other.tree, other) ? rows_near_ball(other, bound, extra) : NearRows();
}

namespace {

bool finite(Vec3f v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

double l1(Vec3f v) { return (std::fabs(double(v.x)) + std::fabs(double(v.y))) + std::fabs(double(v.z)); }

}  // namespace

namespace {

bool boxes_meet(const AxisBox& a, const Vec3f& lo, const Vec3f& hi) {
  return a.lo.x <= hi.x && lo.x <= a.hi.x && a.lo.y <= hi.y && lo.y <= a.hi.y && a.lo.z <= hi.z && lo.z <= a.hi.z;
}

AxisBox grown_box(const Vec3f& lo, const Vec3f& hi, float m) {
  return {{lo.x - m, lo.y - m, lo.z - m}, {hi.x + m, hi.y + m, hi.z + m}};
}

// Whether some row of the tree (not its loose rows) has a box that meets `b`.
bool some_row_meets(const MemberTree& tree, const SphereColumns (&sets)[kRowSets], const AxisBox& b) {
  if (tree.nodes.empty()) return false;
  std::uint32_t stack[kTreeDepth + 2];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const TreeNode& n = tree.nodes[stack[--top]];
    if (!boxes_meet(b, n.lo, n.hi)) continue;
    if (n.count == 0) {
      stack[top++] = n.first + 1;
      stack[top++] = n.first;
      continue;
    }
    for (std::uint32_t k = 0; k < n.count; ++k) {
      const RowRef r = tree.refs[n.first + k];
      const AxisBox row = row_box(sets[ref_set(r)], ref_row(r));
      if (boxes_meet(b, row.lo, row.hi)) return true;
    }
  }
  return false;
}

}  // namespace

NearRows near_rows_of(const Collider& other, const Collider& self, float margin) {
  if (!member_tree_covers(other.tree, other) || !(margin >= 0.0f)) return NearRows();
  SphereColumns self_rows[kRowSets], other_rows[kRowSets];
  for (int s = 0; s < kRowSets; ++s) {
    self_rows[s] = sphere_columns(set_rows(self, s));
    other_rows[s] = sphere_columns(set_rows(other, s));
  }
  const MemberTree& t = other.tree;
  if (member_tree_covers(self.tree, self)) {
    if (!self.tree.loose.empty()) return NearRows();
    return NearRows(NearRows::Filled{}, [&](auto&& take) {
      for (RowRef r : t.loose) take(r);
      if (t.nodes.empty()) return;
      // Down other's tree while its boxes meet a row of self; a leaf's rows each by their own box.
      std::uint32_t stack[kTreeDepth + 2];
      int top = 0;
      stack[top++] = 0;
      while (top > 0) {
        const TreeNode& n = t.nodes[stack[--top]];
        if (!some_row_meets(self.tree, self_rows, grown_box(n.lo, n.hi, margin))) continue;
        if (n.count == 0) {
          stack[top++] = n.first + 1;
          stack[top++] = n.first;
          continue;
        }
        for (std::uint32_t k = 0; k < n.count; ++k) {
          const RowRef r = t.refs[n.first + k];
          const AxisBox row = row_box(other_rows[ref_set(r)], ref_row(r));
          if (some_row_meets(self.tree, self_rows, grown_box(row.lo, row.hi, margin))) take(r);
        }
      }
    });
  }
  // Self without a tree: each of its rows down other's tree, the rows found once each.
  for (int s = 0; s < kRowSets; ++s)
    for (std::size_t i = 0; i < self_rows[s].n; ++i)
      if (!member_row_held(self, row_ref(s, i))) return NearRows();
  std::vector<RowRef> found(t.loose);
  for (int s = 0; s < kRowSets; ++s)
    for (std::size_t i = 0; i < self_rows[s].n; ++i) {
      const AxisBox b = row_box(self_rows[s], i);
      const AxisBox near = grown_box(b.lo, b.hi, margin);
      member_tree_walk(t, [&](const Vec3f& lo, const Vec3f& hi) { return boxes_meet(near, lo, hi); }, [&](RowRef r) {
        if (ref_set(r) < kRowSets && ref_row(r) < other_rows[ref_set(r)].n) {
          const AxisBox row = row_box(other_rows[ref_set(r)], ref_row(r));
          if (boxes_meet(near, row.lo, row.hi)) found.push_back(r);
        } else {
          found.push_back(r);
        }
      });
    }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return NearRows(NearRows::Filled{}, [&](auto&& take) {
    for (RowRef r : found) take(r);
  });
}

NearRows near_half_space(const Collider& col, const Plane& plane) {
  const MemberTree& tree = col.tree;
  if (!member_tree_walks(tree, col) || !finite(plane.normal) || !std::isfinite(plane.d)) return NearRows();
  const Vec3f n = plane.normal;
  const double len = std::sqrt((double(n.x) * n.x + double(n.y) * n.y) + double(n.z) * n.z);
  const double reach = tree.reach;
  const double limit = plane.d + 0x1p-14 * (l1(n) * reach + std::fabs(double(plane.d))) +
                       (len < 1.0 ? (1.0 - len) * reach * (1.0 + 0x1p-14) : 0.0);
  return NearRows(tree, [n, limit](const Vec3f& lo, const Vec3f& hi) {
    const double least = ((n.x >= 0.0f ? double(n.x) * lo.x : double(n.x) * hi.x) +
                          (n.y >= 0.0f ? double(n.y) * lo.y : double(n.y) * hi.y)) +
                         (n.z >= 0.0f ? double(n.z) * lo.z : double(n.z) * hi.z);
    return least <= limit;
  });
}

NearRows near_path(const Collider& col, Vec3f origin, Vec3f dir, float s0) {
  const MemberTree& tree = col.tree;
  if (!member_tree_walks(tree, col) || !finite(origin) || !finite(dir) || !(length_squared(dir) > 0x1p-23f))
    return NearRows();
  const double ux = dir.x, uy = dir.y, uz = dir.z;
  const double inv = 1.0 / ((ux * ux + uy * uy) + uz * uz);
  const double margin = 0x1p-12 * (l1(origin) + double(tree.reach));
  const bool ray = s0 == 0.0f;
  return NearRows(tree, [=](const Vec3f& lo, const Vec3f& hi) {
    const double bx = (double(lo.x) + hi.x) * 0.5, by = (double(lo.y) + hi.y) * 0.5, bz = (double(lo.z) + hi.z) * 0.5;
    const double hx = (double(hi.x) - lo.x) * 0.5, hy = (double(hi.y) - lo.y) * 0.5, hz = (double(hi.z) - lo.z) * 0.5;
    const double dx = bx - origin.x, dy = by - origin.y, dz = bz - origin.z;
    double t = ((dx * ux + dy * uy) + dz * uz) * inv;
    if (ray && t < 0.0) t = 0.0;
    const double ex = dx - ux * t, ey = dy - uy * t, ez = dz - uz * t;
    const double reach = std::sqrt((hx * hx + hy * hy) + hz * hz) + margin;
    return (ex * ex + ey * ey) + ez * ez <= reach * reach;
  });
}

}  // namespace vrell
