// Overlap counting: every level and every accumulator count against the scalar count, exact
// counts above 2^24, the cases that decide whether a sphere counts, and the dispatcher.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "differential.h"
#include "dispatch_state.h"
#include "shapes/records.h"
#include "column_kernels/spheres/sphere_soa.h"
#include "column_kernels/spheres/spheres_count_vs_sphere.h"
#include "column_kernels/spheres/spheres_vs_sphere.h"
#include "varying/fault.h"

namespace {

using kelvanor_test::Columns;
using kelvanor_test::FloatSource;
using lanewright::IsaLevel;
using vrell::SpheresCountVsSphere;
using vrell::Vec3f;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Pairs one counting function with the name that failure messages print. All instances share the
// scalar function's signature, so one call form serves the whole table.
struct CountInstance {
  const char* name;
  unsigned accumulators;
  SpheresCountVsSphere fn;
};

// Every instance of a SIMD level: one accumulator, then 2, 4, 8, 12 and 16.
std::vector<CountInstance> instances_of(IsaLevel level) {
  using namespace vrell;
  switch (level) {
    case IsaLevel::sse41:
      return {{"sse41", 1, spheres_count_vs_sphere_sse41},         {"sse41_acc2", 2, spheres_count_vs_sphere_sse41_acc2},
              {"sse41_acc4", 4, spheres_count_vs_sphere_sse41_acc4}, {"sse41_acc8", 8, spheres_count_vs_sphere_sse41_acc8},
              {"sse41_acc12", 12, spheres_count_vs_sphere_sse41_acc12},
              {"sse41_acc16", 16, spheres_count_vs_sphere_sse41_acc16}};
    case IsaLevel::avx:
      return {{"avx", 1, spheres_count_vs_sphere_avx},           {"avx_acc2", 2, spheres_count_vs_sphere_avx_acc2},
              {"avx_acc4", 4, spheres_count_vs_sphere_avx_acc4},   {"avx_acc8", 8, spheres_count_vs_sphere_avx_acc8},
              {"avx_acc12", 12, spheres_count_vs_sphere_avx_acc12}, {"avx_acc16", 16, spheres_count_vs_sphere_avx_acc16}};
    case IsaLevel::avx2:
      return {{"avx2", 1, spheres_count_vs_sphere_avx2},           {"avx2_acc2", 2, spheres_count_vs_sphere_avx2_acc2},
              {"avx2_acc4", 4, spheres_count_vs_sphere_avx2_acc4},   {"avx2_acc8", 8, spheres_count_vs_sphere_avx2_acc8},
              {"avx2_acc12", 12, spheres_count_vs_sphere_avx2_acc12}, {"avx2_acc16", 16, spheres_count_vs_sphere_avx2_acc16}};
    case IsaLevel::avx512:
      return {{"avx512", 1, spheres_count_vs_sphere_avx512},
              {"avx512_acc2", 2, spheres_count_vs_sphere_avx512_acc2},
              {"avx512_acc4", 4, spheres_count_vs_sphere_avx512_acc4},
              {"avx512_acc8", 8, spheres_count_vs_sphere_avx512_acc8},
              {"avx512_acc12", 12, spheres_count_vs_sphere_avx512_acc12},
              {"avx512_acc16", 16, spheres_count_vs_sphere_avx512_acc16}};
    // Any level without a case of its own gets the scalar function alone.
    default: return {{"scalar", 1, spheres_count_vs_sphere_scalar}};
  }
}

// Sizes around the lane width, the 8L threshold and every block size k * L.
std::vector<std::size_t> count_sizes(std::size_t L) {
  std::vector<std::size_t> sizes = kelvanor_test::edge_sizes(L);
  // With L = 8 and k = 4 this adds 31, 32, 33 and 103 rows: one short of a block, exactly one, one
  // over, and three blocks followed by 7 rows that fill no group.
  for (std::size_t k : {2, 4, 8, 12, 16})
    for (std::size_t n : {k * L - 1, k * L, k * L + 1, 3 * k * L + L - 1}) sizes.push_back(n);
  return sizes;
}

// One input set with its query. The columns sit behind a shared pointer, so copying a Case into
// the vector doesn't copy the floats.
struct Case {
  std::string what;
  std::shared_ptr<Columns> set;
  Vec3f center;
  float radius;
};

// Passes the columns in the order x, y, z, r that every instance expects, so scalar and SIMD calls
// see identical arguments.
std::uint64_t run(SpheresCountVsSphere fn, const Case& c) {
  return fn(c.set->column(0), c.set->column(1), c.set->column(2), c.set->column(3), c.set->size(), c.center, c.radius);
}

// Kind 0: special values everywhere; 1: ordinary spheres, a fair share overlapping; 2: every
// sphere within a few ulps of touching the query.
std::vector<Case> cases_for(std::size_t L, std::uint64_t seed) {
  FloatSource src(seed);
  std::vector<Case> cases;
  for (std::size_t n : count_sizes(L)) {
    for (std::size_t misalign : {0, 3}) {
      for (int kind = 0; kind < 3; ++kind) {
        auto set = std::make_shared<Columns>(4, n, misalign);
        // Braced initialisation evaluates left to right, which fixes the order of the three draws.
        // Kind 0 makes these draws too and then discards them, so adding or removing one shifts
        // the values of all later cases.
        Vec3f c{src.ordinary(-2.0f, 2.0f), src.ordinary(-2.0f, 2.0f), src.ordinary(-2.0f, 2.0f)};
        float R = src.ordinary(0.5f, 3.0f);
        // The comma operator keeps both assignments under the if; a semicolon in its place would
        // give every kind a special radius.
        if (kind == 0) c = {src.next(), src.next(), src.next()}, R = src.next();
        for (std::size_t i = 0; i < n; ++i) {
          float* row[4] = {set->column(0) + i, set->column(1) + i, set->column(2) + i, set->column(3) + i};
          if (kind == 0) {
            for (float* v : row) *v = src.next();
          } else {
            for (int k = 0; k < 3; ++k) *row[k] = src.ordinary(-6.0f, 6.0f);
            *row[3] = src.ordinary(0.0f, 2.0f);
            if (kind == 2) {
              // Works in double so that rounding to f32 happens once, when the radius is stored,
              // and the few ulps of offset aren't lost in earlier steps.
              const double dx = double(c.x) - *row[0], dy = double(c.y) - *row[1], dz = double(c.z) - *row[2];
              // The radius at which the sphere just touches: centres 5 apart and R = 1 give 4. It
              // is negative when the sphere's centre lies inside the query (1 apart, R = 3 gives
              // -2), yet r + R still equals the distance. The factor below moves it by -3 to 3
              // steps of 2^-23; the cast to int precedes the subtraction so that the step can be
              // negative.
              const double d = std::sqrt(dx * dx + dy * dy + dz * dz) - R;
              *row[3] = float(d * (1.0 + double(int(src.bits() % 7) - 3) * 0x1p-23));
            }
          }
        }
        cases.push_back({"n = " + std::to_string(n) + ", misalign " + std::to_string(misalign) + ", kind " +
                             std::to_string(kind),
                         set, c, R});
      }
    }
  }
  return cases;
}

class SpheresCount : public kelvanor_test::LevelTest {};

TEST_P(SpheresCount, EveryAccumulatorCountGivesTheScalarCount) {
  // Has to come before any call to an instance: executing instructions the processor lacks raises
  // an illegal-instruction fault.
  KELVANOR_REQUIRE_LEVEL(level());
  // The level is part of the seed, so levels draw from different seeds, while all instances of one
  // level share the same cases.
  const auto cases = cases_for(kelvanor_test::lanes_of(level()), 900 + unsigned(level()));
  for (const CountInstance& in : instances_of(level())) {
    int reported = 0;
    for (const Case& c : cases) {
      const std::uint64_t want = run(vrell::spheres_count_vs_sphere_scalar, c), got = run(in.fn, c);
      // The increment is reached only on a mismatch, so each instance reports its first five
      // failures and stays quiet about the rest.
      if (got != want && reported++ < 5) ADD_FAILURE() << in.name << " on " << c.what << ": " << got << ", scalar " << want;
    }
  }
}

// A single sphere as the last row of n rows that never count (NaN radius), n = 1, L, L + 1.
struct SingleCase {
  const char* what;
  float x, y, z, r;
  Vec3f center;
  float radius;
  bool counts;
};

// Touching counts: 3-4-5 gives 25 against (4 + 1)^2 = 25. The next radius is 4 - 2^-21, whose sum
// squares to just under 25. For the negative sum, 1 - 3 = -2 squares to 4, equal to the squared
// distance. A NaN makes the comparison false. In the infinite case 1e30 squared overflows f32 to
// infinity, and infinity still compares as not greater than infinity.
const SingleCase single_cases[] = {
    {"touching exactly (3-4-5)", 3, 4, 0, 4, {0, 0, 0}, 1, true},
    {"just short of touching", 3, 4, 0, 0x1.fffffcp+1f, {0, 0, 0}, 1, false},
    {"a negative radius sum acts as its absolute value", 2, 0, 0, 1, {0, 0, 0}, -3, true},
    {"NaN coordinate", nan, 0, 0, 1, {0, 0, 0}, 1, false},
    {"NaN radius", 0, 0, 0, nan, {0, 0, 0}, 1, false},
    {"NaN query centre", 0, 0, 0, 1, {0, nan, 0}, 1, false},
    {"NaN query radius", 0, 0, 0, 1, {0, 0, 0}, nan, false},
    {"infinite query radius", 1e30f, 1e30f, -1e30f, 0, {0, 0, 0}, inf, true},
};

TEST_P(SpheresCount, TheCasesThatDecideWhetherASphereCounts) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = kelvanor_test::lanes_of(level());
  for (const SingleCase& c : single_cases) {
    // The largest size puts the deciding sphere behind 8 full groups; with L = 8 it is row 64 of
    // 65.
    for (std::size_t n : {std::size_t(1), L, L + 1, 8 * L + 1}) {
      Columns set(4, n);
      // Setting the radius is enough, since a NaN radius sum rejects the row whatever its
      // coordinates. Writing i + 1 < n leaves the last row free for the sphere under test.
      for (std::size_t i = 0; i + 1 < n; ++i) set.column(3)[i] = nan;
      set.column(0)[n - 1] = c.x, set.column(1)[n - 1] = c.y, set.column(2)[n - 1] = c.z, set.column(3)[n - 1] = c.r;
      // The expected value comes from the table, not from the scalar function, so an error common
      // to both would still show.
      for (const CountInstance& in : instances_of(level()))
        EXPECT_EQ(in.fn(set.column(0), set.column(1), set.column(2), set.column(3), n, c.center, c.radius),
                  c.counts ? 1u : 0u)
            << in.name << ": " << c.what << ", n = " << n;
    }
  }
}

TEST_P(SpheresCount, PaddedLanesNeverCount) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = kelvanor_test::lanes_of(level());
  // With L = 8 these are 7, 9, 67 and 133 rows, leaving 7, 1, 3 and 5 rows in the last, partly
  // filled group.
  for (std::size_t n : {L - 1, L + 1, 8 * L + 3, 16 * L + 5}) {
    if (n == 0) continue;
    kelvanor_test::GuardedFloats x(n), y(n), z(n), r(n);
    // Real rows lie about 86.6 from the origin against a radius sum of 6, so none counts. A lane
    // padded with zeros would sit at the query's centre and count, so any nonzero result comes
    // from padding.
    for (std::size_t i = 0; i < n; ++i) x.data()[i] = y.data()[i] = z.data()[i] = 50.0f, r.data()[i] = 1.0f;
    for (const CountInstance& in : instances_of(level()))
      EXPECT_EQ(in.fn(x.data(), y.data(), z.data(), r.data(), n, {0, 0, 0}, 5.0f), 0u) << in.name << ", n = " << n;
  }
}

KELVANOR_INSTANTIATE_LEVELS(SpheresCount);

// More than 2^24 overlapping spheres: one zero column serves as x, y, z and r, every sphere
// (radius 0 at the origin) touches the query (radius 0 at the origin), and every instance
// counts them all. A count kept in f32 would stop at 2^24.
TEST(SpheresCountExactness, CountsAbove2To24AreExactAtEveryLevelAndAccumulatorCount) {
  // The extra 37 rows leave a partial group at every width: 1 row with 4 lanes, 5 with 8 or 16.
  const std::size_t n = (std::size_t(1) << 24) + 37;
  const std::vector<float> zeros(n, 0.0f);
  const float* p = zeros.data();
  // The scalar function is checked against n itself here, because it is the reference in the other
  // tests.
  EXPECT_EQ(vrell::spheres_count_vs_sphere_scalar(p, p, p, p, n, {0, 0, 0}, 0.0f), n);
  for (IsaLevel level : kelvanor_test::simd_levels()) {
    if (!kelvanor_test::level_supported(level)) continue;
    for (const CountInstance& in : instances_of(level)) EXPECT_EQ(in.fn(p, p, p, p, n, {0, 0, 0}, 0.0f), n) << in.name;
  }
}

vrell::SphereSoa store_of(const std::vector<vrell::Sphere>& spheres) {
  vrell::SphereSoa s;
  for (const vrell::Sphere& sphere : spheres) vrell::sphere_soa_push(s, sphere);
  return s;
}

TEST(SpheresCountDispatch, AnEmptySetCountsZeroWithoutProbingOrCalibrating) {
  lanewright_test::DispatchState saved;
  saved.set(IsaLevel::unprobed, 0);
  // The infinite radius would overlap any ordinary sphere, so the zero is due to the set being
  // empty.
  EXPECT_EQ(vrell::spheres_count_vs_sphere_dispatch(vrell::SphereSoa{}, {{0, 0, 0}, inf}), 0u);
  EXPECT_EQ(lanewright::cached_isa_level.load(), IsaLevel::unprobed);
  EXPECT_EQ(lanewright::accumulator_count.load(), 0);
}

// Every level value and accumulator count gives the scalar count; 0 calibrates at a SIMD level.
TEST(SpheresCountDispatch, EveryLevelAndAccumulatorCountGivesTheScalarCount) {
  lanewright_test::DispatchState saved;
  FloatSource src(31);
  std::vector<vrell::Sphere> spheres;
  // 517 is two blocks of 16 groups of 16 lanes plus 5 rows, so even the widest instance runs full
  // blocks and a tail.
  for (int i = 0; i < 517; ++i)
    spheres.push_back({{src.ordinary(-5, 5), src.ordinary(-5, 5), src.ordinary(-5, 5)}, src.ordinary(0, 1)});
  const vrell::SphereSoa store = store_of(spheres);
  const vrell::Sphere query{{0.5f, -0.5f, 1.0f}, 2.5f};
  // Column k starts at k * stride, not k * count; the rows between count and stride aren't part of
  // the set.
  const std::uint64_t want = vrell::spheres_count_vs_sphere_scalar(
      store.buffer.data(), store.buffer.data() + store.stride, store.buffer.data() + 2 * store.stride,
      store.buffer.data() + 3 * store.stride, store.count, query.center, query.radius);
  // Guards against a query that hits almost nothing, which would let a wrong count of zero pass.
  ASSERT_GT(want, 10u);
  for (std::uint8_t value : {1, 2, 3, 4, 5, 6, 255}) {
    const IsaLevel level = IsaLevel(value);
    // Values 6 and 255 name no level and skip the support check, since the dispatcher has to
    // answer them as well.
    if (value <= 5 && !kelvanor_test::level_supported(level)) continue;
    for (std::uint8_t count : {0, 1, 2, 4, 6, 8, 12, 13, 16, 17, 200}) {
      // Set again for each count, because calibration replaces a 0 and would otherwise leak into
      // the next round.
      saved.set(level, count);
      EXPECT_EQ(vrell::spheres_count_vs_sphere_dispatch(store, query), want) << int(value) << ", count " << int(count);
      const bool simd = value >= 2 && value <= 5;
      // A count of 0 must survive at non-SIMD levels, which shows that they don't calibrate.
      EXPECT_EQ(lanewright::accumulator_count.load() != 0, simd || count != 0) << int(value);
    }
  }
}

TEST(SpheresCountDispatch, TheCountIsZeroExactlyWhenNoSphereOverlaps) {
  const vrell::SphereSoa store = store_of({{{0, 0, 0}, 1}, {{10, 0, 0}, 1}, {{0, 10, 0}, 1}});
  // The first query is about 8.66 from all three centres and misses. Radius 4 at (5, 0, 0) touches
  // two spheres at distance 5, 3.9 falls short of both, and 100 covers all three.
  for (const vrell::Sphere& q : {vrell::Sphere{{5, 5, 5}, 1}, vrell::Sphere{{5, 0, 0}, 4}, vrell::Sphere{{5, 0, 0}, 3.9f},
                                 vrell::Sphere{{0, 0, 0}, 100}}) {
    const std::uint64_t count = vrell::spheres_count_vs_sphere_dispatch(store, q);
    EXPECT_EQ(count != 0, vrell::spheres_vs_sphere_dispatch(store, q));
  }
  EXPECT_EQ(vrell::spheres_count_vs_sphere_dispatch(store, {{5, 0, 0}, 4}), 2u);
  EXPECT_EQ(vrell::spheres_count_vs_sphere_dispatch(store, {{0, 0, 0}, 100}), 3u);
}

TEST(SpheresCountDispatch, CorruptedStoresAreInternalFaults) {
  vrell::SphereSoa s = store_of({{{0, 0, 0}, 1}});
  s.buffer.resize(96);  // the r column ends past the buffer
  EXPECT_THROW(vrell::spheres_count_vs_sphere_dispatch(s, {{0, 0, 0}, 1}), lanewright::InternalFault);
  vrell::SphereSoa past = store_of({{{0, 0, 0}, 1}});
  // The buffer keeps its size, so only count against stride reveals the fault: row stride of x
  // would already be row 0 of y.
  past.count = past.stride + 1;
  EXPECT_THROW(vrell::spheres_count_vs_sphere_dispatch(past, {{0, 0, 0}, 1}), lanewright::InternalFault);
}

}  // namespace
