// The scalar instances of capt_rows, capt_block_rows and capt_filter_bits (baseline code).
#include "pointcloud/capt_rows.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace vrell {

// Packs the rows whose bits are set to the front of the outputs, in ascending order, and returns
// their count: bits 0b1010 send rows 1 and 3 to slots 0 and 1. A set bit past the last input row
// would read out of bounds.
std::size_t capt_rows_scalar(float* x_out, float* y_out, float* z_out, const float* x, const float* y, const float* z,
                             const std::uint64_t* bits, std::size_t words) {
  std::size_t n = 0;
  for (std::size_t w = 0; w < words; ++w)
    for (std::uint64_t left = bits[w]; left != 0; left &= left - 1) {
      const std::size_t e = 64 * w + std::size_t(std::countr_zero(left));
      x_out[n] = x[e], y_out[n] = y[e], z_out[n] = z[e];
      ++n;
    }
  return n;
}

namespace {

// Appends the rows whose bits are set, row `at` + i for bit i.
std::size_t append_rows(float* const (&out)[3], std::size_t n, const float* const (&in)[3], std::size_t at,
                        std::uint64_t bits) {
  for (; bits != 0; bits &= bits - 1) {
    const std::size_t e = at + std::size_t(std::countr_zero(bits));
    for (int c = 0; c < 3; ++c) out[c][n] = in[c][e];
    ++n;
  }
  return n;
}

}  // namespace

// Fills each leaf's rows and box, or returns false at the first leaf whose range in `starts`
// doesn't fit its row count. Leaves before that one have already been written by then.
bool capt_block_rows_scalar(const CaptBlock& b) {
  const unsigned levels = unsigned(std::countr_zero(b.size));
  float* const(&out)[3] = b.out;
  for (std::size_t l = 0; l < b.size; ++l) {
    const std::size_t start = b.starts[l], stop = b.starts[l + 1];
    const float p[3] = {b.own[0][l], b.own[1][l], b.own[2][l]};
    if (!std::isfinite(p[0])) {
      // A leaf whose own x is not finite must have an empty range; its box collapses to that
      // point.
      if (stop != start) return false;
      b.boxes[l] = {{p[0], p[1], p[2]}, {p[0], p[1], p[2]}};
      continue;
    }
    // Each leaf has words + 1 words: the first ones select from `entries`, the last from the
    // block's own points.
    const std::uint64_t* bits = b.bits + l * (b.words + 1);
    std::uint64_t level_bits[4];
    std::size_t level_at[4];
    std::size_t rows = 1;
    for (std::size_t wd = 0; wd < b.words; ++wd) rows += std::size_t(std::popcount(bits[wd]));
    for (unsigned r = 0; r < levels; ++r) {
      const std::size_t half = std::size_t{1} << (levels - 1 - r);
      const std::size_t first = l >> (levels - r) << (levels - r);
      // Picks the sibling half at each level. With 8 leaves, l = 5 gets 0..3, then 6..7, then 4:
      // every leaf but itself, once.
      level_at[r] = (l >> (levels - 1 - r) & 1) ? first : first + half;
      level_bits[r] = bits[b.words] >> level_at[r] & ((std::uint64_t{1} << half) - 1);
      rows += std::size_t(std::popcount(level_bits[r]));
    }
    // Ranges are whole groups of 8, so 9 rows need 16. Checking before the writes keeps them
    // inside the range.
    if ((rows + 7) / 8 * 8 != stop - start) return false;

    std::size_t n = start;
    for (int c = 0; c < 3; ++c) out[c][n] = p[c];
    ++n;
    for (std::size_t wd = 0; wd < b.words; ++wd) n = append_rows(out, n, b.entries, 64 * wd, bits[wd]);
    for (unsigned r = 0; r < levels; ++r) n = append_rows(out, n, b.own, level_at[r], level_bits[r]);

    // The box as extending it row by row from the first: a bound moves only to a strictly lower,
    // or higher, value.
    Aabb& box = b.boxes[l];
    box = {{p[0], p[1], p[2]}, {p[0], p[1], p[2]}};
    float* const lo[3] = {&box.lo.x, &box.lo.y, &box.lo.z};
    float* const hi[3] = {&box.hi.x, &box.hi.y, &box.hi.z};
    for (std::size_t i = start + 1; i < n; ++i)
      for (int c = 0; c < 3; ++c) {
        const float v = out[c][i];
        if (v < *lo[c]) *lo[c] = v;
        if (v > *hi[c]) *hi[c] = v;
      }
    // Padding comes after the box is built, so the infinities don't stretch it.
    for (; n < stop; ++n)
      for (int c = 0; c < 3; ++c) out[c][n] = __builtin_inff();
  }
  return true;
}

// Each node takes two runs of words, lower then upper: with count = 70 a run is 2 words, so node 1
// starts at word 4. An entry may be in both runs, or in neither, as a NaN is.
void capt_filter_bits_scalar(std::uint64_t* bits, const CaptFilter* filters, std::size_t nodes, std::size_t count) {
  const std::size_t words = (count + 63) / 64;
  for (std::size_t i = 0; i < nodes; ++i) {
    const CaptFilter& f = filters[i];
    std::uint64_t* lower = bits + 2 * i * words;
    std::uint64_t* upper = lower + words;
    // The loop only sets bits, so old contents must go first; this also leaves the bits past
    // `count` zero.
    std::fill_n(lower, 2 * words, 0);
    for (std::size_t e = 0; e < count; ++e) {
      const std::uint64_t bit = std::uint64_t{1} << (e % 64);
      if (f.column[e] <= f.at_most) lower[e / 64] |= bit;
      if (f.column[e] >= f.at_least) upper[e / 64] |= bit;
    }
  }
}

}  // namespace vrell
