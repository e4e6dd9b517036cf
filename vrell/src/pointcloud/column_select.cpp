// The median selection's rounds are those of the library's introselect, step for step; only the
// partition is made without a branch on the rows' values.
//
// Hoare's partition of rows b .. e - 1 around P (rows b - 1 and e being, or standing for, a row
// not above and one not below P) swaps the k-th row from the left whose value is not below P,
// x_k, with the k-th row from the right not above it, y_k, while x_k < y_k, and ends at the
// first x_k >= y_k, returning x_k. The rows between x_(k-1) and y_(k-1) are as they were, so
// x_k is the first such row past x_(k-1) before y_(k-1), else y_(k-1) (which holds the row
// swapped there, not below P), and y_k the last before y_(k-1) past x_(k-1), else x_(k-1). Both
// are read off bit masks of 64 rows, each side's made when it has used the last.
#include "pointcloud/column_select.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

namespace vrell {

namespace {

struct Row {
  float v[3];
};

// The three columns and the one compared.
struct Rows {
  float* c[3];
  const float* key;

  void swap(std::size_t i, std::size_t j) const {
    for (float* column : c) std::swap(column[i], column[j]);
  }
  Row get(std::size_t i) const { return {{c[0][i], c[1][i], c[2][i]}}; }
  void set(std::size_t i, const Row& r) const {
    for (int a = 0; a < 3; ++a) c[a][i] = r.v[a];
  }
  void move(std::size_t to, std::size_t from) const { set(to, get(from)); }
  // Swaps rows i and j when `swap` holds, without a branch.
  void swap_if(bool swap, std::size_t i, std::size_t j) const {
    for (float* column : c) {
      const float a = column[i], b = column[j];
      column[i] = swap ? b : a;
      column[j] = swap ? a : b;
    }
  }
};

// Bit i set where !(v[i] < p) (not_below) or !(p < v[i]) (not above), for i < count <= 64.
template <bool kNotBelow>
std::uint64_t row_bits(const float* v, std::size_t count, float p) {
  std::uint64_t bits = 0;
  if (count == 64) {
    const __m128 pv = _mm_set1_ps(p);
    for (std::size_t e = 0; e < 64; e += 16) {
      __m128 m[4];
      for (int q = 0; q < 4; ++q) {
        const __m128 x = _mm_loadu_ps(v + e + 4 * q);
        m[q] = kNotBelow ? _mm_cmpnlt_ps(x, pv) : _mm_cmpnlt_ps(pv, x);
      }
      const __m128i m01 = _mm_packs_epi32(_mm_castps_si128(m[0]), _mm_castps_si128(m[1]));
      const __m128i m23 = _mm_packs_epi32(_mm_castps_si128(m[2]), _mm_castps_si128(m[3]));
      bits |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_packs_epi16(m01, m23)))) << e;
    }
    return bits;
  }
  for (std::size_t i = 0; i < count; ++i) bits |= std::uint64_t(kNotBelow ? !(v[i] < p) : !(p < v[i])) << i;
  return bits;
}

// The partition below for 3 to 63 rows, each side's bits read once, four values at a time (the
// last four rows, from row b - 1 for three, at the end): bit i of `left` is row b + i, set where
// !(v < p), with row e (the stop of the left scan) set; bit i of `right` is row b - 1 + i, set
// where !(p < v), with row b - 1 (the right scan's stop) set.
std::size_t partition_few(const Rows& r, std::size_t b, std::size_t e, float p) {
  const std::size_t count = e - b;
  const __m128 pv = _mm_set1_ps(p);
  const auto four = [&](std::size_t at, std::uint64_t& not_below, std::uint64_t& not_above) {
    const __m128 x = _mm_loadu_ps(r.key + at);
    not_below = unsigned(_mm_movemask_ps(_mm_cmpnlt_ps(x, pv)));
    not_above = unsigned(_mm_movemask_ps(_mm_cmpnlt_ps(pv, x)));
  };
  std::uint64_t left = 0, right = 0, l4, r4;
  for (std::size_t i = 0; i + 4 <= count; i += 4) {
    four(b + i, l4, r4);
    left |= l4 << i;
    right |= r4 << i;
  }
  four(e - 4, l4, r4);
  left |= count >= 4 ? l4 << (count - 4) : l4 >> 1;
  right |= count >= 4 ? r4 << (count - 4) : r4 >> 1;
  left |= std::uint64_t{1} << count;
  right = right << 1 | 1;
  std::size_t lo = b - 1, hi = e;
  for (;;) {
    const std::size_t x = std::min(hi, b + std::size_t(std::countr_zero(left)));
    const std::size_t y = std::max(lo, b - 1 + 63 - std::size_t(std::countl_zero(right)));
    if (x >= y) return x;
    r.swap(x, y);
    left &= left - 1;
    right &= ~(std::uint64_t{1} << (y + 1 - b));
    lo = x;
    hi = y;
  }
}

// Hoare's unguarded partition of rows b .. e - 1 around p; the first row of the upper part.
std::size_t partition(const Rows& r, std::size_t b, std::size_t e, float p) {
  std::size_t lo = b - 1, hi = e;  // x_(k-1) and y_(k-1)
  std::size_t left_next = b, right_next = e;
  std::uint64_t left = 0, right = 0;  // unused bits of rows left_at .. and right_at ..
  std::size_t left_at = 0, right_at = 0;
  for (;;) {
    std::size_t x = hi, y = lo;
    for (;;) {
      if (left != 0) {
        x = std::min(hi, left_at + std::size_t(std::countr_zero(left)));
        break;
      }
      if (left_next >= hi) break;
      const std::size_t n = std::min<std::size_t>(64, hi - left_next);
      left = row_bits<true>(r.key + left_next, n, p);
      left_at = left_next;
      left_next += n;
    }
    for (;;) {
      if (right != 0) {
        y = std::max(lo, right_at + 63 - std::size_t(std::countl_zero(right)));
        break;
      }
      if (right_next <= lo + 1) break;
      const std::size_t n = std::min<std::size_t>(64, right_next - (lo + 1));
      right_next -= n;
      right = row_bits<false>(r.key + right_next, n, p);
      right_at = right_next;
    }
    if (x >= y) return x;
    r.swap(x, y);
    left &= left - 1;
    right &= ~(std::uint64_t{1} << (y - right_at));
    lo = x;
    hi = y;
  }
}

// Swaps the median of rows a, b and c into row `to` (of the three, the row the library picks
// among equal values).
void move_median_to_first(const Rows& r, std::size_t to, std::size_t a, std::size_t b, std::size_t c) {
  const float* k = r.key;
  const bool ab = k[a] < k[b], bc = k[b] < k[c], ac = k[a] < k[c];
  // ab ? (bc ? b : ac ? c : a) : (ac ? a : bc ? c : b), by masks
  const auto pick = [](bool when, std::size_t x, std::size_t y) { return y ^ ((x ^ y) & (std::size_t{0} - when)); };
  const std::size_t median = pick(ab, pick(bc, b, pick(ac, c, a)), pick(ac, a, pick(bc, c, b)));
  r.swap(to, median);
}

// The heap steps of the selection's last resort, on rows first + 0 .. first + len - 1.
void push_heap(const Rows& r, std::size_t first, std::ptrdiff_t hole, std::ptrdiff_t top, const Row& value,
               unsigned axis) {
  std::ptrdiff_t parent = (hole - 1) / 2;
  while (hole > top && r.key[first + std::size_t(parent)] < value.v[axis]) {
    r.move(first + std::size_t(hole), first + std::size_t(parent));
    hole = parent;
    parent = (hole - 1) / 2;
  }
  r.set(first + std::size_t(hole), value);
}

void adjust_heap(const Rows& r, std::size_t first, std::ptrdiff_t hole, std::ptrdiff_t len, const Row& value,
                 unsigned axis) {
  const std::ptrdiff_t top = hole;
  std::ptrdiff_t child = hole;
  while (child < (len - 1) / 2) {
    child = 2 * (child + 1);
    if (r.key[first + std::size_t(child)] < r.key[first + std::size_t(child - 1)]) --child;
    r.move(first + std::size_t(hole), first + std::size_t(child));
    hole = child;
  }
  if ((len & 1) == 0 && child == (len - 2) / 2) {
    child = 2 * (child + 1);
    r.move(first + std::size_t(hole), first + std::size_t(child - 1));
    hole = child - 1;
  }
  push_heap(r, first, hole, top, value, axis);
}

// Rows first .. middle - 1 become a heap of the least of first .. last - 1.
void heap_select(const Rows& r, std::size_t first, std::size_t middle, std::size_t last, unsigned axis) {
  const std::ptrdiff_t len = std::ptrdiff_t(middle - first);
  if (len >= 2)
    for (std::ptrdiff_t parent = (len - 2) / 2;; --parent) {
      adjust_heap(r, first, parent, len, r.get(first + std::size_t(parent)), axis);
      if (parent == 0) break;
    }
  for (std::size_t i = middle; i < last; ++i)
    if (r.key[i] < r.key[first]) {
      const Row value = r.get(i);
      r.move(i, first);
      adjust_heap(r, first, 0, len, value, axis);
    }
}

// The library's insertion sort of one to three rows, a stable sort: each pair of neighbours
// swapped when the second is less, as often as three rows need (rows past the last stand in
// for themselves, never swapped).
void sort_few(const Rows& r, std::size_t first, std::size_t last) {
  const float* k = r.key;
  const std::size_t second = std::min(first + 1, last - 1), third = std::min(first + 2, last - 1);
  const bool three = last - first == 3;
  r.swap_if(k[second] < k[first], first, second);
  r.swap_if(three && k[third] < k[second], second, third);
  r.swap_if(three && k[second] < k[first], first, second);
}

}  // namespace

void select_rows(float* const (&columns)[3], std::size_t first, std::size_t nth, std::size_t last, unsigned axis) {
  if (first == last || nth == last) return;
  const Rows r{{columns[0], columns[1], columns[2]}, columns[axis]};
  std::size_t rounds = 2 * std::size_t(std::bit_width(last - first) - 1);
  while (last - first > 3) {
    if (rounds == 0) {
      heap_select(r, first, nth + 1, last, axis);
      r.swap(first, nth);
      return;
    }
    --rounds;
    move_median_to_first(r, first, first + 1, first + (last - first) / 2, last - 1);
    const std::size_t cut = last - first <= 64 ? partition_few(r, first + 1, last, r.key[first])
                                               : partition(r, first + 1, last, r.key[first]);
    const bool above = cut <= nth;
    first = above ? cut : first;
    last = above ? last : cut;
  }
  sort_few(r, first, last);
}

}  // namespace vrell
