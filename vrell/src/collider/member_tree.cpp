#include "collider/member_tree.h"

#include <algorithm>
#include <bit>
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
  // v - v is 0 for every finite v and NaN for the rest, so the sum is 0 just where all four are.
  return ((r.c.x - r.c.x) + (r.c.y - r.c.y)) + ((r.c.z - r.c.z) + (r.r - r.r)) == 0.0f && r.r >= 0.0f;
}

bool axes_orthonormal(const Vec3f (&a)[3]) {
  // The unit axes themselves, as most boxes of a scene have them, at the cost of a comparison.
  if (a[0].x == 1.0f && a[1].y == 1.0f && a[2].z == 1.0f && a[0].y == 0.0f && a[0].z == 0.0f && a[1].x == 0.0f &&
      a[1].z == 0.0f && a[2].x == 0.0f && a[2].y == 0.0f)
    return true;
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

// `regular` for many rows: the capsule, cylinder and cuboid columns checked once, each row read
// from them into the record the rule is stated for.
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
      case kCapsuleRows: return regular_capsule(axis_shape<CapsuleKind>(capsules_, i));
      case kCylinderRows: return regular_cylinder(axis_shape<CylinderKind>(cylinders_, i));
      case kCuboidRows: return regular_box(box(i));
      default: return regular(c_, ref);
    }
  }

 private:
  template <class Kind>
  static AxisShape<Kind> axis_shape(const CapsuleColumns& k, std::uint32_t i) {
    if (i >= k.n) lanewright::internal_fault("index out of range");
    return {{k.c[0][i], k.c[1][i], k.c[2][i]}, {k.c[3][i], k.c[4][i], k.c[5][i]}, k.c[6][i], k.c[7][i], false};
  }
  Cuboid box(std::uint32_t i) const {
    const CuboidColumns& b = cuboids_;
    if (i >= b.n) lanewright::internal_fault("index out of range");
    return {{b.c[0][i], b.c[1][i], b.c[2][i]},
            {{b.c[3][i], b.c[4][i], b.c[5][i]}, {b.c[6][i], b.c[7][i], b.c[8][i]}, {b.c[9][i], b.c[10][i], b.c[11][i]}},
            {b.c[12][i], b.c[13][i], b.c[14][i]},
            false};
  }

  const Collider& c_;
  CapsuleColumns capsules_, cylinders_;
  CuboidColumns cuboids_;
};

// |x| + |y| + |z| + r in f32, and a bound above the exact sum however it rounds (at most 3 units
// of 2^-24 of it); the bound grows with the rounded sum, so that the largest sum of many rows gives
// the bound of them all.
float l1_sum(const Row& r) { return ((std::fabs(r.c.x) + std::fabs(r.c.y)) + std::fabs(r.c.z)) + r.r; }
float reach_above(float sum) { return sum * (1.0f + 0x1p-20f) + 0x1p-126f; }
float reach_of(const Row& r) { return reach_above(l1_sum(r)); }

struct Box {
  Vec3f lo{INFINITY, INFINITY, INFINITY}, hi{-INFINITY, -INFINITY, -INFINITY};

  void add(const Row& r) {
    lo = {std::min(lo.x, r.c.x - r.r), std::min(lo.y, r.c.y - r.r), std::min(lo.z, r.c.z - r.r)};
    hi = {std::max(hi.x, r.c.x + r.r), std::max(hi.y, r.c.y + r.r), std::max(hi.z, r.c.z + r.r)};
  }
  void add(const Vec3f& p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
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

// The bits of a 10-bit coordinate spread to every third place, for each coordinate.
struct Spread10 {
  std::uint32_t of[1024];
  constexpr Spread10() : of() {
    for (std::uint32_t v = 0; v < 1024; ++v) {
      std::uint32_t s = 0;
      for (int bit = 0; bit < 10; ++bit) s |= (v >> bit & 1u) << 3 * bit;
      of[v] = s;
    }
  }
};
constexpr Spread10 kSpread10;

// A row to be placed: its values and ref, and its Morton code.
struct Placed {
  Row row;
  RowRef ref;
  std::uint32_t code;
  Placed() {}  // left unset by a resize: every place is written before it is read
  Placed(const Row& r, RowRef f, std::uint32_t k) : row(r), ref(f), code(k) {}
};

// What a thread's tree builds keep between them: the rows being placed and room to sort them, kept
// while they take no more than kKeptBuildBytes (a build of some hundred thousand rows), so that a
// collider made again and again does not ask the system for fresh pages for them each time.
struct BuildRows {
  std::vector<Placed> rows, other;
};
thread_local BuildRows build_rows;
inline constexpr std::size_t kKeptBuildBytes = std::size_t{8} << 20;

void put_back(BuildRows& b) {
  b.rows.clear();
  b.other.clear();
  if ((b.rows.capacity() + b.other.capacity()) * sizeof(Placed) > kKeptBuildBytes) b = BuildRows();
}

// The codes the tree is parted by: the top bits of a centre's 30 (a third of them of each
// coordinate), 16 for fewer than 8 192 rows and 22 from there on, finer than a tree of leaves of 8
// rows parts them below some 500 000 and 30 million rows; rows that share one are parted at the
// median of their centres instead.
int code_bits(std::size_t rows) { return rows < 8192 ? 16 : 22; }

// Rows in the order of their codes, and of their refs where codes tie: least significant digit
// first, two stable passes of half the code's bits each (a pass left out where every row has the
// same digit).
void sort_by_code(BuildRows& b) {
  std::vector<Placed>& rows = b.rows;
  std::vector<Placed>& other = b.other;
  const int width = code_bits(rows.size()) / 2;
  const std::uint32_t digits = 1u << width, mask = digits - 1;
  std::uint32_t counts[2][2048];
  std::fill_n(counts[0], digits, 0u);
  std::fill_n(counts[1], digits, 0u);
  for (const Placed& p : rows) {
    ++counts[0][p.code & mask];
    ++counts[1][p.code >> width];
  }
  other.resize(rows.size());
  for (int pass = 0; pass < 2; ++pass) {
    std::uint32_t* starts = counts[pass];
    const int shift = width * pass;
    if (starts[rows[0].code >> shift & mask] == rows.size()) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t d = 0; d < digits; ++d) sum += std::exchange(starts[d], sum);
    for (const Placed& p : rows) other[starts[p.code >> shift & mask]++] = p;
    rows.swap(other);
  }
}

// Where to part rows b .. e - 1 (in the order of their codes): at the highest bit in which their
// codes differ, or, where every code is the same (rows in one cell), at the median of the longest
// axis of their centres. Both parts hold a row at least.
std::size_t part(std::vector<Placed>& rows, std::size_t b, std::size_t e) {
  const std::uint32_t first = rows[b].code, last = rows[e - 1].code;
  if (first != last) {
    // The first row with the bit set: a search whose steps do not branch on the rows.
    const std::uint32_t bit = std::uint32_t{1} << (31 - __builtin_clz(first ^ last));
    std::size_t at = b, len = e - b;
    while (len > 1) {
      const std::size_t half = len / 2;
      at = (rows[at + half].code & bit) == 0 ? at + half : at;
      len -= half;
    }
    return (rows[at].code & bit) == 0 ? at + 1 : at;
  }
  Box box;
  for (std::size_t i = b; i < e; ++i) box.add(rows[i].row.c);
  const float dx = box.hi.x - box.lo.x, dy = box.hi.y - box.lo.y, dz = box.hi.z - box.lo.z;
  const int axis = dx >= dy && dx >= dz ? 0 : (dy >= dz ? 1 : 2);
  const std::size_t mid = b + (e - b) / 2;
  std::nth_element(rows.begin() + b, rows.begin() + mid, rows.begin() + e, [&](const Placed& p, const Placed& q) {
    const Vec3f u = p.row.c, v = q.row.c;
    return axis == 0 ? u.x < v.x : axis == 1 ? u.y < v.y : u.z < v.z;
  });
  return mid;
}

// Leaf `at` over rows b .. e - 1, in a new slot of its own.
void make_leaf(MemberTree& t, const std::vector<Placed>& rows, std::size_t b, std::size_t e, std::uint32_t at) {
  const std::uint32_t slot = static_cast<std::uint32_t>(t.refs.size());
  t.refs.resize(t.refs.size() + kLeafRows, 0);
  RowRef* refs = t.refs.data() + slot;
  Box box;
  for (std::size_t i = b; i < e; ++i) {
    refs[i - b] = rows[i].ref;
    box.add(rows[i].row);
  }
  t.nodes[at] = {box.lo, box.hi, slot, static_cast<std::uint32_t>(e - b)};
}

// Node `at` over rows b .. e - 1: a leaf, or two children made after it.
void make_node(MemberTree& t, std::vector<Placed>& rows, std::size_t b, std::size_t e, std::uint32_t at, int depth) {
  if (e - b <= kLeafRows) return make_leaf(t, rows, b, e, at);
  if (depth >= kTreeDepth) lanewright::internal_fault("member tree too deep");
  const std::size_t m = part(rows, b, e);
  const std::uint32_t kids = static_cast<std::uint32_t>(t.nodes.size());
  t.nodes.resize(t.nodes.size() + 2);
  make_node(t, rows, b, m, kids, depth + 1);
  make_node(t, rows, m, e, kids + 1, depth + 1);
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
  // The rows the tree holds, the box of their centres and their reach.
  std::vector<Placed>& placed = build_rows.rows;
  placed.resize(t.rows);
  std::size_t held = 0;
  Box centres;
  float sum = 0.0f;  // the largest |x| + |y| + |z| + r
  const RegularRows regular_rows(c);
  for (int s = 0; s < kRowSets; ++s) {
    const SphereColumns set = sphere_columns(set_rows(c, s));
    const bool kept_by_its_row = s != kCapsuleRows && s != kCylinderRows && s != kCuboidRows && s != kPolytopeRows;
    for (std::size_t i = 0; i < set.n; ++i) {
      const RowRef ref = row_ref(s, i);
      const Row r{{set.x[i], set.y[i], set.z[i]}, set.r[i]};
      if (!boxable(r) || !(kept_by_its_row || regular_rows(ref))) {
        t.loose.push_back(ref);
        continue;
      }
      placed[held++] = {r, ref, 0};
      centres.add(r.c);
      sum = std::max(sum, l1_sum(r));
    }
  }
  placed.resize(held);
  if (placed.empty()) {
    put_back(build_rows);
    return t;
  }
  t.reach = reach_above(sum);
  // Codes of the centres in 1024 cells along each axis of their box (a flat axis in one cell).
  const Vec3f span = sub(centres.hi, centres.lo);
  const auto per_cell = [](float extent) { return extent > 0.0f ? 1023.0 / extent : 0.0; };
  const double kx = per_cell(span.x), ky = per_cell(span.y), kz = per_cell(span.z);
  const auto cell = [](float v, float lo, double k) {
    return static_cast<std::uint32_t>(std::min(std::max((double(v) - lo) * k, 0.0), 1023.0));
  };
  const int drop = 30 - code_bits(placed.size());
  for (Placed& it : placed) {
    const Vec3f p = it.row.c;
    it.code = (kSpread10.of[cell(p.x, centres.lo.x, kx)] << 2 | kSpread10.of[cell(p.y, centres.lo.y, ky)] << 1 |
               kSpread10.of[cell(p.z, centres.lo.z, kz)]) >> drop;
  }
  sort_by_code(build_rows);
  t.nodes.reserve(2 * (placed.size() / (kLeafRows / 2) + 1));
  t.refs.reserve(placed.size() * 2);
  t.nodes.resize(1);
  make_node(t, placed, 0, placed.size(), 0, 0);
  put_back(build_rows);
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
    make_leaf(tree, {{r, ref, 0}}, 0, 1, 0);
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
  std::vector<Placed> placed;
  const std::uint32_t slot = tree.nodes[at].first;
  for (std::uint32_t k = 0; k <= kLeafRows; ++k) {
    const RowRef held = k < kLeafRows ? tree.refs[slot + k] : ref;
    placed.push_back({rows(held), held, 0});
  }
  const std::size_t m = part(placed, 0, placed.size());
  const std::uint32_t kids = static_cast<std::uint32_t>(tree.nodes.size());
  tree.nodes.resize(tree.nodes.size() + 2);
  tree.nodes[at].first = kids;
  tree.nodes[at].count = 0;
  make_leaf(tree, placed, m, placed.size(), kids + 1);
  Box left;
  for (std::size_t i = 0; i < m; ++i) {
    tree.refs[slot + i] = placed[i].ref;
    left.add(placed[i].row);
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
