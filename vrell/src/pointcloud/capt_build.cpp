// The search tree's build. The points are padded with (+inf, +inf, +inf) to a power of two L and
// partitioned by median selection, the split axis cycling x, y, z with the depth; each leaf
// holds one point of the padded array. The points are held by axis, three columns, and each
// selection moves the rows of all three (select_rows), leaving them where the standard
// library's nth_element over the points leaves them, ties included: the tree's layout is that
// order. The split value of a node is (m + u) * 0.5, m the greatest coordinate of its lower half
// and u the coordinate of the first point of its upper half. Padding is the greatest value on
// every axis, so the partitioned array holds the n real points at positions 0 .. n - 1, and
// every subtree is a contiguous range of it.
//
// A leaf affords its own point and the candidates that queries centred in its cell may reach:
// going down, a child of node i with split t on axis k keeps the parent's candidates and adds
// the other half's points, those with q[k] <= t + r_max for the lower child and those with
// q[k] >= t - r_max (real points only) for the upper one; a child whose cell is small (every
// point in it within r_min of every other) starts empty. A leaf whose farthest cell corner is
// within r_min of its own point keeps that point alone. A leaf's rows are its own point, its
// candidates in list order (the parent's first, then the other half's in array order), then
// filler.
//
// Down to blocks of kBlock leaves the lists are kept as entries: points, whole subtrees (all of
// whose real points passed every filter so far) and runs of padding points; a filter keeps a
// whole subtree whole when its box passes, drops it when no point can pass and splits it
// otherwise, so a list costs what its cut subtrees cost, however many points its whole ones
// hold. Inside a block nothing is copied: each filter of the block's nodes marks, by a bit per
// entry of the block's list and per point of the block, what passes it, and a leaf's
// candidates are the bits set along its path, read in order.
//
// The build walks the tree twice: first counting every leaf's rows, so the total is known, and
// a tree too large refused, before the columns exist; then writing the rows into columns of
// exactly that length. The first walk keeps each block's entries and leaf bits for the second
// while they stay small beside the rows counted and fit in the memory room; otherwise the
// second walk selects again. The memory a build refuses is its peak, while the rows are
// written: every array the builder holds, as allocated, with the tree's columns and boxes.
//
// Every step counts its work against the caller's poll (the copies, each node's selection,
// each node's filters, each block), which is asked about once a millisecond between steps; the
// longest step is the median selection at the root, some 5 ns a point. The builder owns
// everything it has made, and the tree is handed over only at the end, so a stop leaves nothing.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "pointcloud/capt.h"
#include "pointcloud/capt_rows.h"
#include "pointcloud/column_select.h"
#include "pointcloud/points_aabb.h"
#include "varying/dispatch.h"
#include "varying/fault.h"
#include "varying/poll.h"

namespace vrell {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Subtrees of at most this many points enter a list as single points.
constexpr std::uint64_t kWholeMinimum = 8;

// Rows per leaf are a multiple of this (2^lanes_log2), and the columns are aligned to as many
// floats.
constexpr std::uint32_t kLanesLog2 = 3;
constexpr std::uint64_t kRowGroup = std::uint64_t{1} << kLanesLog2;

// Leaves per block, and the largest whole subtree a block reads as single points.
constexpr unsigned kBlockLog2 = 4;
constexpr std::uint64_t kBlock = std::uint64_t{1} << kBlockLog2;
constexpr std::uint64_t kExpandLimit = 64;

// The first walk keeps what the second needs while it takes at most this many bytes beyond a
// third of the columns counted so far.
constexpr std::uint64_t kKeepSlack = std::uint64_t{1} << 20;

using Point = std::array<float, 3>;

struct Box {
  float lo[3];
  float hi[3];
};

constexpr Box kWholeSpace = {{-kInf, -kInf, -kInf}, {kInf, kInf, kInf}};
constexpr Point kPadding = {kInf, kInf, kInf};

// A list entry in one u32 (positions and heap indices fit 30 bits: at most 2^29 points are
// built): a point's position, kSubtree | a subtree's heap index, or kPaddingRun | a number of
// padding points.
constexpr std::uint32_t kSubtree = 1u << 30;
constexpr std::uint32_t kPaddingRun = 2u << 30;
constexpr std::uint32_t kTag = 3u << 30;
constexpr std::uint32_t kValue = kSubtree - 1;

std::uint64_t round_up_group(std::uint64_t rows) { return (rows + kRowGroup - 1) / kRowGroup * kRowGroup; }

std::uint64_t low_bits(std::uint64_t count) { return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1; }

bool is_small(const Box& cell, float rmin2) {
  const float dx = cell.hi[0] - cell.lo[0];
  const float dy = cell.hi[1] - cell.lo[1];
  const float dz = cell.hi[2] - cell.lo[2];
  return rmin2 >= (dx * dx + dy * dy) + dz * dz;
}

// The squared distance from p to the farthest corner of its cell.
float farthest_corner_sq(const Box& cell, const Point& p) {
  float f[3];
  for (int a = 0; a < 3; ++a) {
    const float l = cell.lo[a] - p[a];
    const float h = cell.hi[a] - p[a];
    const float l2 = l * l, h2 = h * h;
    f[a] = l2 > h2 ? l2 : h2;
  }
  return (f[0] + f[1]) + f[2];
}

// A filter on one axis: q <= bound (a lower child's) or q >= bound (an upper child's), ordered,
// so a NaN bound passes nothing.
template <bool AtLeast>
bool passes(float q, float bound) {
  return AtLeast ? q >= bound : q <= bound;
}

// An allocation of the builder that was refused: the bytes it asked for, and those the builder
// held then (set as it leaves the step that asked).
struct Refused : std::bad_alloc {
  explicit Refused(std::uint64_t bytes) : asked(bytes) {}
  const char* what() const noexcept override { return "search tree allocation refused"; }
  std::uint64_t asked;
  std::uint64_t held = 0;
};

// Runs `allocate`, which asks for `bytes`: the allocator's refusal comes out as a Refused of them.
template <class Allocate>
void asking(std::uint64_t bytes, Allocate&& allocate) {
  try {
    allocate();
  } catch (const std::bad_alloc&) {
    throw Refused(bytes);
  }
}

// A growing array of a trivially copyable type, reused from node to node: `size` items, its
// room grown by realloc (which moves a large block by remapping it, without copying).
template <class T>
class Scratch {
 public:
  static_assert(std::is_trivially_copyable_v<T>);
  std::size_t size = 0;

  Scratch() = default;
  Scratch(Scratch&& other) noexcept
      : size(std::exchange(other.size, 0)), data_(std::exchange(other.data_, nullptr)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() { std::free(data_); }

  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }

  // Room for `more` items past `size`.
  T* room(std::size_t more) {
    if (capacity_ - size < more) {
      const std::size_t capacity = std::max({2 * capacity_, size + more, std::size_t{64}});
      void* grown = std::realloc(data_, capacity * sizeof(T));
      if (grown == nullptr) throw Refused(std::uint64_t(capacity) * sizeof(T));
      data_ = static_cast<T*>(grown);
      capacity_ = capacity;
    }
    return data_ + size;
  }
  void push(T item) {
    *room(1) = item;
    ++size;
  }
  void append(const T* items, std::size_t count) {
    if (count != 0) std::memcpy(room(count), items, count * sizeof(T));
    size += count;
  }
  void release() {
    std::free(std::exchange(data_, nullptr));
    capacity_ = size = 0;
  }
  std::uint64_t bytes() const { return std::uint64_t(capacity_) * sizeof(T); }

 private:
  T* data_ = nullptr;
  std::size_t capacity_ = 0;
};

// The columns being written: the next row and the rows they hold (a local of the writing loop,
// so that it stays in registers).
struct RowWriter {
  float* out[3];
  std::uint64_t cursor;
  std::uint64_t rows;

  void point(const Point& q) {
    if (cursor >= rows) lanewright::internal_fault("search tree leaf rows differ from their count");
    for (int c = 0; c < 3; ++c) out[c][cursor] = q[c];
    ++cursor;
  }

  // Rows at .. at + len - 1 of three columns (each readable three floats past them), four at a
  // time while the columns written have room for the last four.
  void run(const float* const (&in)[3], std::size_t at, std::size_t len) {
    if (cursor + len > rows) lanewright::internal_fault("search tree leaf rows differ from their count");
    if (cursor + (len + 3) / 4 * 4 <= rows) {
      for (std::size_t i = 0; i < len; i += 4)
        for (int c = 0; c < 3; ++c) _mm_storeu_ps(out[c] + cursor + i, _mm_loadu_ps(in[c] + at + i));
    } else {
      for (std::size_t i = 0; i < len; ++i)
        for (int c = 0; c < 3; ++c) out[c][cursor + i] = in[c][at + i];
    }
    cursor += len;
  }
};

// The box of the rows written from `start` to `end` as extending it row by row from the first
// leaves it (a bound moves only to a strictly lower, or higher, value): the lane box of `box`,
// and a zero bound signed as the first row holding a zero, where the lanes' order may have
// chosen another.
Aabb rows_box(PointsAabb box, float* const (&out)[3], std::uint64_t start, std::uint64_t end) {
  const std::size_t n = end - start;
  Aabb b;
  box(b, out[0] + start, n, out[1] + start, n, out[2] + start, n);
  float* bounds[3][2] = {{&b.lo.x, &b.hi.x}, {&b.lo.y, &b.hi.y}, {&b.lo.z, &b.hi.z}};
  for (int c = 0; c < 3; ++c)
    for (float* bound : bounds[c])
      if (*bound == 0.0f) {
        const float* v = out[c] + start;
        while (*v != 0.0f) ++v;
        *bound = *v;
      }
  return b;
}

// The instances the writing walk calls, those of the processor's level.
struct RowKernels {
  CaptRows rows;
  PointsAabb box;
  CaptBlockRows block;
};

RowKernels row_kernels() {
  switch (lanewright::current_isa_level()) {
    case lanewright::IsaLevel::sse41: return {capt_rows_sse41, points_aabb_sse41, capt_block_rows_sse41};
    case lanewright::IsaLevel::avx: return {capt_rows_avx, points_aabb_avx, capt_block_rows_avx};
    case lanewright::IsaLevel::avx2: return {capt_rows_avx2, points_aabb_avx2, capt_block_rows_avx2};
    case lanewright::IsaLevel::avx512: return {capt_rows_avx512, points_aabb_avx512, capt_block_rows_avx512};
    default: return {capt_rows_scalar, points_aabb_scalar, capt_block_rows_scalar};
  }
}

// The filters' instance of the processor's level.
CaptFilterBits filter_bits_kernel() {
  switch (lanewright::current_isa_level()) {
    case lanewright::IsaLevel::sse41: return capt_filter_bits_sse41;
    case lanewright::IsaLevel::avx: return capt_filter_bits_avx;
    case lanewright::IsaLevel::avx2: return capt_filter_bits_avx2;
    case lanewright::IsaLevel::avx512: return capt_filter_bits_avx512;
    default: return capt_filter_bits_scalar;
  }
}

// One internal node of a block: its axis, its two filters' bounds, whether each child takes
// candidates (its cell is not small and its bound not NaN), and whether the lower cell is small.
struct BlockNode {
  unsigned k;
  float to_lower, to_upper;
  bool lower_active, upper_active, lower_small;
};

// A block's selection: its leaves begin .. begin + size - 1, the entries of its list as the
// block reads them, and per leaf `words` bit words over the entries and one over the block's
// points, all zero for a leaf that keeps its own point alone.
struct BlockView {
  std::uint64_t begin;
  std::uint64_t size;
  const std::uint32_t* entries;
  std::size_t count;
  std::size_t words;
  const std::uint64_t* leaf_bits;  // size * (words + 1)
};

struct KeptBlock {
  std::uint64_t begin, size;
  std::size_t entries_at, count, words, bits_at;
};

// The poll's units (about a nanosecond each) of the build's steps: copying a point, placing a
// point by median selection, passing a list entry through a filter, reading an entry into a
// block, counting a leaf's rows, writing a leaf (its bits and its box) and writing an afforded
// row.
constexpr std::uint64_t kCopyUnits = 2;
constexpr std::uint64_t kSelectUnits = 16;
constexpr std::uint64_t kFilterUnits = 4;
constexpr std::uint64_t kBlockEntryUnits = 16;
constexpr std::uint64_t kCountLeafUnits = 256;
constexpr std::uint64_t kWriteLeafUnits = 1024;
constexpr std::uint64_t kRowUnits = 4;

// The units of a block's leaves and rows in the counting walk or the writing one.
template <bool kWrite>
std::uint64_t block_units(std::uint64_t leaves, std::uint64_t entries, std::uint64_t rows) {
  if constexpr (kWrite) return leaves * kWriteLeafUnits + entries * kBlockEntryUnits + rows * kRowUnits;
  return leaves * kCountLeafUnits + entries * kBlockEntryUnits;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

template <class T>
std::uint64_t bytes_of(const std::vector<T>& v) {
  return std::uint64_t(v.capacity()) * sizeof(T);
}

// The memory room of one build, read at most once, and only for a build of more than
// kCaptUncheckedBytes. It is kept as the room the build began with: the bytes the build held
// when it was read are added to it, so that each question compares the build's whole peak.
class RoomCheck {
 public:
  explicit RoomCheck(MemoryRoom (*read)()) : read_(read) {}

  // Whether `more` bytes fit beside the `held` bytes the build holds.
  bool fits(std::uint64_t held, std::uint64_t more) {
    const std::uint64_t peak = saturating_add(held, more);
    return peak <= kCaptUncheckedBytes || peak <= room(held).bytes;
  }

  // Whether the room has been read: the build went past the size that reads none.
  bool asked() const { return room_.has_value(); }

  const MemoryRoom& room(std::uint64_t held) {
    if (!room_) {
      MemoryRoom read = read_();
      read.bytes = saturating_add(read.bytes, held);
      room_ = read;
    }
    return *room_;
  }

 private:
  MemoryRoom (*read_)();
  std::optional<MemoryRoom> room_;
};

std::uint64_t leaves_of(std::uint64_t n) { return n < 2 ? 1 : std::bit_ceil(n); }

// The bytes of the tree's columns for `rows` rows and of the boxes of `leaves` leaves.
std::uint64_t columns_and_boxes_bytes(std::uint64_t rows, std::uint64_t leaves) {
  return 3 * std::uint64_t(aligned_floats_bytes(rows, sizeof(float) << kLanesLog2)) + leaves * sizeof(Aabb);
}

class Builder {
 public:
  Builder(std::span<const Vec3f> points, float r_min, float r_max, lanewright::PollMeter& meter, RoomCheck& room)
      : n_(points.size()),
        leaves_(leaves_of(n_)),
        rmin2_(r_min * r_min),
        r_max_(r_max),
        meter_(meter),
        room_(room) {
    holding([&] {
      // One column per axis, padded, with room for the four-lane reads past a range.
      for (std::vector<float>& column : by_axis_)
        asking((leaves_ + 16) * sizeof(float), [&] { column.assign(leaves_ + 16, kInf); });
      lanewright::poll_chunks(meter_, n_, kCopyUnits, [&](std::uint64_t begin, std::uint64_t end) {
        for (std::uint64_t i = begin; i < end; ++i)
          by_axis_[0][i] = points[i].x, by_axis_[1][i] = points[i].y, by_axis_[2][i] = points[i].z;
        return true;
      });
      asking((leaves_ - 1) * sizeof(float), [&] { tests_.resize(leaves_ - 1); });
      if (leaves_ > kWholeMinimum)
        asking(leaves_ / kWholeMinimum * sizeof(Box), [&] { node_boxes_.resize(leaves_ / kWholeMinimum); });
      const std::size_t depths = 2 * (std::size_t(std::countr_zero(leaves_)) + 1);
      asking(depths * sizeof(List), [&] { lists_.resize(depths); });
      if (leaves_ > 1) partition(0, 0, 0, leaves_);
    });
  }

  // The bytes that the constructor and the counting walk allocate before any list: the padded
  // points by axis, the split values, the subtree boxes, the list heads and the row
  // offsets.
  static std::uint64_t counting_bytes(std::uint64_t n) {
    const std::uint64_t leaves = leaves_of(n), depths = 2 * (std::uint64_t(std::countr_zero(leaves)) + 1);
    const std::uint64_t boxes = leaves > kWholeMinimum ? leaves / kWholeMinimum : 0;
    return 3 * (leaves + 16) * sizeof(float) + (leaves - 1) * sizeof(float) +
           boxes * sizeof(Box) + depths * sizeof(List) + (leaves + 1) * sizeof(std::uint32_t);
  }

  // Rows of every leaf, filling the row offsets; the total (which may exceed kCaptMaxRows).
  std::uint64_t count_rows() {
    holding([&] {
      asking((leaves_ + 1) * sizeof(std::uint32_t), [&] { starts_.assign(leaves_ + 1, 0); });
      total_ = 0;
      keeping_ = true;
      // The lane instance serves whole blocks: a smaller tree reads no level.
      if (leaves_ >= kBlock) filter_bits_fn_ = filter_bits_kernel();
      visit<false>(0, 0, 0, leaves_, kWholeSpace, lists_[0]);
    });
    return total_;
  }

  // Writes the rows counted by count_rows into columns of exactly that length.
  CaptTree write_tree(float r_point) {
    CaptTree tree;
    const std::size_t rows = starts_.back();
    const std::size_t alignment = sizeof(float) << kLanesLog2;
    for (AlignedFloats& column : tree.afforded) column = AlignedFloats::uninitialized(rows, alignment);
    writer_ = {{tree.afforded[0].data(), tree.afforded[1].data(), tree.afforded[2].data()}, 0, rows};
    if (rows != 0) kernels_ = row_kernels();  // a tree without rows reads no level
    aabbs_.resize(leaves_);
    if (keeping_) {
      for (std::size_t i = 0; i < kept_.size; ++i) {
        const KeptBlock& k = kept_[i];
        write_block({k.begin, k.size, kept_entries_.data() + k.entries_at, k.count, k.words, kept_bits_.data() + k.bits_at},
                    false);
        const std::uint64_t rows = starts_[k.begin + k.size] - starts_[k.begin];
        lanewright::poll_spend(meter_, block_units<true>(k.size, k.count, rows));
      }
    } else {
      visit<true>(0, 0, 0, leaves_, kWholeSpace, lists_[0]);
    }
    if (writer_.cursor != rows) lanewright::internal_fault("search tree rows differ from their count");
    tree.tests = std::move(tests_);
    tree.aabbs = std::move(aabbs_);
    tree.starts = std::move(starts_);
    tree.r_point = r_point;
    tree.lanes_log2 = kLanesLog2;
    return tree;
  }

  // Nothing when the tree's columns and boxes for the rows counted fit in the room beside what
  // the builder holds (the kept blocks dropped first when only they stand in the way); else the
  // bytes of that peak.
  std::optional<std::uint64_t> peak_beyond_room() {
    const std::uint64_t more = columns_and_boxes_bytes(total_, leaves_);
    if (room_.fits(held_bytes(), more)) return std::nullopt;
    if (keeping_) {
      drop_kept();
      if (room_.fits(held_bytes(), more)) return std::nullopt;
    }
    return peak_bytes();
  }

  // The bytes held while the rows are written: every array the builder holds now, with the
  // tree's columns and boxes for the rows counted.
  std::uint64_t peak_bytes() const { return saturating_add(held_bytes(), columns_and_boxes_bytes(total_, leaves_)); }

 private:
  using List = Scratch<std::uint32_t>;

  std::uint64_t real_end(std::uint64_t end) const { return std::min<std::uint64_t>(end, n_); }

  Point point(std::uint64_t i) const { return {by_axis_[0][i], by_axis_[1][i], by_axis_[2][i]}; }

  // Runs a step before the peak is known; an allocation refused in it is told what the builder
  // held then.
  template <class Step>
  void holding(Step&& step) {
    try {
      step();
    } catch (Refused& refused) {
      refused.held = held_bytes();
      throw;
    }
  }

  // The bytes of every array the builder holds, as allocated.
  std::uint64_t held_bytes() const {
    std::uint64_t bytes = bytes_of(tests_) + bytes_of(node_boxes_) + bytes_of(lists_) + bytes_of(starts_) +
                          bytes_of(aabbs_) + entries_.bytes() + multi_bits_.bytes() + multi_at_.bytes() +
                          filter_bits_.bytes() + node_bits_.bytes() + leaf_bits_.bytes() + kept_.bytes() +
                          kept_entries_.bytes() + kept_bits_.bytes();
    for (const std::vector<float>& column : by_axis_) bytes += bytes_of(column);
    for (const List& list : lists_) bytes += list.bytes();
    for (const Scratch<float>& column : coordinates_) bytes += column.bytes();
    return bytes;
  }

  void drop_kept() {
    keeping_ = false;
    kept_.release();
    kept_entries_.release();
    kept_bits_.release();
  }

  void partition(std::uint64_t node, unsigned depth, std::uint64_t begin, std::uint64_t end) {
    const std::uint64_t count = end - begin;
    if (count == 1) return;
    lanewright::poll_spend(meter_, count * kSelectUnits);
    const unsigned k = depth % 3;
    const std::uint64_t mid = begin + count / 2;
    float* const columns[3] = {by_axis_[0].data(), by_axis_[1].data(), by_axis_[2].data()};
    select_rows(columns, begin, mid, end, k);
    const float* c = columns[k];
    float m = -kInf;
    for (std::uint64_t i = begin; i < mid; ++i) m = c[i] > m ? c[i] : m;
    const float u = c[mid];
    tests_[node] = (m + u) * 0.5f;
    partition(2 * node + 1, depth + 1, begin, mid);
    partition(2 * node + 2, depth + 1, mid, end);
    if (count > kWholeMinimum) node_boxes_[node] = real_box(node, begin, end);
  }

  // The box of the real points of a range (empty, +inf .. -inf, without any).
  Box real_box(std::uint64_t node, std::uint64_t begin, std::uint64_t end) const {
    const std::uint64_t count = end - begin;
    if (count / 2 > kWholeMinimum) {
      const Box& a = node_boxes_[2 * node + 1];
      const Box& b = node_boxes_[2 * node + 2];
      Box box;
      for (int k = 0; k < 3; ++k) box.lo[k] = std::min(a.lo[k], b.lo[k]), box.hi[k] = std::max(a.hi[k], b.hi[k]);
      return box;
    }
    Box box = {{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};
    for (std::uint64_t i = begin; i < real_end(end); ++i)
      for (int k = 0; k < 3; ++k)
        box.lo[k] = std::min(box.lo[k], by_axis_[k][i]), box.hi[k] = std::max(box.hi[k], by_axis_[k][i]);
    return box;
  }

  // The range of the subtree of a heap index.
  std::pair<std::uint64_t, std::uint64_t> range_of(std::uint32_t node) const {
    const unsigned depth = unsigned(std::bit_width(std::uint64_t(node) + 1)) - 1;
    const std::uint64_t width = leaves_ >> depth;
    const std::uint64_t begin = (std::uint64_t(node) + 1 - (std::uint64_t{1} << depth)) * width;
    return {begin, begin + width};
  }

  // Appends the real points of a subtree that pass the filter: whole when all of them pass,
  // nothing when none can, else its halves (single points below kWholeMinimum), in array order.
  template <bool AtLeast>
  void add_subtree(List& list, std::uint64_t node, std::uint64_t begin, std::uint64_t end, unsigned k,
                   float bound) const {
    const std::uint64_t stop = real_end(end);
    if (begin >= stop) return;
    if (end - begin <= kWholeMinimum) {
      const float* c = by_axis_[k].data();
      std::uint32_t* out = list.room(stop - begin);
      std::size_t m = 0;
      for (std::uint64_t i = begin; i < stop; ++i) out[m] = std::uint32_t(i), m += passes<AtLeast>(c[i], bound);
      list.size += m;
      return;
    }
    const Box& box = node_boxes_[node];
    const float low = box.lo[k], high = box.hi[k];
    if (AtLeast ? low >= bound : high <= bound) {
      list.push(kSubtree | std::uint32_t(node));
    } else if (AtLeast ? high >= bound : low <= bound) {
      const std::uint64_t mid = begin + (end - begin) / 2;
      add_subtree<AtLeast>(list, 2 * node + 1, begin, mid, k, bound);
      add_subtree<AtLeast>(list, 2 * node + 2, mid, end, k, bound);
    }
  }

  // Appends what passes the filter of a parent's entries; padding passes q <= bound only for an
  // infinite bound and q >= bound unless the list wants real points only.
  template <bool AtLeast>
  void add_filtered(List& out, const List& in, unsigned k, float bound, bool real_only) const {
    const float* c = by_axis_[k].data();
    std::uint32_t* room = out.room(in.size);
    for (std::size_t i = 0; i < in.size; ++i) {
      const std::uint32_t e = in[i];
      if (e < kSubtree) [[likely]] {
        *room = e;
        room += passes<AtLeast>(c[e], bound);
        continue;
      }
      out.size = std::size_t(room - out.data());
      if ((e & kTag) == kSubtree) {
        const auto [begin, end] = range_of(e & kValue);
        add_subtree<AtLeast>(out, e & kValue, begin, end, k, bound);
      } else if (!real_only && passes<AtLeast>(kInf, bound)) {
        out.push(e);
      }
      room = out.room(in.size - i);
    }
    out.size = std::size_t(room - out.data());
  }

  template <bool kWrite>
  void visit(std::uint64_t node, unsigned depth, std::uint64_t begin, std::uint64_t end, const Box& cell,
             const List& list) {
    if (end - begin <= kBlock) {
      select(node, depth, begin, end, cell, list);
      const BlockView block{begin, end - begin, entries_.data(), entries_.size, words_, leaf_bits_.data()};
      if constexpr (kWrite) write_block(block, true);
      else count_block(block);
      lanewright::poll_spend(meter_, block_units<kWrite>(end - begin, entries_.size, starts_[end] - starts_[begin]));
      return;
    }
    const unsigned k = depth % 3;
    const float t = tests_[node];
    const std::uint64_t mid = begin + (end - begin) / 2;
    Box lower = cell, upper = cell;
    lower.hi[k] = t;
    upper.lo[k] = t;
    const bool lower_small = is_small(lower, rmin2_);
    const bool upper_small = is_small(upper, rmin2_);
    const float to_lower = t + r_max_, to_upper = t - r_max_;
    List& lower_list = lists_[2 * (depth + 1)];
    List& upper_list = lists_[2 * (depth + 1) + 1];
    lower_list.size = 0;
    upper_list.size = 0;
    if (!lower_small && !std::isnan(to_lower)) {
      add_filtered<false>(lower_list, list, k, to_lower, false);
      add_subtree<false>(lower_list, 2 * node + 2, mid, end, k, to_lower);
      if (end > n_ && passes<false>(kInf, to_lower))
        lower_list.push(kPaddingRun | std::uint32_t(end - std::max(mid, n_)));
    }
    if (!upper_small && !std::isnan(to_upper)) {
      add_filtered<true>(upper_list, list, k, to_upper, !lower_small);
      add_subtree<true>(upper_list, 2 * node + 1, begin, mid, k, to_upper);
    }
    lanewright::poll_spend(meter_, (2 * list.size + lower_list.size + upper_list.size) * kFilterUnits);
    visit<kWrite>(2 * node + 1, depth + 1, begin, mid, lower, lower_list);
    visit<kWrite>(2 * node + 2, depth + 1, mid, end, upper, upper_list);
  }

  // ---- blocks ---------------------------------------------------------------------------------

  // Whether a box passes each filter of the block's active children wholly or not at all.
  bool atomic(const Box& box, unsigned nodes) const {
    for (unsigned i = 0; i < nodes; ++i) {
      const BlockNode& w = nodes_[i];
      const float lo = box.lo[w.k], hi = box.hi[w.k];
      if (w.lower_active && hi > w.to_lower && lo <= w.to_lower) return false;
      if (w.upper_active && lo < w.to_upper && hi >= w.to_upper) return false;
    }
    return true;
  }

  // Appends an entry to the block's entries, with its coordinates (NaN for a subtree or a
  // padding run, whose bits are set from its box).
  void add_entry(std::uint32_t e, float x, float y, float z) {
    if (e >= kSubtree) multi_at_.push(std::uint32_t(entries_.size));
    *entries_.room(1) = e;
    *coordinates_[0].room(1) = x, *coordinates_[1].room(1) = y, *coordinates_[2].room(1) = z;
    ++entries_.size, ++coordinates_[0].size, ++coordinates_[1].size, ++coordinates_[2].size;
  }

  // A whole subtree as the block reads it: its real points when it is small or cut by a filter
  // of the block down to kWholeMinimum, else whole.
  void add_block_subtree(std::uint32_t node, std::uint64_t begin, std::uint64_t end, unsigned nodes) {
    const std::uint64_t stop = real_end(end);
    if (begin >= stop) return;
    if (stop - begin > kExpandLimit && end - begin > kWholeMinimum) {
      if (atomic(node_boxes_[node], nodes)) return add_entry(kSubtree | node, NAN, NAN, NAN);
      const std::uint64_t mid = begin + (end - begin) / 2;
      add_block_subtree(2 * node + 1, begin, mid, nodes);
      add_block_subtree(2 * node + 2, mid, end, nodes);
      return;
    }
    for (std::uint64_t i = begin; i < stop; ++i) add_entry(std::uint32_t(i), by_axis_[0][i], by_axis_[1][i], by_axis_[2][i]);
  }

  // Reads the block's list into entries_ and coordinates_, their kinds into multi_bits_.
  void read_entries(const std::uint32_t* list, std::size_t count, unsigned nodes) {
    entries_.size = 0;
    multi_at_.size = 0;
    for (auto& c : coordinates_) c.size = 0;
    std::size_t i = 0;
    while (i < count) {
      // A stretch of points, read into room made for all of them.
      std::uint32_t* e = entries_.room(count - i);
      float* x = coordinates_[0].room(count - i);
      float* y = coordinates_[1].room(count - i);
      float* z = coordinates_[2].room(count - i);
      std::size_t m = 0;
      for (; i < count && list[i] < kSubtree; ++i, ++m) {
        const std::uint32_t at = list[i];
        e[m] = at, x[m] = by_axis_[0][at], y[m] = by_axis_[1][at], z[m] = by_axis_[2][at];
      }
      entries_.size += m;
      for (auto& c : coordinates_) c.size += m;
      if (i == count) break;
      const std::uint32_t entry = list[i++];
      if ((entry & kTag) == kSubtree) {
        const auto [begin, end] = range_of(entry & kValue);
        add_block_subtree(entry & kValue, begin, end, nodes);
      } else {
        add_entry(entry, NAN, NAN, NAN);
      }
    }
    // Zeros up to the next whole word of entries and four floats past it: what the lane
    // instance and the four-row copies read beyond the entries.
    const std::size_t pad = (64 - entries_.size % 64) % 64 + 4;
    for (auto& c : coordinates_) std::fill_n(c.room(pad), pad, 0.0f);
    const std::size_t words = (entries_.size + 63) / 64;
    multi_bits_.size = 0;
    std::fill_n(multi_bits_.room(words), words, 0);
    multi_bits_.size = words;
    for (std::size_t m = 0; m < multi_at_.size; ++m)
      multi_bits_[multi_at_[m] / 64] |= std::uint64_t{1} << (multi_at_[m] % 64);
  }

  // The block's nodes and cells, its entries, then each filter's bits and each leaf's bits.
  void select(std::uint64_t node, unsigned depth, std::uint64_t begin, std::uint64_t end, const Box& cell,
              const List& list) {
    const std::uint64_t size = end - begin;
    const unsigned nodes = unsigned(size - 1);
    cells_[0] = cell;
    for (unsigned i = 0; i < nodes; ++i) {
      const unsigned r = unsigned(std::bit_width(i + 1u)) - 1;
      const unsigned k = (depth + r) % 3;
      const float t = tests_[((node + 1) << r) - 1 + (i + 1 - (1u << r))];
      Box lower = cells_[i], upper = cells_[i];
      lower.hi[k] = t;
      upper.lo[k] = t;
      const bool lower_small = is_small(lower, rmin2_), upper_small = is_small(upper, rmin2_);
      const float to_lower = t + r_max_, to_upper = t - r_max_;
      nodes_[i] = {k, to_lower, to_upper, !lower_small && !std::isnan(to_lower), !upper_small && !std::isnan(to_upper),
                   lower_small};
      cells_[2 * i + 1] = lower;
      cells_[2 * i + 2] = upper;
    }
    read_entries(list.data(), list.size, nodes);
    const std::size_t count = entries_.size, words = (count + 63) / 64;
    words_ = words;

    // Per node, the entries passing to its lower and to its upper child; the padding runs
    // reach an upper child only when its lower sibling's cell is small.
    filter_bits_.size = 0;
    std::uint64_t* bits = filter_bits_.room(2 * std::size_t(nodes) * words);
    CaptFilter filters[kBlock];
    for (unsigned i = 0; i < nodes; ++i)
      filters[i] = {coordinates_[nodes_[i].k].data(), nodes_[i].to_lower, nodes_[i].to_upper};
    filter_bits_fn_(bits, filters, nodes, count);
    for (unsigned i = 0; i < nodes; ++i) {
      const BlockNode& w = nodes_[i];
      std::uint64_t* lower = bits + 2 * i * words;
      std::uint64_t* upper = lower + words;
      for (std::size_t wd = 0; wd < words; ++wd) {
        std::uint64_t multi = multi_bits_[wd];
        while (multi) {
          const unsigned at = unsigned(std::countr_zero(multi));
          multi &= multi - 1;
          const std::uint32_t e = entries_[wd * 64 + at];
          float lo = kInf, hi = kInf;
          if ((e & kTag) == kSubtree) lo = node_boxes_[e & kValue].lo[w.k], hi = node_boxes_[e & kValue].hi[w.k];
          const std::uint64_t bit = std::uint64_t{1} << at;
          if (hi <= w.to_lower) lower[wd] |= bit;
          if (lo >= w.to_upper && ((e & kTag) == kSubtree || w.lower_small)) upper[wd] |= bit;
        }
        if (!w.lower_active) lower[wd] = 0;
        if (!w.upper_active) upper[wd] = 0;
      }
    }

    // Per node, the block's points passing to each child: from anywhere to the lower child (the
    // upper half's and those taken over), to the upper child the lower half's real points and,
    // of those taken over, the real ones unless the lower cell is small.
    const std::uint64_t real = begin >= n_ ? 0 : low_bits(n_ - begin);
    std::uint64_t own_bits[kBlock][3], passing[2 * kBlock];
    for (unsigned i = 0; i < nodes; ++i) filters[i].column = by_axis_[nodes_[i].k].data() + begin;
    (size == kBlock ? filter_bits_fn_ : capt_filter_bits_scalar)(passing, filters, nodes, size);
    for (unsigned i = 0; i < nodes; ++i) {
      const std::uint64_t upper = passing[2 * i + 1];
      own_bits[i][0] = passing[2 * i];
      own_bits[i][1] = upper & (nodes_[i].lower_small ? ~std::uint64_t{0} : real);
      own_bits[i][2] = upper & real;
    }

    // Down the block: a child's bits are its parent's passing its filter, plus its sibling
    // half's points passing it; an inactive child has none.
    node_bits_.size = 0;
    std::uint64_t* entry_bits = node_bits_.room((2 * std::size_t(nodes) + 1) * words);
    std::uint64_t point_bits[2 * kBlock];
    std::fill_n(entry_bits, words, ~std::uint64_t{0});
    point_bits[0] = 0;
    for (unsigned i = 0; i < nodes; ++i) {
      const BlockNode& w = nodes_[i];
      const unsigned r = unsigned(std::bit_width(i + 1u)) - 1;
      const std::uint64_t half = size >> (r + 1);
      const std::uint64_t first = std::uint64_t(i + 1 - (1u << r)) * 2 * half;
      const std::uint64_t* parent = entry_bits + i * words;
      const std::uint64_t* lower = bits + 2 * i * words;
      const std::uint64_t* upper = lower + words;
      for (std::size_t wd = 0; wd < words; ++wd) {
        entry_bits[(2 * i + 1) * words + wd] = parent[wd] & lower[wd];
        entry_bits[(2 * i + 2) * words + wd] = parent[wd] & upper[wd];
      }
      point_bits[2 * i + 1] = w.lower_active ? (point_bits[i] | low_bits(half) << (first + half)) & own_bits[i][0] : 0;
      point_bits[2 * i + 2] =
          w.upper_active ? (point_bits[i] & own_bits[i][1]) | (low_bits(half) << first & own_bits[i][2]) : 0;
    }

    // Per leaf its bits, none when it keeps its own point alone.
    leaf_bits_.size = 0;
    std::uint64_t* out = leaf_bits_.room(size * (words + 1));
    for (std::uint64_t l = 0; l < size; ++l, out += words + 1) {
      const Point p = point(begin + l);
      const bool alone = rmin2_ >= farthest_corner_sq(cells_[nodes + l], p);
      std::copy_n(entry_bits + (nodes + l) * words, words, out);
      out[words] = point_bits[nodes + l];
      if (alone) std::fill_n(out, words + 1, 0);
    }
    leaf_bits_.size = size * (words + 1);
  }

  // Rows of the block's leaves; keeps the block for the second walk while the kept data stay
  // small beside the rows.
  void count_block(const BlockView& b) {
    for (std::uint64_t l = 0; l < b.size; ++l) {
      const std::uint64_t j = b.begin + l;
      std::uint64_t rows = 0;
      if (std::isfinite(by_axis_[0][j])) {
        const std::uint64_t* bits = b.leaf_bits + l * (b.words + 1);
        rows = 1 + std::uint64_t(std::popcount(bits[b.words]));
        for (std::size_t wd = 0; wd < b.words; ++wd) {
          rows += std::uint64_t(std::popcount(bits[wd] & ~multi_bits_[wd]));
          std::uint64_t multi = bits[wd] & multi_bits_[wd];
          while (multi) {
            rows += weight(b.entries[wd * 64 + std::countr_zero(multi)]);
            multi &= multi - 1;
          }
        }
      }
      total_ += round_up_group(rows);
      starts_[j + 1] = std::uint32_t(std::min(total_, kCaptMaxRows));
    }
    if (!keeping_) return;
    const std::size_t bits = std::size_t(b.size) * (b.words + 1);
    kept_.push({b.begin, b.size, kept_entries_.size, b.count, b.words, kept_bits_.size});
    kept_entries_.append(b.entries, b.count);
    kept_bits_.append(b.leaf_bits, bits);
    const std::uint64_t kept_bytes = kept_entries_.size * 4 + kept_bits_.size * 8 + kept_.size * sizeof(KeptBlock);
    if (kept_bytes > kKeepSlack + total_ * 4 || !room_.fits(held_bytes(), columns_and_boxes_bytes(total_, leaves_)))
      drop_kept();
  }

  // The number of points of a subtree entry or a padding run.
  std::uint64_t weight(std::uint32_t e) const {
    if ((e & kTag) != kSubtree) return e & kValue;
    const auto [begin, end] = range_of(e & kValue);
    return real_end(end) - begin;
  }

  // Writes the block's leaves: own point, the entries whose bits are set in entry order, the
  // block's points by the level they branch off at, filler; and each leaf's box. `selected`:
  // the entries' coordinates are those select() read, else they are read here.
  void write_block(const BlockView& b, bool selected) {
    if (!selected) read_entries(b.entries, b.count, 0);
    std::uint64_t multi = 0;
    for (std::size_t wd = 0; wd < b.words; ++wd) multi |= multi_bits_[wd];
    if (multi == 0) {
      // Entries that are all points: the block in one call, by the lane instance while the rows it
      // may write past the block lie inside the columns.
      const CaptBlock block{{writer_.out[0], writer_.out[1], writer_.out[2]},
                            starts_.data() + b.begin,
                            {coordinates_[0].data(), coordinates_[1].data(), coordinates_[2].data()},
                            b.leaf_bits,
                            b.words,
                            {by_axis_[0].data() + b.begin, by_axis_[1].data() + b.begin, by_axis_[2].data() + b.begin},
                            b.size,
                            aabbs_.data() + b.begin};
      const std::uint64_t end = starts_[b.begin + b.size];
      const CaptBlockRows rows = end + kCaptRowsOverrun <= writer_.rows ? kernels_.block : capt_block_rows_scalar;
      if (!rows(block)) lanewright::internal_fault("search tree leaf rows differ from their count");
      writer_.cursor = end;
      return;
    }
    const float* const read[3] = {coordinates_[0].data(), coordinates_[1].data(), coordinates_[2].data()};
    const float* const own_points[3] = {by_axis_[0].data(), by_axis_[1].data(), by_axis_[2].data()};
    RowWriter w = writer_;
    const std::uint64_t levels = std::uint64_t(std::countr_zero(b.size));
    for (std::uint64_t l = 0; l < b.size; ++l) {
      const std::uint64_t j = b.begin + l;
      const Point p = point(j);
      const std::uint64_t start = starts_[j], stop = starts_[j + 1];
      if (!std::isfinite(p[0])) {
        if (stop != start) lanewright::internal_fault("search tree leaf rows differ from their count");
        aabbs_[j] = {{p[0], p[1], p[2]}, {p[0], p[1], p[2]}};
        continue;
      }
      w.point(p);
      const std::uint64_t* bits = b.leaf_bits + l * (b.words + 1);
      // Stretches of words without subtrees or padding runs go to the lane instance while
      // every row it could write, all 64 of a word and its overrun, lies inside the columns.
      for (std::size_t wd = 0; wd < b.words;) {
        std::size_t end = wd;
        while (end < b.words && multi_bits_[end] == 0 && w.cursor + 64 * (end + 1 - wd) + kCaptRowsOverrun <= w.rows)
          ++end;
        if (end > wd) {
          w.cursor += kernels_.rows(w.out[0] + w.cursor, w.out[1] + w.cursor, w.out[2] + w.cursor, read[0] + 64 * wd,
                                    read[1] + 64 * wd, read[2] + 64 * wd, bits + wd, end - wd);
          if (w.cursor > stop) lanewright::internal_fault("search tree leaf rows differ from their count");
          wd = end;
          continue;
        }
        const std::uint64_t multi = multi_bits_[wd];
        std::uint64_t left = bits[wd];
        while (left) {
          const unsigned at = unsigned(std::countr_zero(left));
          if (multi >> at & 1) {
            write_entry(w, b.entries[wd * 64 + at], own_points);
            left &= left - 1;
            continue;
          }
          const unsigned len = unsigned(std::countr_one((left & ~multi) >> at));
          w.run(read, wd * 64 + at, len);
          left &= ~(~std::uint64_t{0} >> (64 - len) << at);
        }
        ++wd;
      }
      const std::uint64_t own = bits[b.words];
      for (std::uint64_t r = 0; r < levels; ++r) {
        const std::uint64_t half = std::uint64_t{1} << (levels - 1 - r);
        const std::uint64_t first = (l >> (levels - r)) << (levels - r);
        const std::uint64_t sibling = (l >> (levels - 1 - r) & 1) ? first : first + half;
        std::uint64_t left = own & low_bits(half) << sibling;
        while (left) {
          const unsigned at = unsigned(std::countr_zero(left));
          const unsigned len = unsigned(std::countr_one(left >> at));
          w.run(own_points, b.begin + at, len);
          left &= ~(~std::uint64_t{0} >> (64 - len) << at);
        }
      }
      if (round_up_group(w.cursor - start) != stop - start)
        lanewright::internal_fault("search tree leaf rows differ from their count");
      aabbs_[j] = rows_box(kernels_.box, w.out, start, w.cursor);
      while (w.cursor < stop) w.point(kPadding);
    }
    writer_.cursor = w.cursor;
  }

  // A subtree entry's real points in array order, or a padding run's points.
  void write_entry(RowWriter& w, std::uint32_t e, const float* const (&own_points)[3]) const {
    if ((e & kTag) == kSubtree) {
      const auto [begin, end] = range_of(e & kValue);
      w.run(own_points, begin, real_end(end) - begin);
    } else {
      for (std::uint32_t i = 0; i < (e & kValue); ++i) w.point(kPadding);
    }
  }

  std::uint64_t n_;
  std::uint64_t leaves_;
  float rmin2_;
  float r_max_;
  lanewright::PollMeter& meter_;
  RoomCheck& room_;
  std::vector<float> by_axis_[3];  // the padded points by axis, in array order
  std::vector<float> tests_;
  std::vector<Box> node_boxes_;  // box of the real points of every node of more than kWholeMinimum
  std::vector<List> lists_;      // the candidate list of the node being visited, by depth
  std::vector<std::uint32_t> starts_;
  std::vector<Aabb> aabbs_;
  std::uint64_t total_ = 0;

  // The block being selected.
  BlockNode nodes_[kBlock];
  Box cells_[2 * kBlock];
  List entries_;
  Scratch<float> coordinates_[3];
  Scratch<std::uint64_t> multi_bits_;   // entries that are subtrees or padding runs
  Scratch<std::uint32_t> multi_at_;     // and where they stand
  Scratch<std::uint64_t> filter_bits_;  // per node: lower child's words, upper child's words
  Scratch<std::uint64_t> node_bits_;    // per block node: the entries it takes
  Scratch<std::uint64_t> leaf_bits_;
  std::size_t words_ = 0;

  // What the first walk keeps for the second.
  bool keeping_ = true;
  Scratch<KeptBlock> kept_;
  Scratch<std::uint32_t> kept_entries_;
  Scratch<std::uint64_t> kept_bits_;

  RowWriter writer_;
  RowKernels kernels_{};
  CaptFilterBits filter_bits_fn_ = capt_filter_bits_scalar;
};

// The leaves j < n below a node (at `depth`, its first leaf `first`, of a tree of `leaves`)
// whose cell keeps one of the faces `open` at infinity (bit 2a: lo[a], bit 2a + 1: hi[a]).
std::uint64_t open_leaves(std::uint64_t n, std::uint64_t leaves, unsigned depth, std::uint64_t first, unsigned open) {
  if (first >= n || open == 0) return 0;
  const std::uint64_t width = leaves >> depth;
  if (width == 1) return 1;
  const unsigned k = depth % 3;
  return open_leaves(n, leaves, depth + 1, first, open & ~(2u << 2 * k)) +
         open_leaves(n, leaves, depth + 1, first + width / 2, open & ~(1u << 2 * k));
}

}  // namespace

// A real leaf j whose cell keeps a face at infinity: no cell on its path is small and it does
// not keep its own point alone (both need a finite diagonal or corner distance, and r_min^2 is
// not +inf). Without overflow a split value t is never -inf, so t + r_max = +inf where the
// path goes down to a lower child, and finite where it goes to an upper one (that half holds
// j's real point), so t - r_max = -inf: every real point of the other halves passes. It
// affords all n points.
std::uint64_t capt_unbounded_rows(std::uint64_t n, float r_min, float r_max) {
  if (!(r_max == kInf) || r_min * r_min == kInf) return 0;
  return n * open_leaves(n, std::bit_ceil(std::max<std::uint64_t>(n, 1)), 0, 0, 0x3f);
}

std::string_view capt_error_debug(CaptError error) {
  switch (error) {
    case CaptError::TooManyPoints: return "TooManyPoints";
    case CaptError::NonFinite: return "NonFinite";
    case CaptError::InvalidLaneCount: return "InvalidLaneCount";
    case CaptError::OutOfMemory: return "OutOfMemory";
  }
  return "InvalidLaneCount";
}

namespace {

// A range bound as its shortest f32 text.
std::string bound_text(float v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

// The need against the room where the need is the larger (every refusal of the checks); for a
// refused allocation otherwise, what the build held and asked for, or the peak it was making
// room for, beside the room left after it let go.
std::string memory_message(const CaptFailure& f) {
  const std::string room = room_text(f.room);
  std::string text;
  if (f.refused && f.bytes_asked != 0)
    text = "an allocation of " + bytes_text(f.bytes_asked) + " beside the " + bytes_text(f.bytes_held) +
           " it held was refused, with " + room + " after it let go of them";
  else if (f.refused && !(f.bytes_needed > f.room.bytes))
    text = "an allocation toward the " + bytes_text(f.bytes_needed) + " it would need was refused, with " + room +
           " after it let go of its arrays";
  else
    text = "it would need " + std::string(f.bytes_at_least ? "at least " : "") + bytes_text(f.bytes_needed) +
           ", more than the " + room;
  return text + "; r_range=(" + bound_text(f.r_min) + ", " + bound_text(f.r_max) +
         ") sizes the tree: give it the reaches you will query with";
}

CaptFailure out_of_memory(std::uint64_t bytes, bool at_least, const MemoryRoom& room, float r_min, float r_max) {
  CaptFailure failure{CaptError::OutOfMemory};
  failure.bytes_needed = bytes;
  failure.bytes_at_least = at_least;
  failure.room = room;
  failure.r_min = r_min;
  failure.r_max = r_max;
  return failure;
}

// An allocation refused after the checks passed: the peak's bytes, or before the peak was known
// what the build held and asked for, beside the room read again.
CaptFailure refused_allocation(std::optional<std::uint64_t> peak, const Refused* before, const MemoryRoom& room,
                               float r_min, float r_max) {
  CaptFailure failure = out_of_memory(peak.value_or(0), false, room, r_min, r_max);
  failure.refused = true;
  if (!peak) failure.bytes_held = before->held, failure.bytes_asked = before->asked;
  return failure;
}

}  // namespace

std::string capt_failure_message(const CaptFailure& failure) {
  std::string text = "cannot build the point search tree: ";
  if (failure.error == CaptError::OutOfMemory) return text + memory_message(failure);
  text += capt_error_debug(failure.error);
  if (failure.error == CaptError::TooManyPoints)
    text += " (it would need " + std::string(failure.rows_at_least ? "at least " : "") +
            std::to_string(failure.rows_needed) + " afforded rows, at most " + std::to_string(kCaptMaxRows) + " fit)";
  return text;
}

std::variant<CaptTree, CaptFailure> capt_build(std::span<const Vec3f> points, float r_min, float r_max,
                                               float r_point, lanewright::PollMeter& meter, MemoryRoom (*read_room)()) {
  if (auto refused = capt_refusal(points.size(), r_min, r_max, [&](std::size_t i) { return points[i]; }, meter))
    return *refused;
  RoomCheck room(read_room);
  const std::uint64_t counting = Builder::counting_bytes(points.size());
  if (!room.fits(0, counting)) return out_of_memory(counting, true, room.room(0), r_min, r_max);
  std::optional<std::uint64_t> peak;  // known once the rows are counted and the peak fits
  try {
    Builder builder(points, r_min, r_max, meter, room);
    const std::uint64_t rows = builder.count_rows();
    if (rows > kCaptMaxRows) return CaptFailure{CaptError::TooManyPoints, rows};
    if (const auto beyond = builder.peak_beyond_room())
      return out_of_memory(*beyond, false, room.room(0), r_min, r_max);
    peak = builder.peak_bytes();
    return builder.write_tree(r_point);
  } catch (const std::bad_alloc& e) {
    // The room the check read was taken before this build's allocations (by another thread's
    // build, say): refused with the peak, or what the build held and asked for when the peak
    // was not known yet, against the room read again now that the builder has let go of its
    // arrays. A build too small to read the room keeps the allocator's failure.
    const auto* before = dynamic_cast<const Refused*>(&e);
    if (!room.asked() || (!peak && !before)) throw;
    return refused_allocation(peak, before, read_room(), r_min, r_max);
  }
}

}  // namespace vrell
