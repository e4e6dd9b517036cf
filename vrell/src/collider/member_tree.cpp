#include "collider/member_tree.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "collider/collider.h"
#include "shape_soa/capsule_soa.h"
#include "shape_soa/cuboid_soa.h"
#include "shape_soa/store_columns.h"
#include "shapes/derive.h"
#include "soa/sphere_columns.h"
#include "varying/fault.h"

namespace vrell {

namespace {

struct Row {
  Vec3f c;
  float r;
};

// The rows of every set, their columns checked once.
struct RowTable {
  SphereColumns sets[kRowSets];

  explicit RowTable(const Collider& c) {
    for (int s = 0; s < kRowSets; ++s) sets[s] = sphere_columns(set_rows(c, s));
  }
  Row operator()(RowRef ref) const {
    const SphereColumns& s = sets[ref_set(ref) < kRowSets ? ref_set(ref) : 0];
    const std::uint32_t i = ref_row(ref);
    if (ref_set(ref) >= kRowSets || i >= s.n) lanewright::internal_fault("index out of range");
    return {{s.x[i], s.y[i], s.z[i]}, s.r[i]};
  }
};

// A row that a box can bound: finite values and a radius not below 0.
bool boxable(const Row& r) {
  return std::isfinite(r.c.x) && std::isfinite(r.c.y) && std::isfinite(r.c.z) && std::isfinite(r.r) && r.r >= 0.0f;
}

bool axes_orthonormal(const Vec3f (&a)[3]) {
  const float g[3][3] = {{dot(a[0], a[0]) - 1.0f, dot(a[0], a[1]), dot(a[0], a[2])},
                         {dot(a[1], a[0]), dot(a[1], a[1]) - 1.0f, dot(a[1], a[2])},
                         {dot(a[2], a[0]), dot(a[2], a[1]), dot(a[2], a[2]) - 1.0f}};
  for (const auto& row : g)
    if (!(std::fabs(row[0]) + std::fabs(row[1]) + std::fabs(row[2]) <= 0x1p-16f)) return false;
  return true;
}

}  // namespace

bool rdv_near_its_axis(float rdv, Vec3f dir) {
  const float want = rdv_of(dir);
  if (rdv == want) return true;
  return want > 0.0f && std::fabs(rdv - want) <= want * 0x1p-17f;
}

namespace {

// A member whose tests of every kind stay inside its row (the screens of the queries without a
// bound of their own, planes, lines and rays, are the tree's boxes alone): a radius and half
// extents not below 0, the axes of a box orthonormal (its tests project onto them as stored), a
// cylinder's rdv near the one its axis derives (a state edited by hand may hold another).
bool regular_capsule(const Capsule& k) { return k.radius >= 0.0f; }

bool regular_cylinder(const Cylinder& y) { return y.radius >= 0.0f && rdv_near_its_axis(y.rdv, y.dir); }

bool regular_box(const Cuboid& b) {
  return b.half_extents.x >= 0.0f && b.half_extents.y >= 0.0f && b.half_extents.z >= 0.0f && axes_orthonormal(b.axes);
}

bool regular(const Collider& c, RowRef ref) {
  const std::uint32_t i = ref_row(ref);
  switch (ref_set(ref)) {
    case kCapsuleRows: return regular_capsule(capsule_soa_get<CapsuleKind>(c.capsules.items, i));
    case kCylinderRows: return regular_cylinder(capsule_soa_get<CylinderKind>(c.cylinders.items, i));
    case kCuboidRows: return regular_box(cuboid_soa_get(c.cuboids.items, i));
    case kPolytopeRows:
      if (i >= c.polytopes.items.size()) lanewright::internal_fault("index out of range");
      return regular_box(c.polytopes.items[i].obb);
    default: return true;
  }
}

// `regular` for many rows: the capsule, cylinder and cuboid columns checked once.
class RegularRows {
 public:
  explicit RegularRows(const Collider& c)
      : c_(c),
        capsules_(capsule_columns(c.capsules.items, kCapsuleColumns)),
        cylinders_(capsule_columns(c.cylinders.items, kCapsuleColumns)),
        cuboids_(cuboid_columns(c.cuboids.items)) {}

  bool operator()(RowRef ref) const {
    const std::uint32_t i = ref_row(ref);
    switch (ref_set(ref)) {
      case kCapsuleRows: return at(capsules_, i, 6) >= 0.0f;
      case kCylinderRows:
        return at(cylinders_, i, 6) >= 0.0f &&
               rdv_near_its_axis(at(cylinders_, i, 7), {at(cylinders_, i, 3), at(cylinders_, i, 4), at(cylinders_, i, 5)});
      case kCuboidRows: {
        const CuboidColumns& b = cuboids_;
        if (i >= b.n) lanewright::internal_fault("index out of range");
        const Vec3f axes[3] = {{b.c[3][i], b.c[4][i], b.c[5][i]}, {b.c[6][i], b.c[7][i], b.c[8][i]},
                               {b.c[9][i], b.c[10][i], b.c[11][i]}};
        return b.c[12][i] >= 0.0f && b.c[13][i] >= 0.0f && b.c[14][i] >= 0.0f && axes_orthonormal(axes);
      }
      default: return regular(c_, ref);
    }
  }

 private:
  static float at(const CapsuleColumns& k, std::uint32_t i, int column) {
    if (i >= k.n) lanewright::internal_fault("index out of range");
    return k.c[column][i];
  }

  const Collider& c_;
  CapsuleColumns capsules_, cylinders_;
  CuboidColumns cuboids_;
};

// Above |x| + |y| + |z| + r however the sum rounds (at most 3 units of 2^-24 of it).
float reach_of(const Row& r) {
  const float s = ((std::fabs(r.c.x) + std::fabs(r.c.y)) + std::fabs(r.c.z)) + r.r;
  return s * (1.0f + 0x1p-20f) + 0x1p-126f;
}

struct Box {
  Vec3f lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};

  void add(const Row& r) {
    lo = {std::min(lo.x, r.c.x - r.r), std::min(lo.y, r.c.y - r.r), std::min(lo.z, r.c.z - r.r)};
    hi = {std::max(hi.x, r.c.x + r.r), std::max(hi.y, r.c.y + r.r), std::max(hi.z, r.c.z + r.r)};
  }
  void add(const Vec3f& l, const Vec3f& h) {
    lo = {std::min(lo.x, l.x), std::min(lo.y, l.y), std::min(lo.z, l.z)};
    hi = {std::max(hi.x, h.x), std::max(hi.y, h.y), std::max(hi.z, h.z)};
  }
};

// Half the surface of a box (its three face areas), f64 for the comparison of two growths.
double half_area(const Vec3f& lo, const Vec3f& hi) {
  const double x = double(hi.x) - lo.x, y = double(hi.y) - lo.y, z = double(hi.z) - lo.z;
  return x * y + y * z + z * x;
}

// The interleaved bits of three 10-bit coordinates.
std::uint32_t spread10(std::uint32_t v) {
  v &= 0x3FF;
  v = (v | v << 16) & 0x030000FF;
  v = (v | v << 8) & 0x0300F00F;
  v = (v | v << 4) & 0x030C30C3;
  v = (v | v << 2) & 0x09249249;
  return v;
}

// One row to be placed: its Morton code, its centre and its ref.
struct Item {
  std::uint32_t code;
  RowRef ref;
  Vec3f c;
};

// Items sorted by code (and by ref where codes tie): a comparison sort for a few thousand,
// else least significant digit first (three passes of 11 bits over 30).
void sort_by_code(std::vector<Item>& items) {
  if (items.size() < 4096) {
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.code != b.code ? a.code < b.code : a.ref < b.ref; });
    return;
  }
  std::vector<Item> other(items.size());
  for (int shift = 0; shift < 30; shift += 11) {
    std::uint32_t counts[2049] = {};
    for (const Item& it : items) ++counts[((it.code >> shift) & 0x7FF) + 1];
    for (int d = 0; d < 2048; ++d) counts[d + 1] += counts[d];
    for (const Item& it : items) other[counts[(it.code >> shift) & 0x7FF]++] = it;
    items.swap(other);
  }
}

// Where to part items b .. e - 1 (sorted by code): at the highest bit in which their codes differ,
// or, where every code is the same (rows in one cell), at the median of the longest axis of their
// centres. Both parts hold an item at least.
std::size_t part(std::vector<Item>& items, std::size_t b, std::size_t e) {
  const std::uint32_t first = items[b].code, last = items[e - 1].code;
  if (first != last) {
    const std::uint32_t bit = std::uint32_t{1} << (31 - __builtin_clz(first ^ last));
    const auto at = std::partition_point(items.begin() + b, items.begin() + e,
                                         [&](const Item& it) { return (it.code & bit) == 0; });
    return static_cast<std::size_t>(at - items.begin());
  }
  Box box;
  for (std::size_t i = b; i < e; ++i) box.add({items[i].c, 0.0f});
  const float dx = box.hi.x - box.lo.x, dy = box.hi.y - box.lo.y, dz = box.hi.z - box.lo.z;
  const int axis = dx >= dy && dx >= dz ? 0 : (dy >= dz ? 1 : 2);
  const std::size_t mid = b + (e - b) / 2;
  std::nth_element(items.begin() + b, items.begin() + mid, items.begin() + e, [&](const Item& p, const Item& q) {
    return axis == 0 ? p.c.x < q.c.x : axis == 1 ? p.c.y < q.c.y : p.c.z < q.c.z;
  });
  return mid;
}

// Leaf `at` over items b .. e - 1, in a new slot of its own.
void make_leaf(MemberTree& t, const RowTable& rows, const std::vector<Item>& items, std::size_t b, std::size_t e,
               std::uint32_t at) {
  const std::uint32_t slot = static_cast<std::uint32_t>(t.refs.size());
  t.refs.resize(t.refs.size() + kLeafRows, 0);
  Box box;
  for (std::size_t i = b; i < e; ++i) {
    t.refs[slot + (i - b)] = items[i].ref;
    box.add(rows(items[i].ref));
  }
  t.nodes[at] = {box.lo, box.hi, slot, static_cast<std::uint32_t>(e - b)};
}

// Node `at` over items b .. e - 1: a leaf, or two children made after it.
void make_node(MemberTree& t, const RowTable& rows, std::vector<Item>& items, std::size_t b, std::size_t e,
               std::uint32_t at, int depth) {
  if (e - b <= kLeafRows) return make_leaf(t, rows, items, b, e, at);
  if (depth >= kTreeDepth) lanewright::internal_fault("member tree too deep");
  const std::size_t m = part(items, b, e);
  const std::uint32_t kids = static_cast<std::uint32_t>(t.nodes.size());
  t.nodes.resize(t.nodes.size() + 2);
  make_node(t, rows, items, b, m, kids, depth + 1);
  make_node(t, rows, items, m, e, kids + 1, depth + 1);
  Box box;
  box.add(t.nodes[kids].lo, t.nodes[kids].hi);
  box.add(t.nodes[kids + 1].lo, t.nodes[kids + 1].hi);
  t.nodes[at] = {box.lo, box.hi, kids, 0};
}

std::uint64_t rows_in(const Collider& c, int set) { return set_rows(c, set).count; }

// Whether the sets' counts can be named by refs and reach kTreeRows.
bool worth_a_tree(const Collider& c) {
  std::uint64_t total = 0;
  for (int s = 0; s < kRowSets; ++s) {
    if (rows_in(c, s) > kRowMask) return false;
    total += rows_in(c, s);
  }
  return total >= kTreeRows;
}

}  // namespace

const SphereSoa& set_rows(const Collider& c, int set) {
  switch (set) {
    case kSphereRows: return c.spheres;
    case kCapsuleRows: return c.capsules.bounds;
    case kCuboidRows: return c.cuboids.bounds;
    case kCylinderRows: return c.cylinders.bounds;
    case kPolytopeRows: return c.polytopes.bounds;
    case kPolygonRows: return c.polygons.bounds;
    case kPointRows: return c.points.bounds;
    case kSegmentRows: return c.segments.bounds;
    case kCloudRows: return c.pointclouds.bounds;
  }
  lanewright::internal_fault("no such row set");
}

MemberTree member_tree_of(const Collider& c) {
  MemberTree t;
  for (int s = 0; s < kRowSets; ++s) t.rows += t.counts[s] = rows_in(c, s);
  if (!worth_a_tree(c)) return t;
  t.built = true;
  std::vector<Item> items;
  items.reserve(t.rows);
  Box centres;
  const RegularRows regular_rows(c);
  for (int s = 0; s < kRowSets; ++s) {
    const SphereColumns rows = sphere_columns(set_rows(c, s));
    for (std::size_t i = 0; i < rows.n; ++i) {
      const RowRef ref = row_ref(s, i);
      const Row r{{rows.x[i], rows.y[i], rows.z[i]}, rows.r[i]};
      if (!boxable(r) || !regular_rows(ref)) {
        t.loose.push_back(ref);
        continue;
      }
      items.push_back({0, ref, r.c});
      centres.add({r.c, 0.0f});
      t.reach = std::max(t.reach, reach_of(r));
    }
  }
  if (items.empty()) return t;
  // Codes of the centres in 1024 cells along each axis of their box (a flat axis in one cell).
  const Vec3f span = sub(centres.hi, centres.lo);
  const auto per_cell = [](float extent) { return extent > 0.0f ? 1023.0 / extent : 0.0; };
  const double kx = per_cell(span.x), ky = per_cell(span.y), kz = per_cell(span.z);
  const auto cell = [](float v, float lo, double k) {
    return static_cast<std::uint32_t>(std::clamp((double(v) - lo) * k, 0.0, 1023.0));
  };
  for (Item& it : items)
    it.code = spread10(cell(it.c.x, centres.lo.x, kx)) << 2 | spread10(cell(it.c.y, centres.lo.y, ky)) << 1 |
              spread10(cell(it.c.z, centres.lo.z, kz));
  sort_by_code(items);
  t.nodes.reserve(2 * (items.size() / (kLeafRows / 2) + 1));
  t.refs.reserve(items.size() * 2);
  t.nodes.resize(1);
  make_node(t, RowTable(c), items, 0, items.size(), 0, 0);
  return t;
}

bool member_row_held(const Collider& c, RowRef ref) {
  const RowTable rows(c);
  return boxable(rows(ref)) && regular(c, ref);
}

float member_rows_reach(const Collider& c) {
  if (c.tree.built) return c.tree.reach;
  float reach = 0.0f;
  for (int s = 0; s < kRowSets; ++s) {
    const SphereColumns rows = sphere_columns(set_rows(c, s));
    for (std::size_t i = 0; i < rows.n; ++i) {
      const Row r{{rows.x[i], rows.y[i], rows.z[i]}, rows.r[i]};
      if (boxable(r)) reach = std::max(reach, reach_of(r));
    }
  }
  return reach;
}

bool member_tree_covers(const MemberTree& tree, const Collider& c) {
  const std::uint64_t* n = tree.counts;
  return tree.built && n[kSphereRows] == c.spheres.count && n[kCapsuleRows] == c.capsules.bounds.count &&
         n[kCuboidRows] == c.cuboids.bounds.count && n[kCylinderRows] == c.cylinders.bounds.count &&
         n[kPolytopeRows] == c.polytopes.bounds.count && n[kPolygonRows] == c.polygons.bounds.count &&
         n[kPointRows] == c.points.bounds.count && n[kSegmentRows] == c.segments.bounds.count &&
         n[kCloudRows] == c.pointclouds.bounds.count;
}

namespace {

// Row `ref` into the tree: down the children whose box grows least, each box on the way grown by
// the row's, into the leaf at the end, which parts in two when full. False when the leaf would lie
// deeper than kTreeDepth (nothing is changed then but the boxes on the way).
bool insert_row(MemberTree& tree, const Collider& c, const RowTable& rows, RowRef ref) {
  const Row r = rows(ref);
  if (!boxable(r) || !regular(c, ref)) {
    tree.loose.push_back(ref);
    return true;
  }
  if (tree.nodes.empty()) {
    tree.nodes.resize(1);
    std::vector<Item> one{{0, ref, r.c}};
    make_leaf(tree, rows, one, 0, 1, 0);
    tree.reach = std::max(tree.reach, reach_of(r));
    return true;
  }
  tree.reach = std::max(tree.reach, reach_of(r));
  Box rb;
  rb.add(r);
  std::uint32_t at = 0;
  int depth = 0;
  for (;;) {
    TreeNode& n = tree.nodes[at];
    Box grown;
    grown.add(n.lo, n.hi);
    grown.add(rb.lo, rb.hi);
    n.lo = grown.lo;
    n.hi = grown.hi;
    if (n.count != 0) break;
    const TreeNode& a = tree.nodes[n.first];
    const TreeNode& b = tree.nodes[n.first + 1];
    Box ga, gb;
    ga.add(a.lo, a.hi);
    ga.add(rb.lo, rb.hi);
    gb.add(b.lo, b.hi);
    gb.add(rb.lo, rb.hi);
    const double cost_a = half_area(ga.lo, ga.hi) - half_area(a.lo, a.hi);
    const double cost_b = half_area(gb.lo, gb.hi) - half_area(b.lo, b.hi);
    at = cost_b < cost_a ? n.first + 1 : n.first;
    ++depth;
  }
  if (tree.nodes[at].count < kLeafRows) {
    TreeNode& leaf = tree.nodes[at];
    tree.refs[leaf.first + leaf.count++] = ref;
    return true;
  }
  if (depth + 1 > kTreeDepth) return false;
  // A full leaf becomes an inner node over two leaves: its rows and the new one parted at the
  // median of the longest axis of their centres, the first part in the old slot.
  std::vector<Item> items;
  const std::uint32_t slot = tree.nodes[at].first;
  for (std::uint32_t k = 0; k < kLeafRows; ++k) items.push_back({0, tree.refs[slot + k], rows(tree.refs[slot + k]).c});
  items.push_back({0, ref, r.c});
  const std::size_t m = part(items, 0, items.size());
  const std::uint32_t kids = static_cast<std::uint32_t>(tree.nodes.size());
  tree.nodes.resize(tree.nodes.size() + 2);
  tree.nodes[at].first = kids;
  tree.nodes[at].count = 0;
  make_leaf(tree, rows, items, m, items.size(), kids + 1);
  Box left;
  for (std::size_t i = 0; i < m; ++i) {
    tree.refs[slot + i] = items[i].ref;
    left.add(rows(items[i].ref));
  }
  tree.nodes[kids] = {left.lo, left.hi, slot, static_cast<std::uint32_t>(m)};
  return true;
}

}  // namespace

void member_tree_grow(MemberTree& tree, const Collider& c) {
  std::uint64_t held = 0, added = 0;
  bool shrunk = false;
  for (int s = 0; s < kRowSets; ++s) {
    held += tree.counts[s];
    if (rows_in(c, s) < tree.counts[s]) shrunk = true;
    else added += rows_in(c, s) - tree.counts[s];
  }
  if (!tree.built || shrunk || added > held || !worth_a_tree(c)) {
    tree = member_tree_of(c);
    return;
  }
  const RowTable rows(c);
  for (int s = 0; s < kRowSets; ++s)
    for (std::uint64_t i = tree.counts[s]; i < rows_in(c, s); ++i) {
      if (!insert_row(tree, c, rows, row_ref(s, i))) {
        tree = member_tree_of(c);
        return;
      }
      tree.counts[s] = i + 1;
      ++tree.rows;
    }
}


void member_tree_refit(MemberTree& tree, const Collider& c, bool shapes_kept) {
  if (!member_tree_covers(tree, c)) {
    tree = member_tree_of(c);
    return;
  }
  const RowTable rows(c);
  std::optional<RegularRows> regular_rows;
  if (!shapes_kept) regular_rows.emplace(c);
  // A loose row's values stay NaN, infinite or below 0 under a translation, and its member stays
  // irregular.
  if (!shapes_kept)
    for (RowRef ref : tree.loose)
      if (boxable(rows(ref)) && (*regular_rows)(ref)) {
        tree = member_tree_of(c);
        return;
      }
  float reach = 0.0f;
  for (std::size_t at = tree.nodes.size(); at-- > 0;) {
    TreeNode& n = tree.nodes[at];
    Box box;
    if (n.count != 0) {
      for (std::uint32_t k = 0; k < n.count; ++k) {
        const Row r = rows(tree.refs[n.first + k]);
        if (!boxable(r) || (regular_rows && !(*regular_rows)(tree.refs[n.first + k]))) {
          tree = member_tree_of(c);
          return;
        }
        box.add(r);
        reach = std::max(reach, reach_of(r));
      }
    } else {
      box.add(tree.nodes[n.first].lo, tree.nodes[n.first].hi);
      box.add(tree.nodes[n.first + 1].lo, tree.nodes[n.first + 1].hi);
    }
    n.lo = box.lo;
    n.hi = box.hi;
  }
  tree.reach = reach;
}

}  // namespace vrell
