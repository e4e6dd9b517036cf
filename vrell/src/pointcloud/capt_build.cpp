// The search tree's build. The points are padded with (+inf, +inf, +inf) to a power of two L and
// partitioned by median selection, the split axis cycling x, y, z with the depth; each leaf
// holds one point of the padded array. The split value of a node is (m + u) * 0.5, m the
// greatest coordinate of its lower half and u the coordinate of the first point of its upper
// half. Padding is the greatest value on every axis, so the partitioned array holds the n real
// points at positions 0 .. n - 1, and every subtree is a contiguous range of it.
//
// A leaf affords its own point and the candidates that queries centred in its cell may reach:
// going down, a child of node i with split t on axis k keeps the parent's candidates and adds
// the other half's points, those with q[k] <= t + r_max for the lower child and those with
// q[k] >= t - r_max (real points only) for the upper one; a child whose cell is small (every
// point in it within r_min of every other) starts empty. A leaf whose farthest cell corner is
// within r_min of its own point keeps that point alone.
//
// A candidate list holds, in list order, whole subtrees (all of whose real points passed every
// filter so far), single points and runs of padding points. A filter keeps a whole subtree
// whole when its box passes, drops it when no point can pass and splits it otherwise, so a
// list costs what its cut subtrees cost, however many points its whole ones hold. The build
// walks the tree twice with the same lists: first counting every leaf's rows, so the total is
// known, and a tree too large refused, before the columns exist; then writing the rows into
// columns of exactly that length.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "pointcloud/capt.h"
#include "varying/fault.h"

namespace vrell {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Subtrees of at most this many points enter a list as single points.
constexpr std::uint64_t kWholeMinimum = 8;

// Rows per leaf are a multiple of this (2^lanes_log2), and the columns are aligned to as many
// floats.
constexpr std::uint32_t kLanesLog2 = 3;
constexpr std::uint64_t kRowGroup = std::uint64_t{1} << kLanesLog2;

using Point = std::array<float, 3>;

struct Box {
  float lo[3];
  float hi[3];
};

constexpr Box kWholeSpace = {{-kInf, -kInf, -kInf}, {kInf, kInf, kInf}};
constexpr Point kPadding = {kInf, kInf, kInf};

// One entry of a candidate list (positions and counts fit u32: at most 2^29 points are built).
struct Entry {
  enum Kind : std::uint32_t { point, subtree, padding };
  Kind kind;
  std::uint32_t node;   // subtree: its heap index
  std::uint32_t begin;  // point: its position; subtree: the start of its range
  std::uint32_t end;    // subtree: the end of its range; padding: the number of padding points
};

// A filter on one axis: q[k] <= bound (the lower child's) or q[k] >= bound (the upper child's),
// ordered, so a NaN bound passes nothing.
struct Filter {
  unsigned k;
  float bound;
  bool at_least;
  bool passes(float v) const { return at_least ? v >= bound : v <= bound; }
};

std::uint64_t round_up_group(std::uint64_t rows) { return (rows + kRowGroup - 1) / kRowGroup * kRowGroup; }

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

class Builder {
 public:
  Builder(std::span<const Vec3f> points, float r_min, float r_max)
      : n_(points.size()),
        leaves_(n_ < 2 ? 1 : std::bit_ceil(std::uint64_t(n_))),
        rmin2_(r_min * r_min),
        r_max_(r_max) {
    points_.reserve(leaves_);
    for (const Vec3f& p : points) points_.push_back({p.x, p.y, p.z});
    points_.resize(leaves_, kPadding);
    tests_.resize(leaves_ - 1);
    if (leaves_ > kWholeMinimum) node_boxes_.resize(leaves_ / kWholeMinimum);
    lists_.resize(2 * (std::size_t(std::countr_zero(leaves_)) + 1));
    if (leaves_ > 1) partition(0, 0, 0, leaves_);
  }

  // Rows of every leaf, filling the row offsets; the total (which may exceed kCaptMaxRows).
  std::uint64_t count_rows() {
    starts_.assign(leaves_ + 1, 0);
    total_ = 0;
    visit<false>(0, 0, 0, leaves_, kWholeSpace, lists_[0]);
    return total_;
  }

  // Writes the rows counted by count_rows into columns of exactly that length.
  CaptTree write_tree(float r_point) {
    CaptTree tree;
    const std::size_t rows = starts_.back();
    const std::size_t alignment = sizeof(float) << kLanesLog2;
    for (AlignedFloats& column : tree.afforded) column = AlignedFloats(rows, alignment);
    for (int c = 0; c < 3; ++c) columns_[c] = tree.afforded[c].data();
    aabbs_.resize(leaves_);
    cursor_ = 0;
    visit<true>(0, 0, 0, leaves_, kWholeSpace, lists_[0]);
    if (cursor_ != rows) lanewright::internal_fault("search tree rows differ from their count");
    tree.tests = std::move(tests_);
    tree.aabbs = std::move(aabbs_);
    tree.starts = std::move(starts_);
    tree.r_point = r_point;
    tree.lanes_log2 = kLanesLog2;
    return tree;
  }

 private:
  std::uint64_t real_end(std::uint64_t end) const { return std::min<std::uint64_t>(end, n_); }

  void partition(std::uint64_t node, unsigned depth, std::uint64_t begin, std::uint64_t end) {
    const std::uint64_t count = end - begin;
    if (count == 1) return;
    const unsigned k = depth % 3;
    const std::uint64_t mid = begin + count / 2;
    std::nth_element(points_.begin() + begin, points_.begin() + mid, points_.begin() + end,
                     [k](const Point& a, const Point& b) { return a[k] < b[k]; });
    float m = -kInf;
    for (std::uint64_t i = begin; i < mid; ++i) m = points_[i][k] > m ? points_[i][k] : m;
    const float u = points_[mid][k];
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
      for (int k = 0; k < 3; ++k) box.lo[k] = std::min(box.lo[k], points_[i][k]), box.hi[k] = std::max(box.hi[k], points_[i][k]);
    return box;
  }

  // Appends the real points of a subtree that pass the filter: whole when all of them pass,
  // nothing when none can, else its halves (single points below kWholeMinimum), in array order.
  void add_subtree(std::vector<Entry>& list, std::uint64_t node, std::uint64_t begin, std::uint64_t end,
                   const Filter& f) const {
    const std::uint64_t stop = real_end(end);
    if (begin >= stop) return;
    if (end - begin <= kWholeMinimum) {
      for (std::uint64_t i = begin; i < stop; ++i)
        if (f.passes(points_[i][f.k])) list.push_back({Entry::point, 0, std::uint32_t(i), std::uint32_t(i + 1)});
      return;
    }
    const Box& box = node_boxes_[node];
    const float low = box.lo[f.k], high = box.hi[f.k];
    if (f.at_least ? low >= f.bound : high <= f.bound) {
      list.push_back({Entry::subtree, std::uint32_t(node), std::uint32_t(begin), std::uint32_t(end)});
    } else if (f.at_least ? high >= f.bound : low <= f.bound) {
      const std::uint64_t mid = begin + (end - begin) / 2;
      add_subtree(list, 2 * node + 1, begin, mid, f);
      add_subtree(list, 2 * node + 2, mid, end, f);
    }
  }

  // Appends what passes the filter of a parent's entry; padding passes q <= bound only for an
  // infinite bound and q >= bound unless the list wants real points only.
  void add_filtered(std::vector<Entry>& list, const Entry& e, const Filter& f, bool real_only) const {
    switch (e.kind) {
      case Entry::point:
        if (f.passes(points_[e.begin][f.k])) list.push_back(e);
        break;
      case Entry::subtree: add_subtree(list, e.node, e.begin, e.end, f); break;
      case Entry::padding:
        if (!real_only && f.passes(kInf)) list.push_back(e);
        break;
    }
  }

  // The number of real points of a subtree that pass the filter.
  std::uint64_t count_subtree(std::uint64_t node, std::uint64_t begin, std::uint64_t end, const Filter& f) const {
    const std::uint64_t stop = real_end(end);
    if (begin >= stop) return 0;
    if (end - begin <= kWholeMinimum) {
      std::uint64_t count = 0;
      for (std::uint64_t i = begin; i < stop; ++i) count += f.passes(points_[i][f.k]) ? 1 : 0;
      return count;
    }
    const Box& box = node_boxes_[node];
    const float low = box.lo[f.k], high = box.hi[f.k];
    if (f.at_least ? low >= f.bound : high <= f.bound) return stop - begin;
    if (!(f.at_least ? high >= f.bound : low <= f.bound)) return 0;
    const std::uint64_t mid = begin + (end - begin) / 2;
    return count_subtree(2 * node + 1, begin, mid, f) + count_subtree(2 * node + 2, mid, end, f);
  }

  // Writes the real points of a subtree that pass the filter, in array order.
  void write_subtree(std::uint64_t node, std::uint64_t begin, std::uint64_t end, const Filter& f, Aabb& box,
                     std::uint64_t stop_row) {
    const std::uint64_t stop = real_end(end);
    if (begin >= stop) return;
    if (end - begin > kWholeMinimum) {
      const Box& bounds = node_boxes_[node];
      const float low = bounds.lo[f.k], high = bounds.hi[f.k];
      if (f.at_least ? low >= f.bound : high <= f.bound) {
        for (std::uint64_t i = begin; i < stop; ++i) write_candidate(points_[i], box, stop_row);
        return;
      }
      if (!(f.at_least ? high >= f.bound : low <= f.bound)) return;
      const std::uint64_t mid = begin + (end - begin) / 2;
      write_subtree(2 * node + 1, begin, mid, f, box, stop_row);
      write_subtree(2 * node + 2, mid, end, f, box, stop_row);
      return;
    }
    for (std::uint64_t i = begin; i < stop; ++i)
      if (f.passes(points_[i][f.k])) write_candidate(points_[i], box, stop_row);
  }

  // A leaf's candidates are its parent's list and its sibling leaf's point, filtered; `active`
  // is false when the leaf's cell is small or the bound NaN (no candidates).
  struct LeafSource {
    const std::vector<Entry>* parent;
    Filter filter;
    bool active;
    bool real_only;  // the parent's padding is not taken over
    std::uint64_t sibling;  // position of the sibling leaf's point
    bool sibling_padding_allowed;
  };

  template <bool kWrite>
  void visit(std::uint64_t node, unsigned depth, std::uint64_t begin, std::uint64_t end, const Box& cell,
             const std::vector<Entry>& list) {
    if (end - begin == 1) {  // a tree of one leaf
      const LeafSource none{&list, {0, 0.0f, false}, false, true, 0, false};
      return leaf<kWrite>(begin, cell, none);
    }
    const unsigned k = depth % 3;
    const float t = tests_[node];
    const std::uint64_t mid = begin + (end - begin) / 2;
    Box lower = cell, upper = cell;
    lower.hi[k] = t;
    upper.lo[k] = t;
    const bool lower_small = is_small(lower, rmin2_);
    const bool upper_small = is_small(upper, rmin2_);
    const Filter to_lower{k, t + r_max_, false};
    const Filter to_upper{k, t - r_max_, true};
    const bool lower_active = !lower_small && !std::isnan(to_lower.bound);
    const bool upper_active = !upper_small && !std::isnan(to_upper.bound);

    if (end - begin == 2) {
      leaf<kWrite>(begin, lower, {&list, to_lower, lower_active, false, mid, true});
      leaf<kWrite>(mid, upper, {&list, to_upper, upper_active, !lower_small, begin, false});
      return;
    }
    std::vector<Entry>& lower_list = lists_[2 * (depth + 1)];
    std::vector<Entry>& upper_list = lists_[2 * (depth + 1) + 1];
    lower_list.clear();
    upper_list.clear();
    for (const Entry& e : list) {
      if (lower_active) add_filtered(lower_list, e, to_lower, false);
      if (upper_active) add_filtered(upper_list, e, to_upper, !lower_small);
    }
    if (lower_active) {
      add_subtree(lower_list, 2 * node + 2, mid, end, to_lower);
      if (end > n_ && to_lower.passes(kInf))
        lower_list.push_back({Entry::padding, 0, 0, std::uint32_t(end - std::max(mid, n_))});
    }
    if (upper_active) add_subtree(upper_list, 2 * node + 1, begin, mid, to_upper);
    visit<kWrite>(2 * node + 1, depth + 1, begin, mid, lower, lower_list);
    visit<kWrite>(2 * node + 2, depth + 1, mid, end, upper, upper_list);
  }

  std::uint64_t count_candidates(const LeafSource& src) const {
    if (!src.active) return 0;
    const Filter& f = src.filter;
    std::uint64_t count = 0;
    for (const Entry& e : *src.parent) {
      switch (e.kind) {
        case Entry::point: count += f.passes(points_[e.begin][f.k]) ? 1 : 0; break;
        case Entry::subtree: count += count_subtree(e.node, e.begin, e.end, f); break;
        case Entry::padding: count += !src.real_only && f.passes(kInf) ? e.end : 0; break;
      }
    }
    const Point& s = points_[src.sibling];
    if ((src.sibling < n_ || src.sibling_padding_allowed) && f.passes(s[f.k])) ++count;
    return count;
  }

  void write_candidates(const LeafSource& src, Aabb& box, std::uint64_t stop) {
    if (!src.active) return;
    const Filter& f = src.filter;
    for (const Entry& e : *src.parent) {
      switch (e.kind) {
        case Entry::point:
          if (f.passes(points_[e.begin][f.k])) write_candidate(points_[e.begin], box, stop);
          break;
        case Entry::subtree: write_subtree(e.node, e.begin, e.end, f, box, stop); break;
        case Entry::padding:
          if (!src.real_only && f.passes(kInf))
            for (std::uint64_t i = 0; i < e.end; ++i) write_candidate(kPadding, box, stop);
          break;
      }
    }
    const Point& s = points_[src.sibling];
    if ((src.sibling < n_ || src.sibling_padding_allowed) && f.passes(s[f.k])) write_candidate(s, box, stop);
  }

  template <bool kWrite>
  void leaf(std::uint64_t j, const Box& cell, const LeafSource& src) {
    const Point& p = points_[j];
    Aabb box{{p[0], p[1], p[2]}, {p[0], p[1], p[2]}};
    std::uint64_t rows = 0;
    if (std::isfinite(p[0])) {
      const bool alone = rmin2_ >= farthest_corner_sq(cell, p);
      if constexpr (kWrite) {
        const std::uint64_t start = starts_[j], stop = starts_[j + 1];
        write_row(p, stop);
        if (!alone) write_candidates(src, box, stop);
        if (round_up_group(cursor_ - start) != stop - start)
          lanewright::internal_fault("search tree leaf rows differ from their count");
        while (cursor_ < stop) write_row(kPadding, stop);
      } else {
        rows = 1 + (alone ? 0 : count_candidates(src));
      }
    }
    if constexpr (kWrite) {
      aabbs_[j] = box;
    } else {
      total_ += round_up_group(rows);
      starts_[j + 1] = std::uint32_t(std::min(total_, kCaptMaxRows));
    }
  }

  void write_candidate(const Point& q, Aabb& box, std::uint64_t stop) {
    box.lo.x = box.lo.x > q[0] ? q[0] : box.lo.x;
    box.lo.y = box.lo.y > q[1] ? q[1] : box.lo.y;
    box.lo.z = box.lo.z > q[2] ? q[2] : box.lo.z;
    box.hi.x = q[0] > box.hi.x ? q[0] : box.hi.x;
    box.hi.y = q[1] > box.hi.y ? q[1] : box.hi.y;
    box.hi.z = q[2] > box.hi.z ? q[2] : box.hi.z;
    write_row(q, stop);
  }

  void write_row(const Point& q, std::uint64_t stop) {
    if (cursor_ >= stop) lanewright::internal_fault("search tree leaf rows differ from their count");
    for (int c = 0; c < 3; ++c) columns_[c][cursor_] = q[c];
    ++cursor_;
  }

  std::uint64_t n_;
  std::uint64_t leaves_;
  float rmin2_;
  float r_max_;
  std::vector<Point> points_;
  std::vector<float> tests_;
  std::vector<Box> node_boxes_;  // box of the real points of every node of more than kWholeMinimum
  std::vector<std::vector<Entry>> lists_;  // the candidate list of the node being visited, by depth
  std::vector<std::uint32_t> starts_;
  std::vector<Aabb> aabbs_;
  std::uint64_t total_ = 0;
  float* columns_[3] = {nullptr, nullptr, nullptr};
  std::uint64_t cursor_ = 0;
};

}  // namespace

std::string_view capt_error_debug(CaptError error) {
  switch (error) {
    case CaptError::TooManyPoints: return "TooManyPoints";
    case CaptError::NonFinite: return "NonFinite";
    case CaptError::InvalidLaneCount: return "InvalidLaneCount";
  }
  return "InvalidLaneCount";
}

std::string capt_failure_message(const CaptFailure& failure) {
  std::string text = "cannot build the point search tree: ";
  text += capt_error_debug(failure.error);
  if (failure.error == CaptError::TooManyPoints)
    text += " (it would need " + std::to_string(failure.rows_needed) + " afforded rows, at most " +
            std::to_string(kCaptMaxRows) + " fit)";
  return text;
}

std::variant<CaptTree, CaptFailure> capt_build(std::span<const Vec3f> points, float r_min, float r_max,
                                               float r_point) {
  for (const Vec3f& p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return CaptFailure{CaptError::NonFinite};
  // Every point owns at least one group of rows.
  if (points.size() > kCaptMaxRows / kRowGroup)
    return CaptFailure{CaptError::TooManyPoints, std::uint64_t(points.size()) * kRowGroup};
  Builder builder(points, r_min, r_max);
  const std::uint64_t rows = builder.count_rows();
  if (rows > kCaptMaxRows) return CaptFailure{CaptError::TooManyPoints, rows};
  return builder.write_tree(r_point);
}

}  // namespace vrell
