// The rows the tree's build writes out of a block's entries, whole blocks of leaves with their
// boxes, and the bits of a block's filters: every level against the scalar instance, bit for
// bit (NaN payloads and signed zeros included), for selections of every density over one to
// four words; the rows a lane instance may write past its own, and the columns it reads, stay
// within what the build provides.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "differential.h"
#include "pointcloud/capt_rows.h"

namespace {

using kelvanor_test::bits_of;
using kelvanor_test::GuardedFloats;
using kelvanor_test::LevelInstances;

const LevelInstances<vrell::CaptRows> instances = {vrell::capt_rows_scalar, vrell::capt_rows_sse41,
                                                   vrell::capt_rows_avx, vrell::capt_rows_avx2,
                                                   vrell::capt_rows_avx512};

// Bits with each set at a given chance in 64ths: none, a few, about half, most, all.
std::uint64_t bits_with(kelvanor_test::FloatSource& src, unsigned chance) {
  std::uint64_t b = 0;
  for (unsigned i = 0; i < 64; ++i)
    if (src.bits() % 64 < chance) b |= std::uint64_t{1} << i;
  return b;
}

class CaptRows : public kelvanor_test::LevelTest {};

TEST_P(CaptRows, MatchesScalar) {
  KELVANOR_REQUIRE_LEVEL(level());
  kelvanor_test::FloatSource src(110 + unsigned(level()));
  const vrell::CaptRows fn = instances.at(level());
  for (std::size_t words = 1; words <= 4; ++words)
    for (unsigned chance : {0u, 3u, 32u, 60u, 64u})
      for (int round = 0; round < 20; ++round) {
        // The columns the build hands over: whole words of entries.
        GuardedFloats x(64 * words), y(64 * words), z(64 * words);
        for (std::size_t i = 0; i < 64 * words; ++i) x.data()[i] = src.next(), y.data()[i] = src.next(), z.data()[i] = src.next();
        std::vector<std::uint64_t> bits(words);
        for (auto& b : bits) b = bits_with(src, chance);
        const std::size_t room = 64 * words + vrell::kCaptRowsOverrun;
        std::vector<float> want[3], got[3];
        for (auto* out : {want, got})
          for (int c = 0; c < 3; ++c) out[c].assign(room + 16, -1.0f);
        const std::size_t n_want = vrell::capt_rows_scalar(want[0].data(), want[1].data(), want[2].data(), x.data(),
                                                           y.data(), z.data(), bits.data(), words);
        const std::size_t n = fn(got[0].data(), got[1].data(), got[2].data(), x.data(), y.data(), z.data(),
                                 bits.data(), words);
        const std::string what = std::to_string(words) + " words, chance " + std::to_string(chance) + "/64";
        ASSERT_EQ(n, n_want) << what;
        for (int c = 0; c < 3; ++c) {
          for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(bits_of(got[c][i]), bits_of(want[c][i])) << what << ", row " << i;
          for (std::size_t i = n + vrell::kCaptRowsOverrun; i < room + 16; ++i)
            ASSERT_EQ(got[c][i], -1.0f) << what << ": written " << i - n << " rows past the selected ones";
          for (std::size_t i = n; i < room + 16; ++i) ASSERT_EQ(want[c][i], -1.0f) << what << ": the scalar instance overran";
        }
      }
}

const LevelInstances<vrell::CaptBlockRows> block_instances = {
    vrell::capt_block_rows_scalar, vrell::capt_block_rows_sse41, vrell::capt_block_rows_avx,
    vrell::capt_block_rows_avx2, vrell::capt_block_rows_avx512};

// A coordinate of a block's points: mostly ordinary, some signed zeros (boxes whose zero bound
// takes the sign of the first zero row) and repeats.
float coordinate(kelvanor_test::FloatSource& src) {
  switch (src.bits() % 8) {
    case 0: return 0.0f;
    case 1: return -0.0f;
    case 2: return 0.5f;
    default: return src.ordinary(-4.0f, 4.0f);
  }
}

// Blocks of every size, entry words and density, some leaves padding, written in the middle of
// the columns: every level writes the rows and boxes of the scalar instance and says the same of
// a leaf whose rows do not match its count; the lane instances stay within kCaptRowsOverrun - 1
// rows past the block (a guard page past them), the scalar instance within the block.
TEST_P(CaptRows, BlocksMatchScalar) {
  KELVANOR_REQUIRE_LEVEL(level());
  kelvanor_test::FloatSource src(210 + unsigned(level()));
  const vrell::CaptBlockRows fn = block_instances.at(level());
  for (std::size_t size : {1, 2, 4, 8, 16})
    for (std::size_t words = 1; words <= 3; ++words)
      for (unsigned chance : {0u, 5u, 20u, 40u, 64u})
        for (int round = 0; round < 8; ++round) {
          GuardedFloats entries[3] = {GuardedFloats(64 * words), GuardedFloats(64 * words), GuardedFloats(64 * words)};
          GuardedFloats own[3] = {GuardedFloats(32), GuardedFloats(32), GuardedFloats(32)};
          for (int c = 0; c < 3; ++c) {
            for (std::size_t e = 0; e < 64 * words; ++e) entries[c].data()[e] = coordinate(src);
            for (std::size_t i = 0; i < 32; ++i) own[c].data()[i] = coordinate(src);
          }
          const std::size_t padding = round % 3 == 0 ? size / 2 : 0;  // the block's last leaves
          std::vector<std::uint64_t> bits(size * (words + 1));
          std::vector<std::uint32_t> starts{16};
          for (std::size_t l = 0; l < size; ++l) {
            std::uint64_t* leaf = bits.data() + l * (words + 1);
            const bool real = l < size - padding;
            if (!real) own[0].data()[l] = std::numeric_limits<float>::infinity();
            std::size_t rows = 1;
            for (std::size_t wd = 0; wd <= words; ++wd) {
              leaf[wd] = real ? bits_with(src, chance) : 0;
              if (wd < words) rows += std::size_t(std::popcount(leaf[wd]));
            }
            // The rows of the block's points: those of the subtrees the leaf's path leaves.
            for (std::size_t half = size / 2; half >= 1; half /= 2) {
              const std::size_t sibling = (l / half) % 2 == 0 ? l / half * half + half : l / half * half - half;
              rows += std::size_t(std::popcount(leaf[words] >> sibling & ((std::uint64_t{1} << half) - 1)));
            }
            starts.push_back(starts.back() + std::uint32_t(real ? (rows + 7) / 8 * 8 : 0));
          }
          const bool miscounted = round == 5 && starts.back() > 16;
          if (miscounted) starts.back() += 8;  // the last real leaf owns a group too many
          const std::size_t end = starts.back() + vrell::kCaptRowsOverrun - 1;
          GuardedFloats got[3] = {GuardedFloats(end), GuardedFloats(end), GuardedFloats(end)};
          std::vector<float> want[3];
          for (int c = 0; c < 3; ++c) {
            std::fill_n(got[c].data(), end, -1.0f);
            want[c].assign(end, -1.0f);
          }
          std::vector<vrell::Aabb> got_boxes(size), want_boxes(size);
          const auto block = [&](float* const (&out)[3], vrell::Aabb* boxes) {
            return vrell::CaptBlock{{out[0], out[1], out[2]},
                                    starts.data(),
                                    {entries[0].data(), entries[1].data(), entries[2].data()},
                                    bits.data(),
                                    words,
                                    {own[0].data(), own[1].data(), own[2].data()},
                                    size,
                                    boxes};
          };
          float* const want_out[3] = {want[0].data(), want[1].data(), want[2].data()};
          float* const got_out[3] = {got[0].data(), got[1].data(), got[2].data()};
          const bool want_ok = vrell::capt_block_rows_scalar(block(want_out, want_boxes.data()));
          const bool ok = fn(block(got_out, got_boxes.data()));
          const std::string what = std::to_string(size) + " leaves, " + std::to_string(words) + " words, chance " +
                                   std::to_string(chance) + "/64, round " + std::to_string(round);
          ASSERT_EQ(want_ok, !miscounted) << what;
          ASSERT_EQ(ok, want_ok) << what;
          if (!ok) continue;
          for (int c = 0; c < 3; ++c) {
            for (std::size_t i = 0; i < 16; ++i)
              ASSERT_EQ(got[c].data()[i], -1.0f) << what << ": row " << i << " before the block";
            for (std::size_t i = 16; i < starts.back(); ++i)
              ASSERT_EQ(bits_of(got[c].data()[i]), bits_of(want[c][i])) << what << ", column " << c << ", row " << i;
            for (std::size_t i = 0; i < end; ++i)
              if (i < 16 || i >= starts.back()) {
                ASSERT_EQ(want[c][i], -1.0f) << what << ": the scalar instance wrote row " << i;
              }
          }
          for (std::size_t l = 0; l < size; ++l) {
            const vrell::Aabb &g = got_boxes[l], &w = want_boxes[l];
            const float gb[6] = {g.lo.x, g.lo.y, g.lo.z, g.hi.x, g.hi.y, g.hi.z};
            const float wb[6] = {w.lo.x, w.lo.y, w.lo.z, w.hi.x, w.hi.y, w.hi.z};
            for (int q = 0; q < 6; ++q) ASSERT_EQ(bits_of(gb[q]), bits_of(wb[q])) << what << ", box of leaf " << l;
          }
        }
}

const LevelInstances<vrell::CaptFilterBits> filter_instances = {
    vrell::capt_filter_bits_scalar, vrell::capt_filter_bits_sse41, vrell::capt_filter_bits_avx,
    vrell::capt_filter_bits_avx2, vrell::capt_filter_bits_avx512};

// Filters of a block's nodes over columns of every length around the words and lane groups, the
// values and bounds drawn from one small set so that they tie (signed zeros, infinities and NaN
// among them): every level sets the bits of the scalar instance, none from `count` on (the
// values past it, up to the next multiple of 16, pass every filter; a guard page follows), and
// writes no word past the filters'.
TEST_P(CaptRows, FilterBitsMatchScalar) {
  KELVANOR_REQUIRE_LEVEL(level());
  kelvanor_test::FloatSource src(310 + unsigned(level()));
  const vrell::CaptFilterBits fn = filter_instances.at(level());
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {0.0f, -0.0f, 0.25f, std::nextafter(0.25f, 1.0f), std::nextafter(0.25f, 0.0f), -1.5f, inf,
                          -inf, nan};
  const auto pick = [&] { return values[src.bits() % std::size(values)]; };
  for (std::size_t count : {1, 5, 15, 16, 17, 40, 63, 64, 65, 100, 128, 129, 191})
    for (std::size_t nodes : {1, 3, 15}) {
      const std::size_t read = (count + 15) / 16 * 16, words = (count + 63) / 64;
      GuardedFloats columns[3] = {GuardedFloats(read), GuardedFloats(read), GuardedFloats(read)};
      for (auto& column : columns) {
        for (std::size_t e = 0; e < count; ++e) column.data()[e] = pick();
        std::fill(column.data() + count, column.data() + read, 0.25f);
      }
      std::vector<vrell::CaptFilter> filters(nodes);
      for (auto& f : filters) f = {columns[src.bits() % 3].data(), pick(), pick()};
      filters[0].at_most = 0.25f, filters[0].at_least = 0.25f;  // every value past count passes it
      const std::size_t used = 2 * nodes * words;
      std::vector<std::uint64_t> want(used + 2, 0x5a5a5a5a5a5a5a5au), got = want;
      vrell::capt_filter_bits_scalar(want.data(), filters.data(), nodes, count);
      fn(got.data(), filters.data(), nodes, count);
      const std::string what = std::to_string(count) + " values, " + std::to_string(nodes) + " filters";
      for (std::size_t wd = 0; wd < used; ++wd) {
        ASSERT_EQ(got[wd], want[wd]) << what << ", word " << wd;
        if (wd % words == words - 1 && count % 64 != 0) {
          ASSERT_EQ(want[wd] >> (count % 64), 0u) << what << ": the scalar instance set bits from count on";
        }
      }
      for (std::size_t wd = used; wd < used + 2; ++wd) {
        ASSERT_EQ(got[wd], 0x5a5a5a5a5a5a5a5au) << what << ": written past the filters' words";
        ASSERT_EQ(want[wd], 0x5a5a5a5a5a5a5a5au) << what << ": the scalar instance wrote past the filters' words";
      }
    }
}

KELVANOR_INSTANTIATE_LEVELS(CaptRows);

}  // namespace
