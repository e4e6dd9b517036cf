// Differential testing of kernel families: every instance the processor supports must give
// the scalar instance's answer on random and constructed inputs. Header-only; include it from
// a GoogleTest binary that links lanewright.
//
//   class MyFamily : public kelvanor_test::LevelTest {};
//   TEST_P(MyFamily, MatchesScalar) {
//     KELVANOR_REQUIRE_LEVEL(level());          // skips, with the reason, on an older CPU
//     for (std::size_t n : kelvanor_test::edge_sizes(kelvanor_test::lanes_of(level()))) { ... }
//   }
//   KELVANOR_INSTANTIATE_LEVELS(MyFamily);
//
// Inputs: edge_sizes (0, 1, L - 1, L, L + 1, odd multiples ...), FloatSource (NaN, -0,
// infinities, subnormals, huge and tiny values mixed with ordinary ones), Columns (columns
// whose first element sits at a chosen misalignment) and GuardedFloats (a range that ends
// exactly where an unreadable page begins, so any read past it crashes).
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "varying/isa.h"

namespace kelvanor_test {

using lanewright::IsaLevel;

inline const char* level_name(IsaLevel level) {
  switch (level) {
    case IsaLevel::scalar: return "scalar";
    case IsaLevel::sse41: return "sse41";
    case IsaLevel::avx: return "avx";
    case IsaLevel::avx2: return "avx2";
    case IsaLevel::avx512: return "avx512";
    default: return "unknown";
  }
}

// The lane width of a level's policy (1 for scalar).
inline std::size_t lanes_of(IsaLevel level) { return lanewright::lane_width(level); }

// Whether this processor (and operating system) can run the instances of `level`.
inline bool level_supported(IsaLevel level) {
  lanewright::IsaFeatures f;
  lanewright::detect_isa_features(f);
  switch (level) {
    case IsaLevel::scalar: return true;
    case IsaLevel::sse41: return f.sse41;
    case IsaLevel::avx: return f.avx;
    case IsaLevel::avx2: return f.avx2;
    case IsaLevel::avx512: return f.avx512;
    default: return false;
  }
}

#define KELVANOR_REQUIRE_LEVEL(level)                                                               \
  do {                                                                                              \
    if (!::kelvanor_test::level_supported(level))                                                   \
      GTEST_SKIP() << "this processor or operating system lacks the " << ::kelvanor_test::level_name(level) \
                   << " instruction set";                                                           \
  } while (0)

inline const std::vector<IsaLevel>& simd_levels() {
  static const std::vector<IsaLevel> levels = {IsaLevel::sse41, IsaLevel::avx, IsaLevel::avx2, IsaLevel::avx512};
  return levels;
}

// A test parameterised by the SIMD level.
class LevelTest : public ::testing::TestWithParam<IsaLevel> {
 protected:
  IsaLevel level() const { return GetParam(); }
};

inline std::string level_param_name(const ::testing::TestParamInfo<IsaLevel>& info) {
  return level_name(info.param);
}

#define KELVANOR_INSTANTIATE_LEVELS(suite) \
  INSTANTIATE_TEST_SUITE_P(Levels, suite, ::testing::ValuesIn(::kelvanor_test::simd_levels()), \
                           ::kelvanor_test::level_param_name)

// Sizes around the lane width: 0, 1, L - 1, L, L + 1, 2L - 1, odd multiples of L with and
// without a tail, and the 8L / 16L thresholds of the unrolled kernels.
inline std::vector<std::size_t> edge_sizes(std::size_t lanes) {
  const std::size_t L = lanes;
  std::vector<std::size_t> sizes = {0,         1,         L - 1 ? L - 1 : 1, L,          L + 1, 2 * L - 1,
                                    3 * L,     3 * L + 1, 5 * L + 3,         8 * L - 1,  8 * L, 8 * L + 1,
                                    12 * L - 1, 12 * L + 5, 16 * L,          16 * L + 1, 33 * L + 7};
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

inline float float_from_bits(std::uint32_t bits) { return std::bit_cast<float>(bits); }
inline std::uint32_t bits_of(float x) { return std::bit_cast<std::uint32_t>(x); }

// Values that decide results at the edges of IEEE single precision.
inline const std::vector<float>& edge_floats() {
  static const std::vector<float> values = {
      0.0f,
      -0.0f,
      1.0f,
      -1.0f,
      0.5f,
      2.0f,
      3.0f,
      1e8f,
      -1e8f,
      std::numeric_limits<float>::infinity(),
      -std::numeric_limits<float>::infinity(),
      std::numeric_limits<float>::quiet_NaN(),
      -std::numeric_limits<float>::quiet_NaN(),
      float_from_bits(0x7FC00001u),  // quiet NaN with a payload
      float_from_bits(0x7F800001u),  // signalling NaN
      float_from_bits(0xFFBFFFFFu),  // negative signalling NaN
      std::numeric_limits<float>::min(),
      -std::numeric_limits<float>::min(),
      std::numeric_limits<float>::denorm_min(),
      -std::numeric_limits<float>::denorm_min(),
      float_from_bits(0x007FFFFFu),  // largest subnormal
      float_from_bits(0x807FFFFFu),
      std::numeric_limits<float>::max(),
      -std::numeric_limits<float>::max(),
      std::numeric_limits<float>::epsilon(),
  };
  return values;
}

// Random floats: a third edge values, a third ordinary values in [-8, 8], a third random bit
// patterns (every class of float, NaNs with payloads included).
class FloatSource {
 public:
  explicit FloatSource(std::uint64_t seed) : rng_(seed) {}

  float next() {
    switch (rng_() % 3) {
      case 0: return edge_floats()[rng_() % edge_floats().size()];
      case 1: return std::uniform_real_distribution<float>(-8.0f, 8.0f)(rng_);
      default: return float_from_bits(std::uint32_t(rng_()));
    }
  }
  // Ordinary finite values only, for inputs whose answers should mostly be "interesting".
  float ordinary(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
  std::uint64_t bits() { return rng_(); }
  std::mt19937_64& engine() { return rng_; }

 private:
  std::mt19937_64 rng_;
};

// True when a and b are the same float bit for bit, or both NaN when `any_nan` is set (for
// arithmetic results whose NaN payload depends on the operand order the compiler chose).
inline bool same_float(float a, float b, bool any_nan = false) {
  if (any_nan && std::isnan(a) && std::isnan(b)) return true;
  return bits_of(a) == bits_of(b);
}

// `count` columns of n floats each, every column starting `misalign` floats after a 64-byte
// boundary, so unaligned starts are exercised.
class Columns {
 public:
  Columns(std::size_t count, std::size_t n, std::size_t misalign = 0)
      : n_(n), pitch_((n + misalign + 15) / 16 * 16 + 16), misalign_(misalign), storage_(count * pitch_ + 16) {
    base_ = storage_.data();
    while (reinterpret_cast<std::uintptr_t>(base_) % 64 != 0) ++base_;
  }
  float* column(std::size_t c) { return base_ + c * pitch_ + misalign_; }
  const float* column(std::size_t c) const { return base_ + c * pitch_ + misalign_; }
  std::size_t size() const { return n_; }

 private:
  std::size_t n_, pitch_, misalign_;
  std::vector<float> storage_;
  float* base_ = nullptr;
};

// n floats that end exactly at an unreadable page: reading element n (or anything after it)
// faults, so a kernel that over-reads its tail crashes the test.
class GuardedFloats {
 public:
  explicit GuardedFloats(std::size_t n) : n_(n) {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    data_pages_ = (n * sizeof(float) + page - 1) / page + 1;
    length_ = (data_pages_ + 1) * page;
    void* p = mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<char*>(p);
    if (mprotect(base_ + data_pages_ * page, page, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
    end_ = reinterpret_cast<float*>(base_ + data_pages_ * page);
  }
  GuardedFloats(const GuardedFloats&) = delete;
  GuardedFloats& operator=(const GuardedFloats&) = delete;
  ~GuardedFloats() { munmap(base_, length_); }

  float* data() { return end_ - n_; }
  std::size_t size() const { return n_; }

 private:
  std::size_t n_;
  std::size_t data_pages_ = 0, length_ = 0;
  char* base_ = nullptr;
  float* end_ = nullptr;
};

// One function pointer (or callable) per instance of a kernel family.
template <class Fn>
struct LevelInstances {
  Fn scalar, sse41, avx, avx2, avx512;

  const Fn& at(IsaLevel level) const {
    switch (level) {
      case IsaLevel::sse41: return sse41;
      case IsaLevel::avx: return avx;
      case IsaLevel::avx2: return avx2;
      case IsaLevel::avx512: return avx512;
      default: return scalar;
    }
  }
};

// Answers agree when equal; floats compare bit for bit.
template <class T>
bool same_answer(const T& a, const T& b) { return a == b; }
inline bool same_answer(float a, float b) { return bits_of(a) == bits_of(b); }

// Runs call(instance, case) for the scalar instance and the instance of `level` on every case
// and reports each case whose answers differ, with describe(case).
template <class Fn, class Case, class Call, class Describe>
void expect_matches_scalar(IsaLevel level, const LevelInstances<Fn>& instances, const std::vector<Case>& cases,
                           Call&& call, Describe&& describe) {
  int reported = 0;
  for (const Case& c : cases) {
    const auto want = call(instances.scalar, c);
    const auto got = call(instances.at(level), c);
    if (!same_answer(got, want)) {
      ADD_FAILURE() << level_name(level) << " differs from scalar on " << describe(c) << ": got " << ::testing::PrintToString(got)
                    << ", scalar " << ::testing::PrintToString(want);
      if (++reported == 10) return;  // enough to see the pattern
    }
  }
}

}  // namespace kelvanor_test

namespace lanewright {
// Test names and messages show the level by name.
inline void PrintTo(IsaLevel level, std::ostream* os) { *os << ::kelvanor_test::level_name(level); }
}  // namespace lanewright
