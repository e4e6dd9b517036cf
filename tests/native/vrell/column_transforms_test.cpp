// The column transforms of a sphere store: every level and unroll instance against the scalar
// instance bit for bit (NaN payloads aside), reads and writes confined to the live rows, the
// dispatchers under every forced level and count, the fixed order of each sum, and the refusal
// of a store whose header does not fit its buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "differential.h"
#include "dispatch_state.h"
#include "column_kernels/transforms/column_transforms.h"
#include "column_kernels/spheres/sphere_soa.h"
#include "varying/fault.h"
#include "vrell_test_util.h"

namespace {

using kelvanor_test::Columns;
using kelvanor_test::FloatSource;
using kelvanor_test::GuardedFloats;
using lanewright::IsaLevel;
using vrell_test::inf;

// One instance with its parameters bound: maps `cols` (1 or 3 columns) of n rows in place.
using ColumnRun = std::function<void(float* const* cols, std::size_t n)>;

struct Params {
  float f, t[3], m[9];
};

Params random_params(FloatSource& src, bool special) {
  Params p{};
  const auto draw = [&] { return special ? src.next() : src.ordinary(-3.0f, 3.0f); };
  p.f = draw();
  for (float& v : p.t) v = draw();
  for (float& v : p.m) v = draw();
  return p;
}

struct Family {
  std::string name;
  std::size_t columns;
  std::function<ColumnRun(const Params&)> scalar;
  // The instances of one SIMD level, every unroll factor.
  std::function<std::vector<ColumnRun>(IsaLevel, const Params&)> lanes;
};

#define VRELL_SCALE(fn) [p](float* const* c, std::size_t n) { fn(c[0], n, p.f); }
#define VRELL_TRANSLATE(fn) [p](float* const* c, std::size_t n) { fn(c[0], c[1], c[2], n, p.t); }
#define VRELL_ROTATE(fn) [p](float* const* c, std::size_t n) { fn(c[0], c[1], c[2], n, p.m); }
#define VRELL_TRANSFORM(fn) [p](float* const* c, std::size_t n) { fn(c[0], c[1], c[2], n, p.m, p.t); }
#define VRELL_LEVELS(wrap, family, ...)                                                                 \
  [](IsaLevel level, const Params& p) -> std::vector<ColumnRun> {                                             \
    switch (level) {                                                                                    \
      case IsaLevel::sse41: return {__VA_ARGS__(wrap, family, sse41)};                                  \
      case IsaLevel::avx: return {__VA_ARGS__(wrap, family, avx)};                                      \
      case IsaLevel::avx2: return {__VA_ARGS__(wrap, family, avx2)};                                    \
      default: return {__VA_ARGS__(wrap, family, avx512)};                                              \
    }                                                                                                   \
  }
#define VRELL_U3(wrap, family, set) \
  wrap(vrell::family##_##set), wrap(vrell::family##_##set##_u2), wrap(vrell::family##_##set##_u4)
#define VRELL_U6(wrap, family, set)                                                              \
  VRELL_U3(wrap, family, set), wrap(vrell::family##_##set##_u8), wrap(vrell::family##_##set##_u12), \
      wrap(vrell::family##_##set##_u16)

const std::vector<Family>& families() {
  static const std::vector<Family> all = {
      {"scale", 1, [](const Params& p) -> ColumnRun { return VRELL_SCALE(vrell::scale_columns_scalar); },
       VRELL_LEVELS(VRELL_SCALE, scale_columns, VRELL_U6)},
      {"translate", 3, [](const Params& p) -> ColumnRun { return VRELL_TRANSLATE(vrell::translate_columns_scalar); },
       VRELL_LEVELS(VRELL_TRANSLATE, translate_columns, VRELL_U3)},
      {"rotate", 3, [](const Params& p) -> ColumnRun { return VRELL_ROTATE(vrell::rotate_columns_scalar); },
       VRELL_LEVELS(VRELL_ROTATE, rotate_columns, VRELL_U3)},
      {"transform", 3, [](const Params& p) -> ColumnRun { return VRELL_TRANSFORM(vrell::transform_columns_scalar); },
       VRELL_LEVELS(VRELL_TRANSFORM, transform_columns, VRELL_U3)},
  };
  return all;
}

class ColumnTransforms : public kelvanor_test::LevelTest {};

// Random columns (special values in half the cases) at three misalignments, every edge size
// and sizes past the 16-group step of the widest unroll; a sentinel after the last row must
// survive.
TEST_P(ColumnTransforms, EveryInstanceMatchesScalar) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t lanes = kelvanor_test::lanes_of(level());
  std::vector<std::size_t> sizes = kelvanor_test::edge_sizes(lanes);
  sizes.insert(sizes.end(), {64 * lanes + 3, 300});
  FloatSource src(7);
  for (const Family& family : families()) {
    for (std::size_t n : sizes) {
      for (std::size_t misalign : {0, 1, 3}) {
        const bool special = (n + misalign) % 2 == 0;
        const Params p = random_params(src, special);
        Columns input(family.columns, n + 1, misalign);
        for (std::size_t c = 0; c < family.columns; ++c)
          for (std::size_t i = 0; i <= n; ++i) input.column(c)[i] = special ? src.next() : src.ordinary(-9, 9);
        const auto copy = [&] {
          Columns out(family.columns, n + 1, misalign);
          for (std::size_t c = 0; c < family.columns; ++c)
            for (std::size_t i = 0; i <= n; ++i) out.column(c)[i] = input.column(c)[i];
          return out;
        };
        Columns want = copy();
        float* want_cols[3] = {want.column(0), family.columns > 1 ? want.column(1) : nullptr,
                               family.columns > 2 ? want.column(2) : nullptr};
        family.scalar(p)(want_cols, n);
        const std::vector<ColumnRun> instances = family.lanes(level(), p);
        for (std::size_t u = 0; u < instances.size(); ++u) {
          Columns got = copy();
          float* cols[3] = {got.column(0), family.columns > 1 ? got.column(1) : nullptr,
                            family.columns > 2 ? got.column(2) : nullptr};
          instances[u](cols, n);
          for (std::size_t c = 0; c < family.columns; ++c) {
            for (std::size_t i = 0; i < n; ++i)
              ASSERT_TRUE(vrell_test::same_bits(got.column(c)[i], want.column(c)[i]))
                  << family.name << " instance " << u << " n " << n << " column " << c << " row " << i;
            ASSERT_EQ(kelvanor_test::bits_of(got.column(c)[n]), kelvanor_test::bits_of(input.column(c)[n]))
                << family.name << " instance " << u << " wrote past row " << n;
          }
        }
      }
    }
  }
}

// Columns that end where an unreadable page begins: no instance reads past the last row.
TEST_P(ColumnTransforms, NoReadPastTheLastRow) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t lanes = kelvanor_test::lanes_of(level());
  FloatSource src(11);
  const Params p = random_params(src, false);
  for (const Family& family : families()) {
    for (std::size_t n : kelvanor_test::edge_sizes(lanes)) {
      GuardedFloats a(n), b(n), c(n);
      for (ColumnRun& run : family.lanes(level(), p)) {
        float* cols[3] = {a.data(), b.data(), c.data()};
        run(cols, n);
      }
    }
  }
}

KELVANOR_INSTANTIATE_LEVELS(ColumnTransforms);

// A store of `count` rows at `stride`, row i = (i + 1, -(i + 2), i / 4, i + 0.5).
vrell::SphereSoa store_of(std::uint64_t count, std::uint64_t stride) {
  vrell::SphereSoa s{std::vector<float>(4 * stride, 0.0f), stride, count};
  for (std::uint64_t i = 0; i < count; ++i) {
    s.buffer[i] = float(i + 1);
    s.buffer[stride + i] = -float(i + 2);
    s.buffer[2 * stride + i] = float(i) / 4;
    s.buffer[3 * stride + i] = float(i) + 0.5f;
  }
  return s;
}

using StoreOp = std::function<void(vrell::SphereSoa&)>;

const std::vector<std::pair<std::string, StoreOp>>& store_ops() {
  static const std::vector<std::pair<std::string, StoreOp>> ops = {
      {"scale", [](vrell::SphereSoa& s) { vrell::scale_columns(s, -1.5f); }},
      {"translate", [](vrell::SphereSoa& s) { vrell::translate_columns(s, {0.25f, -3.0f, 1e7f}); }},
      {"rotate", [](vrell::SphereSoa& s) { vrell::rotate_columns(s, {{0, 1, 0}, {-1, 0, 0}, {0.1f, 0.2f, 3}}); }},
      {"transform",
       [](vrell::SphereSoa& s) { vrell::transform_columns(s, {{{2, 0, 1}, {0, 3, 0}, {1, 0.3f, 1}}, {1, 2, 3}}); }},
  };
  return ops;
}

// Every level the processor has and every count give the scalar level's columns; the columns an
// operation does not touch and the rows past the count stay as they were.
TEST(ColumnTransformDispatch, EveryLevelAndCountGiveTheScalarColumns) {
  lanewright_test::DispatchState saved;
  const IsaLevel levels[] = {IsaLevel::scalar, IsaLevel::sse41, IsaLevel::avx, IsaLevel::avx2, IsaLevel::avx512};
  for (const auto& [name, op] : store_ops()) {
    for (std::uint64_t count : {0, 1, 7, 37, 64}) {
      const vrell::SphereSoa before = store_of(count, 64);
      vrell::SphereSoa want = before;
      saved.set(IsaLevel::scalar, 1);
      op(want);
      for (std::uint64_t i = count; i < 64; ++i)
        for (int c = 0; c < 4; ++c) ASSERT_EQ(want.buffer[c * 64 + i], 0.0f) << name << ": padding row " << i;
      for (std::uint64_t i = 0; i < count; ++i) {
        if (name == "scale") {
          for (int c = 0; c < 3; ++c) ASSERT_EQ(want.buffer[c * 64 + i], before.buffer[c * 64 + i]) << name;
        } else {
          ASSERT_EQ(want.buffer[3 * 64 + i], before.buffer[3 * 64 + i]) << name << ": the radius changed";
        }
      }
      for (IsaLevel level : levels) {
        if (!kelvanor_test::level_supported(level)) continue;
        for (std::uint8_t k : {1, 2, 4, 6, 8, 12, 16}) {
          vrell::SphereSoa got = before;
          saved.set(level, k);
          op(got);
          for (std::size_t j = 0; j < got.buffer.size(); ++j)
            ASSERT_EQ(kelvanor_test::bits_of(got.buffer[j]), kelvanor_test::bits_of(want.buffer[j]))
                << name << " level " << kelvanor_test::level_name(level) << " count " << int(k) << " at " << j;
        }
      }
    }
  }
}

// The fixed order of the sums and the products by zero, at every level.
TEST(ColumnTransformDispatch, SumsKeepTheirOrderAtEveryLevel) {
  lanewright_test::DispatchState saved;
  const IsaLevel levels[] = {IsaLevel::scalar, IsaLevel::sse41, IsaLevel::avx, IsaLevel::avx2, IsaLevel::avx512};
  const float big = 16777216.0f;  // 2^24
  for (IsaLevel level : levels) {
    if (!kelvanor_test::level_supported(level)) continue;
    saved.set(level, 4);
    // (1 + 2^24) rounds to 2^24 before -2^24 is added: x' is 0, not 1.
    vrell::SphereSoa s = store_of(0, 32);
    vrell::sphere_soa_push(s, {{1, big, -big}, 5});
    vrell::transform_columns(s, {{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {0, 0, 0}});
    EXPECT_EQ(s.buffer[0], 0.0f) << kelvanor_test::level_name(level);
    // The identity multiplies the zeros too: an infinite x makes y and z NaN.
    vrell::SphereSoa r = store_of(0, 32);
    vrell::sphere_soa_push(r, {{inf, 1, 1}, 5});
    vrell::rotate_columns(r, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    EXPECT_EQ(r.buffer[0], inf);
    EXPECT_TRUE(std::isnan(r.buffer[32]) && std::isnan(r.buffer[64]));
    // -0 + 0 is +0; 0 * inf is NaN.
    vrell::SphereSoa t = store_of(0, 32);
    vrell::sphere_soa_push(t, {{-0.0f, 2, 3}, inf});
    vrell::translate_columns(t, {0, 0, 0});
    EXPECT_FALSE(std::signbit(t.buffer[0]));
    vrell::scale_columns(t, 0.0f);
    EXPECT_TRUE(std::isnan(t.buffer[96]));
  }
}

// A header that does not fit its buffer is an internal fault, also with no rows to change.
TEST(ColumnTransformDispatch, MalformedStoresAreInternalFaults) {
  struct Bad {
    std::size_t len;
    std::uint64_t stride, count;
  };
  const Bad bad[] = {{95, 32, 0}, {64, 32, 0}, {128, 32, 33}, {100, 32, 5}};
  for (const Bad& b : bad) {
    for (const auto& [name, op] : store_ops()) {
      vrell::SphereSoa s{std::vector<float>(b.len, 0.0f), b.stride, b.count};
      EXPECT_THROW(op(s), lanewright::InternalFault) << name << " len " << b.len << " count " << b.count;
    }
  }
}

}  // namespace
