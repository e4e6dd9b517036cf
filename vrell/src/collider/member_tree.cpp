#include "collider/member_tree.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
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

// A row's four values side by side, for steps that treat the coordinates alike.
using F32x4 = float __attribute__((vector_size(16)));
using I32x4 = std::int32_t __attribute__((vector_size(16)));
static_assert(sizeof(Row) == sizeof(F32x4));

F32x4 lanes_of(const Row& r) {
  F32x4 v;
  std::memcpy(&v, &r, sizeof v);
  return v;
}

// The rows of every set, each set's columns checked once, when a row of it is first read.
class RowTable {
 public:
  explicit RowTable(const Collider& c) : c_(c) {}
  Row operator()(RowRef ref) const {
    const int s = ref_set(ref);
    if (s >= kRowSets) lanewright::internal_fault("index out of range");
    if (!(read_ >> s & 1)) {
      sets_[s] = sphere_columns(set_rows(c_, s));
      read_ |= 1u << s;
    }
    const SphereColumns& set = sets_[s];
    const std::uint32_t i = ref_row(ref);
    if (i >= set.n) lanewright::internal_fault("index out of range");
    return {{set.x[i], set.y[i], set.z[i]}, set.r[i]};
  }

 private:
  const Collider& c_;
  mutable SphereColumns sets_[kRowSets];
  mutable std::uint32_t read_ = 0;  // a bit for each set whose columns are in sets_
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

template <class Kind>
AxisShape<Kind> axis_shape(const CapsuleColumns& k, std::uint32_t i) {
  if (i >= k.n) lanewright::internal_fault("index out of range");
  return {{k.c[0][i], k.c[1][i], k.c[2][i]}, {k.c[3][i], k.c[4][i], k.c[5][i]}, k.c[6][i], k.c[7][i], false};
}

// `regular` for the rows of one set, the set's columns checked once and each row read from them
// into the record the rule is stated for.
template <int Set>
struct RegularIn;

template <>
struct RegularIn<kCapsuleRows> {
  CapsuleColumns k;
  explicit RegularIn(const Collider& c) : k(capsule_columns(c.capsules.items, kCapsuleColumns)) {}
  bool operator()(std::uint32_t i) const { return regular_capsule(axis_shape<CapsuleKind>(k, i)); }
};

template <>
struct RegularIn<kCylinderRows> {
  CapsuleColumns k;
  explicit RegularIn(const Collider& c) : k(capsule_columns(c.cylinders.items, kCapsuleColumns)) {}
  bool operator()(std::uint32_t i) const { return regular_cylinder(axis_shape<CylinderKind>(k, i)); }
};

template <>
struct RegularIn<kCuboidRows> {
  CuboidColumns b;
  explicit RegularIn(const Collider& c) : b(cuboid_columns(c.cuboids.items)) {}
  bool operator()(std::uint32_t i) const {
    if (i >= b.n) lanewright::internal_fault("index out of range");
    return regular_box({{b.c[0][i], b.c[1][i], b.c[2][i]},
                        {{b.c[3][i], b.c[4][i], b.c[5][i]},
                         {b.c[6][i], b.c[7][i], b.c[8][i]},
                         {b.c[9][i], b.c[10][i], b.c[11][i]}},
                        {b.c[12][i], b.c[13][i], b.c[14][i]},
                        false});
  }
};

template <>
struct RegularIn<kPolytopeRows> {
  const Collider& c;
  explicit RegularIn(const Collider& c) : c(c) {}
  bool operator()(std::uint32_t i) const { return regular(c, row_ref(kPolytopeRows, i)); }
};

// `regular` for many rows of any set.
class RegularRows {
 public:
  explicit RegularRows(const Collider& c) : c_(c), capsules_(c), cylinders_(c), cuboids_(c) {}

  bool operator()(RowRef ref) const {
    const std::uint32_t i = ref_row(ref);
    switch (ref_set(ref)) {
      case kCapsuleRows: return capsules_(i);
      case kCylinderRows: return cylinders_(i);
      case kCuboidRows: return cuboids_(i);
      default: return regular(c_, ref);
    }
  }

 private:
  const Collider& c_;
  RegularIn<kCapsuleRows> capsules_;
  RegularIn<kCylinderRows> cylinders_;
  RegularIn<kCuboidRows> cuboids_;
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

// The corners of the union of two boxes, each a box of finite rows (none NaN).
Vec3f lower(const Vec3f& a, const Vec3f& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
Vec3f upper(const Vec3f& a, const Vec3f& b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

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

// A row to be placed: its values and ref.
struct Placed {
  Row row;
  RowRef ref;
  Placed() {}  // left unset by a resize: every place is written before it is read
  Placed(const Row& r, RowRef f) : row(r), ref(f) {}
};

// A placed row's code (above) and its place among the placed rows (below): in the order of their
// keys rows are in the order of their codes, and of their refs where codes tie. A sort moves the
// keys alone.
using Key = std::uint64_t;
std::uint32_t code_of(Key k) { return static_cast<std::uint32_t>(k >> 32); }
std::uint32_t place_of(Key k) { return static_cast<std::uint32_t>(k); }

// An allocator whose vectors leave what a resize adds unset (every key is written before it is
// read), so that a build does not first zero its keys.
template <class T>
struct Unset : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = Unset<U>;
  };
  Unset() = default;
  template <class U>
  Unset(const Unset<U>&) {}
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};
using Keys = std::vector<Key, Unset<Key>>;

// What a thread's tree builds keep between them: the rows being placed, their keys and room to
// sort those, kept while they take no more than kKeptBuildBytes (a build of some two hundred
// thousand rows), so that a collider made again and again does not ask the system for fresh pages
// for them each time. Larger ones, to kSpareBuildBytes (some two million rows), are kept once for
// the whole process: the last one put back, which the next build too large for its thread's takes.
struct BuildRows {
  std::vector<Placed> rows;
  Keys keys, other;

  std::size_t bytes() const {
    return rows.capacity() * sizeof(Placed) + (keys.capacity() + other.capacity()) * sizeof(Key);
  }
};
thread_local BuildRows build_rows;
inline constexpr std::size_t kKeptBuildBytes = std::size_t{8} << 20;
inline constexpr std::size_t kSpareBuildBytes = std::size_t{64} << 20;
std::atomic<BuildRows*> spare_build_rows{nullptr};

// The thread's build rows, with room for `n` rows where the process's spare has it.
BuildRows& take_build_rows(std::size_t n) {
  if (build_rows.rows.capacity() >= n) return build_rows;
  if (BuildRows* spare = spare_build_rows.exchange(nullptr, std::memory_order_acquire)) {
    if (spare->rows.capacity() > build_rows.rows.capacity()) std::swap(build_rows, *spare);
    delete spare;
  }
  return build_rows;
}

void put_back(BuildRows& b) {
  b.rows.clear();
  b.keys.clear();
  b.other.clear();
  const std::size_t bytes = b.bytes();
  if (bytes <= kKeptBuildBytes) return;
  BuildRows* spare = bytes <= kSpareBuildBytes ? new (std::nothrow) BuildRows(std::move(b)) : nullptr;
  b = BuildRows();
  if (spare) delete spare_build_rows.exchange(spare, std::memory_order_acq_rel);
}

// The codes the tree is parted by: the top bits of a centre's 30 (a third of them of each
// coordinate), an even count from 8 to 20, as many as give eight cells or more to a row, finer
// than a tree of leaves of 8 rows parts them (to some 130 000 rows; 20 bits give a million cells,
// and more bits made larger builds slower: a pass of more than 1 024 digits scatters the keys over
// too many places at once); rows that share one are parted at the median of their centres instead.
// A sort's pass of half the bits then spreads n rows over some sqrt(8 n) digits, so that its
// counts stay few beside the rows.
inline constexpr int kMostCodeBits = 20;
int code_bits(std::size_t rows) {
  const int wanted = std::bit_width(rows) + 3;
  return std::clamp((wanted + 1) & ~1, 8, kMostCodeBits);
}

// The keys of the rows, their codes those of the centres in 1024 cells along each axis of
// `centres` (a flat axis in one cell) cut to code_bits, and how many rows hold each digit of half
// of those bits.
struct Digits {
  int width;
  std::uint32_t counts[2][1u << kMostCodeBits / 2];
};
thread_local Digits digits;  // a thread's builds' counts, kept off the stack

void key_rows(BuildRows& b, const Box& centres, Digits& d) {
  const std::vector<Placed>& rows = b.rows;
  const int bits = code_bits(rows.size()), drop = 30 - bits;
  d.width = bits / 2;
  const std::uint32_t mask = (1u << d.width) - 1;
  std::fill_n(d.counts[0], mask + 1, 0u);
  std::fill_n(d.counts[1], mask + 1, 0u);
  const Vec3f span = sub(centres.hi, centres.lo);
  const auto per_cell = [](float extent) { return extent > 0.0f ? 1023.0f / extent : 0.0f; };
  const F32x4 lo = {centres.lo.x, centres.lo.y, centres.lo.z, 0.0f};
  const F32x4 k = {per_cell(span.x), per_cell(span.y), per_cell(span.z), 0.0f};
  const F32x4 none = {0.0f, 0.0f, 0.0f, 0.0f}, last = {1023.0f, 1023.0f, 1023.0f, 1023.0f};
  b.keys.resize(rows.size());
  Key* keys = b.keys.data();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Past either end by rounding, or NaN where a span near 0 or past the largest float made k
    // infinite or 0 against an infinite distance: held to the cells, NaN to the first.
    F32x4 x = (lanes_of(rows[i].row) - lo) * k;
    x = x > none ? x : none;
    x = x < last ? x : last;
    const I32x4 cell = __builtin_convertvector(x, I32x4);
    const std::uint32_t code =
        (kSpread10.of[cell[0]] << 2 | kSpread10.of[cell[1]] << 1 | kSpread10.of[cell[2]]) >> drop;
    keys[i] = Key{code} << 32 | i;
    ++d.counts[0][code & mask];
    ++d.counts[1][code >> d.width];
  }
}

// Keys in their order: least significant digit of the code first, two stable passes of half its
// bits each (a pass left out where every row has the same digit).
void sort_keys(BuildRows& b, Digits& d) {
  Keys& keys = b.keys;
  Keys& other = b.other;
  const std::uint32_t digits = 1u << d.width, mask = digits - 1;
  other.resize(keys.size());
  for (int pass = 0; pass < 2; ++pass) {
    std::uint32_t* starts = d.counts[pass];
    const int shift = 32 + d.width * pass;
    if (starts[keys[0] >> shift & mask] == keys.size()) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t at = 0; at < digits; ++at) sum += std::exchange(starts[at], sum);
    for (const Key k : keys) other[starts[k >> shift & mask]++] = k;
    keys.swap(other);
  }
}

// Where to part the rows of keys b .. e - 1 (in their order): at the highest bit in which their
// codes differ, or, where every code is the same (rows in one cell), at the median of the longest
// axis of their centres. Both parts hold a row at least.
std::size_t part(const Placed* rows, Key* keys, std::size_t b, std::size_t e) {
  const std::uint32_t first = code_of(keys[b]), last = code_of(keys[e - 1]);
  if (first != last) {
    // The first key with the bit set: a search whose steps do not branch on the rows.
    const Key bit = Key{1} << (63 - __builtin_clzll(Key{first ^ last} << 32));
    std::size_t at = b, len = e - b;
    while (len > 1) {
      const std::size_t half = len / 2;
      at = (keys[at + half] & bit) == 0 ? at + half : at;
      len -= half;
    }
    return (keys[at] & bit) == 0 ? at + 1 : at;
  }
  Box box;
  for (std::size_t i = b; i < e; ++i) box.add(rows[place_of(keys[i])].row.c);
  const float dx = box.hi.x - box.lo.x, dy = box.hi.y - box.lo.y, dz = box.hi.z - box.lo.z;
  const int axis = dx >= dy && dx >= dz ? 0 : (dy >= dz ? 1 : 2);
  const std::size_t mid = b + (e - b) / 2;
  std::nth_element(keys + b, keys + mid, keys + e, [&](Key p, Key q) {
    const Vec3f u = rows[place_of(p)].row.c, v = rows[place_of(q)].row.c;
    return axis == 0 ? u.x < v.x : axis == 1 ? u.y < v.y : u.z < v.z;
  });
  return mid;
}

// Node `at` a leaf over the rows of keys[0 .. n - 1], in a new slot of kLeafRows places at the end
// of the refs (0 past the rows), its box as Box::add(Row) grows it, the three coordinates side by
// side.
void make_leaf(MemberTree& t, std::uint32_t at, const Placed* rows, const Key* keys, std::size_t n) {
  const std::uint32_t slot = static_cast<std::uint32_t>(t.refs.size());
  F32x4 lo = {INFINITY, INFINITY, INFINITY, INFINITY}, hi = -lo;
  for (std::size_t k = 0; k < n; ++k) {
    const Placed& p = rows[place_of(keys[k])];
    t.refs.push_back(p.ref);
    const F32x4 v = lanes_of(p.row), r = __builtin_shuffle(v, I32x4{3, 3, 3, 3});
    const F32x4 below = v - r, above = v + r;
    lo = below < lo ? below : lo;
    hi = hi < above ? above : hi;
  }
  for (std::size_t k = n; k < kLeafRows; ++k) t.refs.push_back(0);
  t.nodes[at] = {{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}, slot, static_cast<std::uint32_t>(n)};
}

// The rows placed for a build and their keys, sorted.
struct Sorted {
  const Placed* rows;
  Key* keys;
  std::size_t n;
};

// How many rows past a leaf's first are fetched ahead while it is made: those of the next few
// leaves, which lie where they were placed and not in the order of the keys.
inline constexpr std::size_t kRowsAhead = 3 * kLeafRows;

// Node `at` over the rows of keys b .. e - 1: a leaf, or two children made after it.
void make_node(MemberTree& t, const Sorted& s, std::size_t b, std::size_t e, std::uint32_t at, int depth) {
  if (e - b <= kLeafRows) {
    for (std::size_t k = b + kRowsAhead; k < std::min(e + kRowsAhead, s.n); ++k)
      __builtin_prefetch(s.rows + place_of(s.keys[k]));
    return make_leaf(t, at, s.rows, s.keys + b, e - b);
  }
  if (depth >= kTreeDepth) lanewright::internal_fault("member tree too deep");
  const std::size_t m = part(s.rows, s.keys, b, e);
  const std::uint32_t kids = static_cast<std::uint32_t>(t.nodes.size());
  t.nodes.resize(t.nodes.size() + 2);
  make_node(t, s, b, m, kids, depth + 1);
  make_node(t, s, m, e, kids + 1, depth + 1);
  const TreeNode &l = t.nodes[kids], &h = t.nodes[kids + 1];
  Box box;
  box.add(l.lo, l.hi);
  box.add(h.lo, h.hi);
  t.nodes[at] = {box.lo, box.hi, kids, 0};
}

// The rows of every set, read from the stores' counts.
void count_rows(const Collider& c, std::uint64_t (&n)[kRowSets]) {
  n[kSphereRows] = c.spheres.count;
  n[kCapsuleRows] = c.capsules.bounds.count;
  n[kCuboidRows] = c.cuboids.bounds.count;
  n[kCylinderRows] = c.cylinders.bounds.count;
  n[kPolytopeRows] = c.polytopes.bounds.count;
  n[kPolygonRows] = c.polygons.bounds.count;
  n[kPointRows] = c.points.bounds.count;
  n[kSegmentRows] = c.segments.bounds.count;
  n[kCloudRows] = c.pointclouds.bounds.count;
}

// Whether sets of these many rows can be named by refs and reach kTreeRows.
bool worth_a_tree(const std::uint64_t (&rows)[kRowSets]) {
  std::uint64_t total = 0;
  for (int s = 0; s < kRowSets; ++s) {
    if (rows[s] > kRowMask) return false;
    total += rows[s];
  }
  return total >= kTreeRows;
}

// A first pass over the rows: those the tree holds from the front of `rows` on, the refs of the
// loose ones from the back down, the box of the held centres and their largest |x| + |y| + |z| + r.
struct Placing {
  Placed* rows;
  std::size_t held, tail;
  Box centres;
  float sum = 0.0f;
};

// The rows of set `s` into `p`; `keeps(i)`: whether row i's member is regular. The loop calls
// nothing, so that the box and sum stay in registers.
template <class Keeps>
void place_set(const Collider& c, int s, const Keeps& keeps, Placing& p) {
  const SphereColumns set = sphere_columns(set_rows(c, s));
  Placed* rows = p.rows;
  std::size_t held = p.held, tail = p.tail;
  // The box's lanes side by side, as Box::add(Vec3f) grows them (the fourth, of radii, unused).
  F32x4 lo = {p.centres.lo.x, p.centres.lo.y, p.centres.lo.z, 0.0f};
  F32x4 hi = {p.centres.hi.x, p.centres.hi.y, p.centres.hi.z, 0.0f};
  float sum = p.sum;
  for (std::size_t i = 0; i < set.n; ++i) {
    const Row r{{set.x[i], set.y[i], set.z[i]}, set.r[i]};
    const RowRef ref = row_ref(s, i);
    if (!boxable(r) || !keeps(static_cast<std::uint32_t>(i))) {
      rows[--tail].ref = ref;
      continue;
    }
    rows[held++] = {r, ref};
    const F32x4 v = lanes_of(r);
    lo = v < lo ? v : lo;
    hi = hi < v ? v : hi;
    sum = std::max(sum, l1_sum(r));
  }
  p.held = held;
  p.tail = tail;
  p.centres = {{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}};
  p.sum = sum;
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
  count_rows(c, t.counts);
  for (int s = 0; s < kRowSets; ++s) t.rows += t.counts[s];
  if (!worth_a_tree(t.counts)) return t;
  t.built = true;
  BuildRows& scratch = take_build_rows(t.rows);
  std::vector<Placed>& rows = scratch.rows;
  rows.resize(t.rows);
  Placing p{rows.data(), 0, rows.size(), {}};
  const auto any = [](std::uint32_t) { return true; };
  place_set(c, kSphereRows, any, p);
  place_set(c, kCapsuleRows, RegularIn<kCapsuleRows>(c), p);
  place_set(c, kCuboidRows, RegularIn<kCuboidRows>(c), p);
  place_set(c, kCylinderRows, RegularIn<kCylinderRows>(c), p);
  place_set(c, kPolytopeRows, RegularIn<kPolytopeRows>(c), p);
  place_set(c, kPolygonRows, any, p);
  place_set(c, kPointRows, any, p);
  place_set(c, kSegmentRows, any, p);
  place_set(c, kCloudRows, any, p);
  // The loose refs lie at the back, the last first.
  for (std::size_t k = rows.size(); k-- > p.tail;) t.loose.push_back(rows[k].ref);
  rows.resize(p.held);
  if (rows.empty()) {
    put_back(scratch);
    return t;
  }
  t.reach = reach_above(p.sum);
  key_rows(scratch, p.centres, digits);
  sort_keys(scratch, digits);
  t.nodes.reserve(2 * (rows.size() / (kLeafRows / 2) + 1));
  t.refs.reserve(rows.size() * 2);
  t.nodes.resize(1);
  make_node(t, {rows.data(), scratch.keys.data(), rows.size()}, 0, rows.size(), 0, 0);
  put_back(scratch);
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
  if (!tree.built) return false;
  std::uint64_t now[kRowSets];
  count_rows(c, now);
  bool same = true;
  for (int s = 0; s < kRowSets; ++s) same &= now[s] == tree.counts[s];
  return same;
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
    const Placed one(r, ref);
    const Key first = 0;
    make_leaf(tree, 0, &one, &first, 1);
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
    n.lo = lower(n.lo, rb.lo);
    n.hi = upper(n.hi, rb.hi);
    if (n.count != 0) break;
    const TreeNode& a = tree.nodes[n.first];
    const TreeNode& b = tree.nodes[n.first + 1];
    const double cost_a = half_area(lower(a.lo, rb.lo), upper(a.hi, rb.hi)) - half_area(a.lo, a.hi);
    const double cost_b = half_area(lower(b.lo, rb.lo), upper(b.hi, rb.hi)) - half_area(b.lo, b.hi);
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
  Placed placed[kLeafRows + 1];
  Key keys[kLeafRows + 1];
  const std::uint32_t slot = tree.nodes[at].first;
  for (std::uint32_t k = 0; k <= kLeafRows; ++k) {
    const RowRef held = k < kLeafRows ? tree.refs[slot + k] : ref;
    placed[k] = {rows(held), held};
    keys[k] = k;  // one code for all: they part at the median
  }
  const std::size_t m = part(placed, keys, 0, kLeafRows + 1);
  const std::uint32_t kids = static_cast<std::uint32_t>(tree.nodes.size());
  tree.nodes.resize(tree.nodes.size() + 2);
  tree.nodes[at].first = kids;
  tree.nodes[at].count = 0;
  make_leaf(tree, kids + 1, placed, keys + m, kLeafRows + 1 - m);
  // The first part in the old slot, its places past the rows 0 as in a new one.
  TreeNode& left = tree.nodes[kids];
  Box box;
  for (std::size_t k = 0; k < kLeafRows; ++k) {
    tree.refs[slot + k] = k < m ? placed[place_of(keys[k])].ref : 0;
    if (k < m) box.add(placed[place_of(keys[k])].row);
  }
  left = {box.lo, box.hi, slot, static_cast<std::uint32_t>(m)};
  return true;
}

}  // namespace

void member_tree_grow(MemberTree& tree, const Collider& c) {
  std::uint64_t now[kRowSets], held = 0, added = 0;
  bool shrunk = false;
  count_rows(c, now);
  for (int s = 0; s < kRowSets; ++s) {
    held += tree.counts[s];
    if (now[s] < tree.counts[s]) shrunk = true;
    else added += now[s] - tree.counts[s];
  }
  if (!tree.built || shrunk || added > held || !worth_a_tree(now)) {
    tree = member_tree_of(c);
    return;
  }
  const RowTable rows(c);
  for (int s = 0; s < kRowSets; ++s)
    for (std::uint64_t i = tree.counts[s]; i < now[s]; ++i) {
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
