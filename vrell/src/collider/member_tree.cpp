#include "collider/member_tree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include <sys/mman.h>

#include "collider/collider.h"
#include "member_sets/capsule_soa.h"
#include "member_sets/cuboid_soa.h"
#include "member_sets/store_columns.h"
#include "shapes/derive.h"
#include "column_kernels/sphere_columns.h"
#include "varying/fault.h"

namespace vrell {

namespace {

struct Row {
  Vec3f c;
  float r;
};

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

// A member whose tests of every kind stay inside its row (the screens of the queries without a
// bound of their own, planes, lines and rays, are the tree's boxes alone): a radius and half
// extents not below 0, the axes of a box orthonormal (its tests project onto them as stored), a
// cylinder's rdv near the one its axis derives (a state edited by hand may hold another).
bool regular_capsule(const Capsule& k) { return k.radius >= 0.0f; }

bool regular_cylinder(const Cylinder& y) { return y.radius >= 0.0f && rdv_near_its_axis(y.rdv, y.dir); }

bool regular_box(const Cuboid& b) {
  return b.half_extents.x >= 0.0f && b.half_extents.y >= 0.0f && b.half_extents.z >= 0.0f && axes_orthonormal(b.axes);
}

bool regular_polytope(const ConvexPolytope& p) { return regular_box(p.obb); }

namespace {

template <class Kind>
AxisShape<Kind> axis_shape(const CapsuleColumns& k, std::uint32_t i) {
  if (i >= k.n) lanewright::internal_fault("index out of range");
  return {{k.c[0][i], k.c[1][i], k.c[2][i]}, {k.c[3][i], k.c[4][i], k.c[5][i]}, k.c[6][i], k.c[7][i], false};
}

// Row i of a set as the record its kind's rule is stated for: the set's columns checked once, each
// row read from them.
template <class K, class Items = std::remove_cvref_t<decltype(items_of(K::set(std::declval<const Collider&>())))>>
struct RecordsOf {
  const Items& items;
  explicit RecordsOf(const Collider& c) : items(items_of(K::set(c))) {}
  const typename K::Record& operator()(std::uint32_t i) const {
    if (i >= items.size()) lanewright::internal_fault("index out of range");
    return items[i];
  }
};

template <class K>
struct RecordsOf<K, CapsuleSoa> {
  CapsuleColumns k;
  explicit RecordsOf(const Collider& c) : k(capsule_columns(items_of(K::set(c)), kCapsuleColumns)) {}
  typename K::Record operator()(std::uint32_t i) const { return axis_shape<AxisKindOf<typename K::Record>>(k, i); }
};

template <class K>
struct RecordsOf<K, CuboidSoa> {
  CuboidColumns b;
  explicit RecordsOf(const Collider& c) : b(cuboid_columns(items_of(K::set(c)))) {}
  Cuboid operator()(std::uint32_t i) const {
    if (i >= b.n) lanewright::internal_fault("index out of range");
    return {{b.c[0][i], b.c[1][i], b.c[2][i]},
            {{b.c[3][i], b.c[4][i], b.c[5][i]}, {b.c[6][i], b.c[7][i], b.c[8][i]}, {b.c[9][i], b.c[10][i], b.c[11][i]}},
            {b.c[12][i], b.c[13][i], b.c[14][i]},
            false};
  }
};

// Whether row i of kind K's set is regular (K::regular of its record, or every row).
template <class K>
struct RegularIn {
  explicit RegularIn(const Collider&) {}
  bool operator()(std::uint32_t) const { return true; }
};
template <class K>
  requires(!K::kAlwaysRegular)
struct RegularIn<K> {
  RecordsOf<K> records;
  explicit RegularIn(const Collider& c) : records(c) {}
  bool operator()(std::uint32_t i) const { return K::regular(records(i)); }
};

// Whether the member of a row is regular.
bool regular(const Collider& c, RowRef ref) {
  const int s = ref_set(ref);
  bool regular = true;
  for_each_kind<BoundedKinds>([&]<class K>(K) {
    if constexpr (!K::kAlwaysRegular)
      if (s == K::kRows) regular = RegularIn<K>(c)(ref_row(ref));
  });
  return regular;
}

// `regular` for many rows of any set, each set's reader made once.
template <class... K>
class RegularRowsOf {
 public:
  explicit RegularRowsOf(const Collider& c) : sets_(RegularIn<K>(c)...) {}

  bool operator()(RowRef ref) const {
    const int s = ref_set(ref);
    const std::uint32_t i = ref_row(ref);
    bool regular = true;
    std::apply([&](const RegularIn<K>&... in) { ((s == K::kRows ? (regular = in(i), true) : false) || ...); }, sets_);
    return regular;
  }

 private:
  std::tuple<RegularIn<K>...> sets_;
};
template <class... K>
RegularRowsOf<K...> regular_rows_of(KindList<K...>);
using RegularRows = decltype(regular_rows_of(BoundedKinds{}));
// |x| + |y| + |z| + r in f32, and a bound above the exact sum however it rounds (at most 3 units
// of 2^-24 of it); the bound grows with the rounded sum, so that the largest sum of many rows gives
// the bound of them all.
float l1_sum(const Row& r) { return magnitude<float>(r.c) + r.r; }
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

// The allocator of a build's rows and keys. What a resize adds is left unset (every row and key is
// written before it is read), so that a build does not first zero them. Blocks of kHugePage bytes
// or more are mapped from the system for the build alone, on huge pages where the kernel gives
// them, and unmapped after it, so that nothing of a build's size outlives it: taken from the heap
// and freed, they made the heap hand its pages back and the next collider's blocks fault in afresh
// (`from_any` of a million members 1.55 times as long as with the rows kept for the next build);
// mapped, 1.05 times.
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

template <class T>
struct BuildAlloc {
  using value_type = T;
  BuildAlloc() = default;
  template <class U>
  BuildAlloc(const BuildAlloc<U>&) {}
  T* allocate(std::size_t n) {
    if (n > std::size_t(-1) / 2 / sizeof(T)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kHugePage) return static_cast<T*>(::operator new(bytes));
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) < kHugePage) ::operator delete(p);
    else munmap(p, n * sizeof(T));
  }
  template <class U>
  void construct(U* p) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... A>
  void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
  template <class U>
  bool operator==(const BuildAlloc<U>&) const {
    return true;
  }
};
using Keys = std::vector<Key, BuildAlloc<Key>>;

// What a build sorts its rows in: the rows being placed, their keys and room to sort those, made for
// the build and freed with it.
struct BuildRows {
  std::vector<Placed, BuildAlloc<Placed>> rows;
  Keys keys, other;
};

// What a build reserves for its tree: a node for every kNodeRows held rows and a slot for every
// kSlotRows, more than it makes of either on the scenes of bench/scale.py (a node for 10 to 13.5
// rows, a slot for 4.5 to 5.7).
inline constexpr std::size_t kNodeRows = 9;
inline constexpr std::size_t kSlotRows = 4;

// The codes the tree is parted by: code_bits of them, an even count from 8 to 20, as many as give
// eight cells or more to a row, finer than a tree of leaves of 8 rows parts them (to some 130 000
// rows; 20 bits give a million cells, and more bits made larger builds slower: a pass of more than
// 1 024 digits scatters the keys over too many places at once); rows that share one are parted at
// the median of their centres instead. A sort's pass of half the bits then spreads n rows over
// some sqrt(8 n) digits, so that its counts stay few beside the rows.
inline constexpr int kMostCodeBits = 20;
int code_bits(std::size_t rows) {
  const int wanted = std::bit_width(rows) + 3;
  return std::clamp((wanted + 1) & ~1, 8, kMostCodeBits);
}

// The cells of a build: the box of the centres parted along each axis into 2^bits cells, the bits
// given one by one to the axis whose cells are then longest, so that the cells stay near cubes
// however long, flat or thin the spread of the centres is (an axis without extent takes none). A
// cell's code holds the axes' bits in the order they were given, the first the highest, so that
// each bit of it halves the cells along their longest side; `low` and `high` place the bits of a
// cell's index along an axis, its low ten and the rest.
struct Cells {
  int bits[3];
  int total;
  std::uint32_t low[3][1024], high[3][1024];
};

void part_into_cells(Cells& cells, const Vec3f& span, int bits) {
  float side[3] = {span.x, span.y, span.z};
  int given[3] = {0, 0, 0}, order[kMostCodeBits];
  int total = 0;
  for (; total < bits; ++total) {
    const int a = side[0] >= side[1] && side[0] >= side[2] ? 0 : (side[1] >= side[2] ? 1 : 2);
    if (!(side[a] > 0.0f)) break;
    side[a] *= 0.5f;
    ++given[a];
    order[total] = a;
  }
  cells.total = total;
  std::uint32_t place[3][kMostCodeBits];  // the code's bit of each bit of an axis's cell index
  int seen[3] = {0, 0, 0};
  for (int t = 0; t < total; ++t) {
    const int a = order[t];
    place[a][given[a] - 1 - seen[a]++] = static_cast<std::uint32_t>(total - 1 - t);
  }
  for (int a = 0; a < 3; ++a) {
    cells.bits[a] = given[a];
    const int low_bits = std::min(given[a], 10), high_bits = given[a] - low_bits;
    cells.low[a][0] = cells.high[a][0] = 0;
    for (std::uint32_t v = 1; v < (1u << low_bits); ++v)
      cells.low[a][v] = cells.low[a][v & (v - 1)] | 1u << place[a][std::countr_zero(v)];
    for (std::uint32_t v = 1; v < (1u << high_bits); ++v)
      cells.high[a][v] = cells.high[a][v & (v - 1)] | 1u << place[a][10 + std::countr_zero(v)];
  }
}

// The keys of the rows, their codes those of the centres' cells (part_into_cells), and how many
// rows hold each digit of half of those bits.
struct Digits {
  int width;
  std::uint32_t counts[2][1u << kMostCodeBits / 2];
  Cells cells;
};

void key_rows(BuildRows& b, const Box& centres, Digits& d) {
  const auto& rows = b.rows;
  const Vec3f span = sub(centres.hi, centres.lo);
  Cells& cells = d.cells;
  part_into_cells(cells, span, code_bits(rows.size()));
  d.width = (cells.total + 1) / 2;
  const std::uint32_t mask = (1u << d.width) - 1;
  std::fill_n(d.counts[0], mask + 1, 0u);
  std::fill_n(d.counts[1], mask + 1, 0u);
  const auto per_cell = [](float extent, int bits) { return extent > 0.0f ? std::ldexp(1.0f, bits) / extent : 0.0f; };
  const auto last_cell = [](int bits) { return std::ldexp(1.0f, bits) - 1.0f; };
  const F32x4 lo = {centres.lo.x, centres.lo.y, centres.lo.z, 0.0f};
  const F32x4 k = {per_cell(span.x, cells.bits[0]), per_cell(span.y, cells.bits[1]), per_cell(span.z, cells.bits[2]),
                   0.0f};
  const F32x4 none = {0.0f, 0.0f, 0.0f, 0.0f};
  const F32x4 last = {last_cell(cells.bits[0]), last_cell(cells.bits[1]), last_cell(cells.bits[2]), 0.0f};
  b.keys.resize(rows.size());
  Key* keys = b.keys.data();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Past either end by rounding, or NaN where a span near 0 or past the largest float made k
    // infinite or 0 against an infinite distance: held to the cells, NaN to the first.
    F32x4 x = (lanes_of(rows[i].row) - lo) * k;
    x = x > none ? x : none;
    x = x < last ? x : last;
    const I32x4 cell = __builtin_convertvector(x, I32x4);
    const std::uint32_t code = (cells.low[0][cell[0] & 1023] | cells.high[0][cell[0] >> 10]) |
                               (cells.low[1][cell[1] & 1023] | cells.high[1][cell[1] >> 10]) |
                               (cells.low[2][cell[2] & 1023] | cells.high[2][cell[2] >> 10]);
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

// The empty box, which every lane past a node's children holds and no walk passes.
constexpr float kNone = INFINITY;

// A held row's box (held_radius), its corners side by side in lanes (the fourth unused).
struct RowBox {
  F32x4 lo, hi;
};

RowBox held_box(const Row& r) {
  const float h = held_radius(r.c, r.r);
  const F32x4 v = lanes_of(r), g = {h, h, h, h};
  return {v - g, v + g};
}

F32x4 lanes_min(F32x4 a, F32x4 b) { return a < b ? a : b; }
F32x4 lanes_max(F32x4 a, F32x4 b) { return a < b ? b : a; }

// Lane k of node n: its box.
RowBox lane_box(const TreeNode& n, int k) {
  return {F32x4{n.lo[0][k], n.lo[1][k], n.lo[2][k], 0.0f}, F32x4{n.hi[0][k], n.hi[1][k], n.hi[2][k], 0.0f}};
}

void set_lane_box(TreeNode& n, int k, const RowBox& b) {
  for (int a = 0; a < 3; ++a) {
    n.lo[a][k] = b.lo[a];
    n.hi[a][k] = b.hi[a];
  }
}

// The union of a node's lanes.
RowBox node_box(const TreeNode& n) {
  RowBox b{F32x4{kNone, kNone, kNone, 0.0f}, F32x4{-kNone, -kNone, -kNone, 0.0f}};
  for (int k = 0; k < n.lanes; ++k) {
    const RowBox l = lane_box(n, k);
    b = {lanes_min(b.lo, l.lo), lanes_max(b.hi, l.hi)};
  }
  return b;
}

// A node without children: every lane the empty box.
TreeNode empty_node() {
  TreeNode n;
  for (int a = 0; a < 3; ++a)
    for (int k = 0; k < kLanes; ++k) {
      n.lo[a][k] = kNone;
      n.hi[a][k] = -kNone;
    }
  return n;
}

// Half the surface of a box (its three face areas).
float half_area(const RowBox& b) {
  const F32x4 d = b.hi - b.lo;
  return (d[0] * d[1] + d[1] * d[2]) + d[2] * d[0];
}

// The box of the rows of keys[0 .. n - 1].
RowBox rows_box(const Placed* rows, const Key* keys, std::size_t n) {
  RowBox b{F32x4{kNone, kNone, kNone, kNone}, F32x4{-kNone, -kNone, -kNone, -kNone}};
  for (std::size_t k = 0; k < n; ++k) {
    const RowBox r = held_box(rows[place_of(keys[k])].row);
    b = {lanes_min(b.lo, r.lo), lanes_max(b.hi, r.hi)};
  }
  return b;
}

// Lane k of node `at` a leaf over the rows of keys[0 .. n - 1] in `slot` of the refs (its places
// past the rows 0, as in a new one).
void fill_leaf(MemberTree& t, std::uint32_t at, int k, std::uint32_t slot, const Placed* rows, const Key* keys,
               std::size_t n) {
  for (std::size_t j = 0; j < kLeafRows; ++j) t.refs[slot + j] = j < n ? rows[place_of(keys[j])].ref : 0;
  TreeNode& node = t.nodes[at];
  set_lane_box(node, k, rows_box(rows, keys, n));
  node.child[k] = slot;
  node.count[k] = static_cast<std::uint8_t>(n);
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

// Node `at` over the rows of keys b .. e - 1 (more than kLeafRows): up to four children, the rows
// parted where their codes part (part), the largest part parted again while it holds more than
// kLeafRows rows and the node has a lane left; a part of up to kLeafRows rows a leaf in a new slot,
// a larger one a node made after this one. The refs and nodes have room for what it adds.
void make_node(MemberTree& t, const Sorted& s, std::size_t b, std::size_t e, std::uint32_t at, int depth) {
  if (depth >= kTreeDepth) lanewright::internal_fault("member tree too deep");
  std::size_t ends[kLanes + 1] = {b, e};
  int parts = 1;
  while (parts < kLanes) {
    int widest = 0;
    for (int k = 1; k < parts; ++k)
      if (ends[k + 1] - ends[k] > ends[widest + 1] - ends[widest]) widest = k;
    if (ends[widest + 1] - ends[widest] <= kLeafRows) break;
    const std::size_t m = part(s.rows, s.keys, ends[widest], ends[widest + 1]);
    for (int k = parts; k > widest; --k) ends[k + 1] = ends[k];
    ends[widest + 1] = m;
    ++parts;
  }
  t.nodes[at].lanes = static_cast<std::uint8_t>(parts);
  for (int k = 0; k < parts; ++k) {
    const std::size_t pb = ends[k], pe = ends[k + 1];
    if (pe - pb <= kLeafRows) {
      for (std::size_t j = pb + kRowsAhead; j < std::min(pe + kRowsAhead, s.n); ++j)
        __builtin_prefetch(s.rows + place_of(s.keys[j]));
      const std::uint32_t slot = static_cast<std::uint32_t>(t.refs.size());
      t.refs.resize(slot + kLeafRows);
      fill_leaf(t, at, k, slot, s.rows, s.keys + pb, pe - pb);
      continue;
    }
    const std::uint32_t child = static_cast<std::uint32_t>(t.nodes.size());
    t.nodes.push_back(empty_node());
    make_node(t, s, pb, pe, child, depth + 1);
    const RowBox box = node_box(t.nodes[child]);
    TreeNode& node = t.nodes[at];
    set_lane_box(node, k, box);
    node.child[k] = child;
    node.count[k] = 0;
  }
}

// The rows of every set, read from the stores' counts.
[[gnu::always_inline]] inline void count_rows(const Collider& c, std::uint64_t (&n)[kRowSets]) {
  for_each_bounds_table(c, [&](int s, const SphereSoa& t) { n[s] = t.count; });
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
  const SphereSoa* rows = nullptr;
  for_each_bounds_table(c, [&](int s, const SphereSoa& t) { rows = s == set ? &t : rows; });
  if (!rows) lanewright::internal_fault("no such row set");
  return *rows;
}

MemberTree member_tree_of(const Collider& c) {
  MemberTree t;
  count_rows(c, t.counts);
  for (int s = 0; s < kRowSets; ++s) t.rows += t.counts[s];
  if (!worth_a_tree(t.counts)) return t;
  t.built = true;
  t.built_rows = t.rows;
  BuildRows b;
  auto& rows = b.rows;
  rows.resize(t.rows);
  Placing p{rows.data(), 0, rows.size(), {}};
  for_each_kind<BoundedKinds>([&]<class K>(K) { place_set(c, K::kRows, RegularIn<K>(c), p); });
  // The loose refs lie at the back, the last first.
  t.loose.reserve(rows.size() - p.tail);
  for (std::size_t k = rows.size(); k-- > p.tail;) t.loose.push_back(rows[k].ref);
  rows.resize(p.held);
  if (rows.empty()) return t;
  t.reach = reach_above(p.sum);
  // The counts and cells (some 32 KB), off the stack.
  const std::unique_ptr<Digits> digits = std::make_unique_for_overwrite<Digits>();
  key_rows(b, p.centres, *digits);
  sort_keys(b, *digits);
  t.nodes.reserve(rows.size() / kNodeRows + 1);
  t.refs.reserve((rows.size() / kSlotRows + 1) * kLeafRows);
  t.nodes.push_back(empty_node());
  make_node(t, {rows.data(), b.keys.data(), rows.size()}, 0, rows.size(), 0, 0);
  // Room past an eighth of its size given back (a copy of some 17 bytes a row, 1% of the build).
  if (t.nodes.capacity() - t.nodes.size() > t.nodes.size() / 8) t.nodes.shrink_to_fit();
  if (t.refs.capacity() - t.refs.size() > t.refs.size() / 8) t.refs.shrink_to_fit();
  t.built_nodes = static_cast<std::uint32_t>(t.nodes.size());
  return t;
}

namespace {

// The rows of set `s` into `out` from `n` on, `keeps(i)` whether row i's member is regular.
template <class Keeps>
std::size_t few_of_set(const Collider& c, int s, const Keeps& keeps, FewRow* out, std::size_t n) {
  const SphereColumns set = sphere_columns(set_rows(c, s));
  for (std::size_t i = 0; i < set.n; ++i) {
    const Row r{{set.x[i], set.y[i], set.z[i]}, set.r[i]};
    out[n++] = {r.c, r.r, row_ref(s, i), boxable(r) && keeps(static_cast<std::uint32_t>(i))};
  }
  return n;
}

}  // namespace

bool member_rows_of_few(const Collider& c, FewRow* out, std::size_t& n) {
  std::uint64_t counts[kRowSets], total = 0;
  count_rows(c, counts);
  for (int s = 0; s < kRowSets; ++s) total += counts[s];
  if (total >= kTreeRows) return false;
  n = 0;
  for_each_kind<BoundedKinds>([&]<class K>(K) {
    if (counts[K::kRows] != 0) n = few_of_set(c, K::kRows, RegularIn<K>(c), out, n);
  });
  return true;
}

float member_rows_reach(const Collider& c) {
  if (member_tree_covers(c.tree, c)) return c.tree.reach;
  float reach = 0.0f;
  for_each_bounds_table(c, [&](int, const SphereSoa& table) {
    const SphereColumns rows = sphere_columns(table);
    for (std::size_t i = 0; i < rows.n; ++i) {
      const Row r{{rows.x[i], rows.y[i], rows.z[i]}, rows.r[i]};
      if (boxable(r)) reach = std::max(reach, reach_of(r));
    }
  });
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

MemberTree::MemberTree(const MemberTree& o)
    : rows(o.rows), built_rows(o.built_rows), built_nodes(o.built_nodes), reach(o.reach), built(o.built) {
  // Room for what an insert mostly adds beyond the copy, so that an add to a copy does not first
  // move the whole tree.
  nodes.reserve(o.nodes.empty() ? 0 : o.nodes.size() + 2);
  nodes.assign(o.nodes.begin(), o.nodes.end());
  refs.reserve(o.refs.empty() ? 0 : o.refs.size() + kLeafRows);
  refs.assign(o.refs.begin(), o.refs.end());
  if (o.built) loose.reserve(o.loose.size() + 1);
  loose.assign(o.loose.begin(), o.loose.end());
  std::copy_n(o.counts, kRowSets, counts);
}

MemberTree& MemberTree::operator=(const MemberTree& o) {
  if (this != &o) *this = MemberTree(o);
  return *this;
}

namespace {

// Room in `v` for `more` elements past its size, reserved before the tree is written: at least
// twice its capacity when it must grow, so that one row at a time moves it a few times only.
template <class T>
void room_for(std::vector<T>& v, std::size_t more) {
  if (v.capacity() - v.size() < more) v.reserve(std::max(v.size() + more, 2 * v.capacity()));
}

// One step of a row's way down: a node and the lane taken.
struct Step {
  std::uint32_t at;
  int lane;
};

// v grown by `more` elements, in the room that room_for reserved: an insert that would allocate
// could fail with the tree half written.
template <class T>
T* grown_in_room(std::vector<T>& v, std::size_t more) {
  if (v.capacity() - v.size() < more) lanewright::internal_fault("member tree insert without room");
  v.resize(v.size() + more);
  return v.data() + v.size() - more;
}

// A child to be held in a lane: its box, and its node or its leaf's slot and rows.
struct Entry {
  RowBox box;
  std::uint32_t child;
  std::uint8_t count;
};

RowBox united(const RowBox& a, const RowBox& b) { return {lanes_min(a.lo, b.lo), lanes_max(a.hi, b.hi)}; }

void set_lane(TreeNode& n, int k, const Entry& e) {
  set_lane_box(n, k, e.box);
  n.child[k] = e.child;
  n.count[k] = e.count;
}

// The order of n boxes along the axis on which their centres spread widest (ties in their order),
// by insertion: a few boxes, and nothing allocated. Gives the axis.
template <class BoxOf>
int order_boxes(std::size_t n, std::size_t* order, BoxOf&& box_of) {
  float centre[kLeafRows + 1][3];
  F32x4 lo{}, hi{};
  for (std::size_t k = 0; k < n; ++k) {
    const RowBox b = box_of(k);
    const F32x4 m = b.lo + b.hi;
    lo = k == 0 ? m : lanes_min(lo, m);
    hi = k == 0 ? m : lanes_max(hi, m);
    for (int a = 0; a < 3; ++a) centre[k][a] = m[a];
  }
  const F32x4 spread = hi - lo;
  const int axis = spread[1] > spread[0] ? (spread[2] > spread[1] ? 2 : 1) : (spread[2] > spread[0] ? 2 : 0);
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t j = k;
    for (; j > 0 && centre[k][axis] < centre[order[j - 1]][axis]; --j) order[j] = order[j - 1];
    order[j] = k;
  }
  return axis;
}

// Where to cut `n` boxes, in `order`, into a first part of the cut and the rest: the cut of least
// summed half area of the two parts among those that leave `least` boxes or more on each side.
template <class BoxOf>
std::size_t cheapest_cut(std::size_t n, std::size_t least, const std::size_t* order, BoxOf&& box_of) {
  RowBox before[kLeafRows + 1];
  RowBox run = box_of(order[0]);
  for (std::size_t k = 1; k < n; ++k) {
    before[k] = run;
    run = united(run, box_of(order[k]));
  }
  float best = INFINITY;
  std::size_t at = n / 2;
  RowBox after = box_of(order[n - 1]);
  for (std::size_t cut = n - 1; cut >= least; --cut) {
    if (n - cut >= least) {
      const float cost = half_area(before[cut]) + half_area(after);
      if (cost < best) best = cost, at = cut;
    }
    after = united(after, box_of(order[cut - 1]));
  }
  return at;
}

// Node `at`, full, and `extra`: the five in order_boxes parted by cheapest_cut (two or three each),
// the first part left in `at`, the second in a new node; the new node.
std::uint32_t split_node(MemberTree& t, std::uint32_t at, const Entry& extra) {
  Entry e[kLanes + 1];
  const TreeNode& n = t.nodes[at];
  for (int k = 0; k < kLanes; ++k) e[k] = {lane_box(n, k), n.child[k], n.count[k]};
  e[kLanes] = extra;
  const auto box_of = [&](std::size_t i) { return e[i].box; };
  std::size_t order[kLeafRows + 1];
  order_boxes(kLanes + 1, order, box_of);
  const std::size_t cut = cheapest_cut(kLanes + 1, 2, order, box_of);
  const std::uint32_t other = static_cast<std::uint32_t>(t.nodes.size());
  *grown_in_room(t.nodes, 1) = empty_node();
  TreeNode first = empty_node();
  TreeNode& second = t.nodes[other];
  for (std::size_t k = 0; k <= kLanes; ++k) {
    TreeNode& to = k < cut ? first : second;
    set_lane(to, to.lanes++, e[order[k]]);
  }
  t.nodes[at] = first;
  return other;
}

// Row `ref` into the tree: down the lanes whose boxes grow least into the leaf at the end. A full
// leaf parts in two (cheapest_cut of its rows and the new one), the second part into a lane left
// free in its node; a full node that inserts made parts in two likewise and its parent takes the
// second, up to the root, which then stands over the two as a new root. A full node of the build is
// never parted: its lane on the way takes a node over what it held and the second part, so that the
// rows inserted under a node of the build grow a tree of their own there and the build's nodes stay
// as good as it made them. A lane over a node that parted takes its box anew from the node's lanes;
// every box above only grows by the row's. A row whose tree would grow deeper than kTreeDepth is
// loose, which every walk visits, until the tree is made again. The room it needs was reserved
// (room_for): nothing here allocates.
void insert_row(MemberTree& tree, const Collider& c, const RowTable& rows, RowRef ref) {
  const Row r = rows(ref);
  const auto make_loose = [&] {
    room_for(tree.loose, 1);
    *grown_in_room(tree.loose, 1) = ref;
  };
  if (!boxable(r) || !regular(c, ref)) return make_loose();
  const RowBox rb = held_box(r);
  if (tree.nodes.empty()) {
    room_for(tree.nodes, 1);
    room_for(tree.refs, kLeafRows);
    const Placed one(r, ref);
    const Key first = 0;
    *grown_in_room(tree.nodes, 1) = empty_node();
    const std::uint32_t slot = static_cast<std::uint32_t>(tree.refs.size());
    grown_in_room(tree.refs, kLeafRows);
    tree.nodes[0].lanes = 1;
    fill_leaf(tree, 0, 0, slot, &one, &first, 1);
    tree.reach = std::max(tree.reach, reach_of(r));
    return;
  }
  Step path[kTreeDepth];
  int depth = 0;
  for (std::uint32_t at = 0;;) {
    const TreeNode& n = tree.nodes[at];
    // The four lanes' half areas before and after the row, side by side.
    F32x4 side[3], grown[3];
    for (int a = 0; a < 3; ++a) {
      F32x4 lo, hi;
      std::memcpy(&lo, n.lo[a], sizeof lo);
      std::memcpy(&hi, n.hi[a], sizeof hi);
      side[a] = hi - lo;
      grown[a] = lanes_max(hi, F32x4{} + rb.hi[a]) - lanes_min(lo, F32x4{} + rb.lo[a]);
    }
    const F32x4 area = side[0] * side[1] + side[1] * side[2] + side[2] * side[0];
    const F32x4 growth = grown[0] * grown[1] + grown[1] * grown[2] + grown[2] * grown[0] - area;
    int best = 0;
    for (int k = 1; k < n.lanes; ++k)
      if (growth[k] < growth[best] || (growth[k] == growth[best] && area[k] < area[best])) best = k;
    path[depth++] = {at, best};
    if (n.count[best] != 0) break;
    if (depth == kTreeDepth) return make_loose();
    at = n.child[best];
  }
  const Step leaf = path[depth - 1];
  if (tree.nodes[leaf.at].count[leaf.lane] == kLeafRows) {
    // What parting the leaf adds, found before anything is written: a node for each full node
    // that inserts made on the way up, and one more at the first node of the build (the node under
    // its lane) or at the root (the root moved); either way a path one node longer.
    std::size_t more = 0;
    bool deeper = false;
    for (int d = depth - 1; d >= 0 && tree.nodes[path[d].at].lanes == kLanes; --d) {
      ++more;
      if (path[d].at < tree.built_nodes || d == 0) {
        more += path[d].at >= tree.built_nodes;
        deeper = true;
        break;
      }
    }
    if (deeper && depth == kTreeDepth) return make_loose();
    room_for(tree.nodes, more);
    room_for(tree.refs, kLeafRows);
  }
  tree.reach = std::max(tree.reach, reach_of(r));
  TreeNode& n = tree.nodes[leaf.at];
  if (n.count[leaf.lane] < kLeafRows) {
    tree.refs[n.child[leaf.lane] + n.count[leaf.lane]++] = ref;
    set_lane_box(n, leaf.lane, united(lane_box(n, leaf.lane), rb));
  } else {
    Placed placed[kLeafRows + 1];
    RowBox boxes[kLeafRows + 1];
    Key keys[kLeafRows + 1];
    const std::uint32_t slot = n.child[leaf.lane];
    for (std::uint32_t k = 0; k <= kLeafRows; ++k) {
      const RowRef held = k < kLeafRows ? tree.refs[slot + k] : ref;
      placed[k] = {rows(held), held};
      boxes[k] = k < kLeafRows ? held_box(placed[k].row) : rb;
    }
    const auto box_of = [&](std::size_t i) { return boxes[i]; };
    std::size_t order[kLeafRows + 1];
    order_boxes(kLeafRows + 1, order, box_of);
    const std::size_t cut = cheapest_cut(kLeafRows + 1, 2, order, box_of);
    for (std::uint32_t k = 0; k <= kLeafRows; ++k) keys[k] = order[k];
    const std::uint32_t other = static_cast<std::uint32_t>(tree.refs.size());
    grown_in_room(tree.refs, kLeafRows);
    fill_leaf(tree, leaf.at, leaf.lane, slot, placed, keys, cut);
    // The second part, then each node that parts in two, up to a node with a lane free.
    Entry extra{rows_box(placed, keys + cut, kLeafRows + 1 - cut), other,
                static_cast<std::uint8_t>(kLeafRows + 1 - cut)};
    for (std::size_t j = 0; j < kLeafRows; ++j)
      tree.refs[other + j] = j < kLeafRows + 1 - cut ? placed[keys[cut + j]].ref : 0;
    for (int d = depth - 1;; --d) {
      const std::uint32_t at = path[d].at;
      if (d < depth - 1) {
        TreeNode& up = tree.nodes[at];
        set_lane_box(up, path[d].lane, node_box(tree.nodes[up.child[path[d].lane]]));
      }
      TreeNode& node = tree.nodes[at];
      if (node.lanes < kLanes) {
        set_lane(node, node.lanes++, extra);
        depth = d + 1;  // the boxes above grow below
        break;
      }
      if (at < tree.built_nodes) {
        // A full node of the build stays as it was made: its lane on the way takes a new node over
        // what it held and the second part, under which the rows added there grow their own tree.
        const std::uint32_t under = static_cast<std::uint32_t>(tree.nodes.size());
        TreeNode fresh = empty_node();
        fresh.lanes = 2;
        const int k = path[d].lane;
        set_lane(fresh, 0, {lane_box(node, k), node.child[k], node.count[k]});
        set_lane(fresh, 1, extra);
        *grown_in_room(tree.nodes, 1) = fresh;
        TreeNode& again = tree.nodes[at];
        set_lane(again, k, {node_box(tree.nodes[under]), under, 0});
        depth = d + 1;
        break;
      }
      const std::uint32_t second = split_node(tree, at, extra);
      if (d == 0) {
        // The root parts: both parts under a new root, the first moved out of node 0.
        const std::uint32_t moved = static_cast<std::uint32_t>(tree.nodes.size());
        *grown_in_room(tree.nodes, 1) = tree.nodes[0];
        TreeNode root = empty_node();
        root.lanes = 2;
        set_lane(root, 0, {node_box(tree.nodes[moved]), moved, 0});
        set_lane(root, 1, {node_box(tree.nodes[second]), second, 0});
        tree.nodes[0] = root;
        return;
      }
      extra = {node_box(tree.nodes[second]), second, 0};
    }
  }
  // Each box above: the union of its node's lanes, which the row only added to.
  for (int d = depth - 2; d >= 0; --d) {
    TreeNode& up = tree.nodes[path[d].at];
    set_lane_box(up, path[d].lane, united(lane_box(up, path[d].lane), rb));
  }
}

}  // namespace

void member_tree_grow(MemberTree& tree, const Collider& c) {
  std::uint64_t now[kRowSets], held = 0, added = 0;
  bool shrunk = false;
  count_rows(c, now);
  std::uint64_t total = 0;
  for (int s = 0; s < kRowSets; ++s) total += now[s];
  // A collider without a tree that stays below kTreeRows rows has none after the change either:
  // only the counts follow the rows, as member_tree_of gives them, and no empty tree is made to
  // take this one's place (a small collider's adds and its conversion from a list ask this each
  // time).
  if (!tree.built && total < kTreeRows && tree.nodes.empty() && tree.refs.empty() && tree.loose.empty()) {
    std::copy(std::begin(now), std::end(now), std::begin(tree.counts));
    tree.rows = total;
    tree.built_rows = 0;
    tree.built_nodes = 0;
    tree.reach = 0.0f;
    return;
  }
  for (int s = 0; s < kRowSets; ++s) {
    held += tree.counts[s];
    if (now[s] < tree.counts[s]) shrunk = true;
    else added += now[s] - tree.counts[s];
  }
  // A tree grown to 1.1 times the rows of its last whole build is made again: a row added one at a
  // time costs some eleven builds of a row, and the eleventh of the rows at most that were inserted
  // since leaves queries within about 7% of a tree made at once (bench/scale.py's grown rows, 1 000
  // to 100 000 rows in scan order; at 1.5 times the third of them inserted cost up to 12% more).
  if (!tree.built || shrunk || 10 * (held + added) >= 11 * tree.built_rows || !worth_a_tree(now)) {
    tree = member_tree_of(c);
    return;
  }
  const RowTable rows(c);
  const auto insert_all = [&](MemberTree& t) {
    for (int s = 0; s < kRowSets; ++s)
      for (std::uint64_t i = t.counts[s]; i < now[s]; ++i) {
        insert_row(t, c, rows, row_ref(s, i));
        t.counts[s] = i + 1;
        ++t.rows;
      }
  };
  // An insert makes room for what it writes before it writes it, so that a refused allocation
  // leaves the tree as it was. Rows inserted together have room made first for the most that all of
  // them can add (kTreeDepth + 1 nodes each), where that is no more than the tree has; more rows go
  // into a copy, which takes the tree's place once they are all in.
  if (added > 1 && added * (kTreeDepth + 1) > tree.nodes.size()) {
    MemberTree grown(tree);
    insert_all(grown);
    tree = std::move(grown);
    return;
  }
  if (added > 1) {
    room_for(tree.nodes, added * (kTreeDepth + 1));
    room_for(tree.refs, added * kLeafRows);
    room_for(tree.loose, added);
  }
  insert_all(tree);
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
  // irregular. Every row is asked before a box is written, so that a tree made anew leaves this one
  // as it was where that fails.
  if (!shapes_kept)
    for (RowRef ref : tree.loose)
      if (boxable(rows(ref)) && (*regular_rows)(ref)) {
        tree = member_tree_of(c);
        return;
      }
  for (const TreeNode& n : tree.nodes)
    for (int k = 0; k < n.lanes; ++k)
      for (std::uint32_t j = 0; j < n.count[k]; ++j) {
        const RowRef ref = tree.refs[n.child[k] + j];
        if (!boxable(rows(ref)) || (regular_rows && !(*regular_rows)(ref))) {
          tree = member_tree_of(c);
          return;
        }
      }
  // Each node after every node below it (the reverse of an order that takes a node before its
  // children), each lane's box from its rows or from its node's lanes, made already.
  std::vector<std::uint32_t> order;
  order.reserve(tree.nodes.size());
  if (!tree.nodes.empty()) order.push_back(0);
  for (std::size_t k = 0; k < order.size(); ++k) {
    const TreeNode& n = tree.nodes[order[k]];
    for (int j = 0; j < n.lanes; ++j)
      if (n.count[j] == 0) {
        if (n.child[j] >= tree.nodes.size() || order.size() == tree.nodes.size())
          lanewright::internal_fault("index out of range");
        order.push_back(n.child[j]);
      }
  }
  float reach = 0.0f;
  for (std::size_t k = order.size(); k-- > 0;) {
    const std::uint32_t at = order[k];
    TreeNode& n = tree.nodes[at];
    for (int k = 0; k < n.lanes; ++k) {
      RowBox b{F32x4{kNone, kNone, kNone, 0.0f}, F32x4{-kNone, -kNone, -kNone, 0.0f}};
      if (n.count[k] != 0) {
        for (std::uint32_t j = 0; j < n.count[k]; ++j) {
          const Row r = rows(tree.refs[n.child[k] + j]);
          const RowBox rb = held_box(r);
          b = {lanes_min(b.lo, rb.lo), lanes_max(b.hi, rb.hi)};
          reach = std::max(reach, reach_of(r));
        }
      } else {
        b = node_box(tree.nodes[n.child[k]]);
      }
      set_lane_box(n, k, b);
    }
  }
  tree.reach = reach;
}

}  // namespace vrell
