// The rows the tree's build writes out of a block's entries: every level against the scalar
// instance, bit for bit (NaN payloads and signed zeros included), for selections of every
// density over one to four words; the rows a lane instance may write past its own, and the
// columns it reads, stay within what the build provides.
#include <gtest/gtest.h>

#include <cstdint>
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

KELVANOR_INSTANTIATE_LEVELS(CaptRows);

}  // namespace
