// Whether any sphere of a set overlaps one sphere: every level against the scalar instance,
// the edge cases that decide the answer, the tail and early-exit reads, and the dispatcher.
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
#include "column_kernels/spheres/spheres_vs_sphere.h"
#include "sphere_lanes_probe.h"
#include "varying/fault.h"

namespace {

using kelvanor_test::Columns;
using kelvanor_test::GuardedFloats;
using kelvanor_test::LevelInstances;
using lanewright::IsaLevel;
using vrell::Vec3f;

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

const LevelInstances<vrell::SpheresVsSphere> instances = {vrell::spheres_vs_sphere_scalar,
                                                          vrell::spheres_vs_sphere_sse41, vrell::spheres_vs_sphere_avx,
                                                          vrell::spheres_vs_sphere_avx2,
                                                          vrell::spheres_vs_sphere_avx512};

struct Row {
  float x, y, z, r;
};

struct Case {
  std::string what;
  std::shared_ptr<Columns> set;  // x, y, z, r
  Vec3f center;
  float radius;
};

bool run(vrell::SpheresVsSphere fn, const Case& c) {
  const Columns& s = *c.set;
  return fn(s.column(0), s.column(1), s.column(2), s.column(3), s.size(), c.center, c.radius);
}

// Sets of every edge size and misalignment: random special values everywhere (kind 0), far
// spheres and a query around the origin, where the pad lanes lie (1), the same with only the
// last sphere overlapping (2), ordinary spheres of which some overlap (3), an infinite query
// radius (4), a NaN in the query (5) and, eight times over, one sphere touching the query
// within a few ulps among far ones (6 .. 13).
std::vector<Case> cases_for(std::size_t lanes, std::uint64_t seed) {
  kelvanor_test::FloatSource src(seed);
  std::vector<Case> cases;
  for (std::size_t n : kelvanor_test::edge_sizes(lanes)) {
    for (std::size_t misalign : {0, 1, 3}) {
      for (int kind = 0; kind < 14; ++kind) {
        auto set = std::make_shared<Columns>(4, n, misalign);
        Vec3f center{0.0f, 0.0f, 0.0f};
        float radius = 1.0f;
        for (std::size_t i = 0; i < n; ++i) {
          for (std::size_t c = 0; c < 3; ++c) set->column(c)[i] = kind == 0 ? src.next() : src.ordinary(5.0f, 9.0f);
          set->column(3)[i] = kind == 0 ? src.next() : src.ordinary(0.0f, 0.5f);
        }
        if (kind == 0) center = {src.next(), src.next(), src.next()}, radius = src.next();
        if (kind == 2 && n > 0) {
          set->column(0)[n - 1] = 1.5f, set->column(1)[n - 1] = 0.0f, set->column(2)[n - 1] = 0.0f;
          set->column(3)[n - 1] = 0.75f;
        }
        if (kind == 3) center = {7.0f, 7.0f, 7.0f}, radius = src.ordinary(0.0f, 1.5f);
        if (kind == 4) radius = inf;
        if (kind == 5) center = {7.0f, 7.0f, nan}, radius = 10.0f;
        if (kind >= 6 && n > 0) {
          // Far spheres but one, at distance r_i + R from the query along a random direction,
          // scaled within a few ulps of 1, so that the f32 rounding decides the answer.
          radius = src.ordinary(0.5f, 2.0f);
          const std::size_t i = std::size_t(src.bits() % n);
          const float r = set->column(3)[i] = src.ordinary(0.0f, 3.0f);
          const float d = (r + radius) * (1.0f + float(int(src.bits() % 9) - 4) * 0x1p-23f);
          const float ux = src.ordinary(-1.0f, 1.0f), uy = src.ordinary(-1.0f, 1.0f), uz = src.ordinary(-1.0f, 1.0f);
          const float len = std::sqrt((ux * ux + uy * uy) + uz * uz);
          set->column(0)[i] = ux / len * d, set->column(1)[i] = uy / len * d, set->column(2)[i] = uz / len * d;
        }
        cases.push_back({"n = " + std::to_string(n) + ", misalign " + std::to_string(misalign) + ", kind " +
                             std::to_string(kind),
                         set, center, radius});
      }
    }
  }
  return cases;
}

class SpheresVsSphere : public kelvanor_test::LevelTest {};

TEST_P(SpheresVsSphere, MatchesScalar) {
  KELVANOR_REQUIRE_LEVEL(level());
  const auto cases = cases_for(kelvanor_test::lanes_of(level()), 101 + unsigned(level()));
  kelvanor_test::expect_matches_scalar(level(), instances, cases, run, [](const Case& c) { return c.what; });
}

// One sphere against the query, placed as the last row of a set whose other rows never overlap
// (NaN radius); n = 1, L and L + 1 put it in a tail group, a full group and a one-lane tail.
struct SingleCase {
  const char* what;
  Row sphere;
  Vec3f center;
  float radius;
  bool overlaps;
};

const SingleCase single_cases[] = {
    // d^2 = 25 = (4 + 1)^2: exact in f32.
    {"touching at distance 5", {3.0f, 4.0f, 0.0f, 4.0f}, {0, 0, 0}, 1.0f, true},
    {"touching at distance 13", {3.0f, 4.0f, 12.0f, 10.0f}, {0, 0, 0}, 3.0f, true},
    // r = 4 - 2^-21: s = 5 - 2^-21 exactly, and s * s rounds below 25.
    {"just short of touching", {3.0f, 4.0f, 0.0f, 0x1.fffffcp+1f}, {0, 0, 0}, 1.0f, false},
    {"query off the origin, touching", {-1.0f, 2.0f, 5.0f, 2.0f}, {2.0f, -2.0f, 5.0f}, 3.0f, true},
    {"concentric, zero radii", {0.0f, 0.0f, 0.0f, 0.0f}, {0, 0, 0}, 0.0f, true},
    {"negative radius sum squares like its absolute value", {3.0f, 4.0f, 0.0f, -6.0f}, {0, 0, 0}, 1.0f, true},
    {"NaN x misses", {nan, 0.0f, 0.0f, 1.0f}, {0, 0, 0}, 1.0f, false},
    {"NaN y misses", {0.0f, nan, 0.0f, 1.0f}, {0, 0, 0}, 1.0f, false},
    {"NaN z misses", {0.0f, 0.0f, nan, 1.0f}, {0, 0, 0}, 1.0f, false},
    {"NaN radius misses", {0.0f, 0.0f, 0.0f, nan}, {0, 0, 0}, 1.0f, false},
    {"NaN query x misses", {0.0f, 0.0f, 0.0f, 1.0f}, {nan, 0, 0}, 1.0f, false},
    {"NaN query radius misses", {0.0f, 0.0f, 0.0f, 1.0f}, {0, 0, 0}, nan, false},
    {"infinite query radius hits a far sphere", {1e30f, -1e30f, 1e30f, 0.0f}, {0, 0, 0}, inf, true},
    {"infinite query radius hits a sphere at infinity", {inf, 0.0f, 0.0f, 0.0f}, {0, 0, 0}, inf, true},
    {"infinite query radius, NaN difference misses", {inf, 0.0f, 0.0f, 0.0f}, {inf, 0, 0}, inf, false},
    {"infinite differences without radius miss", {inf, 0.0f, 0.0f, 1.0f}, {0, 0, 0}, 1.0f, false},
};

TEST_P(SpheresVsSphere, EdgeCasesAtEveryRowPosition) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = kelvanor_test::lanes_of(level());
  for (const SingleCase& c : single_cases) {
    for (std::size_t n : {std::size_t(1), L, L + 1}) {
      Columns set(4, n);
      for (std::size_t i = 0; i + 1 < n; ++i)
        set.column(0)[i] = set.column(1)[i] = set.column(2)[i] = 0.0f, set.column(3)[i] = nan;
      set.column(0)[n - 1] = c.sphere.x, set.column(1)[n - 1] = c.sphere.y;
      set.column(2)[n - 1] = c.sphere.z, set.column(3)[n - 1] = c.sphere.r;
      EXPECT_EQ(instances.at(level())(set.column(0), set.column(1), set.column(2), set.column(3), n, c.center, c.radius),
                c.overlaps)
          << c.what << ", n = " << n;
    }
  }
}

// Four guarded columns of n rows: reading row n of any column faults.
struct GuardedSet {
  explicit GuardedSet(std::size_t n) : x(n), y(n), z(n), r(n) {}
  void set(std::size_t i, Row row) { x.data()[i] = row.x, y.data()[i] = row.y, z.data()[i] = row.z, r.data()[i] = row.r; }
  bool query(vrell::SpheresVsSphere fn, std::size_t n, Vec3f center, float radius) {
    return fn(x.data(), y.data(), z.data(), r.data(), n, center, radius);
  }
  GuardedFloats x, y, z, r;
};

TEST_P(SpheresVsSphere, PaddedLanesNeverHitAndTheTailReadsOnlyItsRows) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = kelvanor_test::lanes_of(level());
  const auto fn = instances.at(level());
  for (std::size_t n : {std::size_t(1), L - 1, L + 1, 2 * L + 3}) {
    GuardedSet s(n);
    for (std::size_t i = 0; i < n; ++i) s.set(i, {100.0f, 100.0f, 100.0f, 1.0f});
    // The query contains the origin, where the zero pad lanes would lie.
    EXPECT_FALSE(s.query(fn, n, {0.0f, 0.0f, 0.0f}, 2.0f)) << n;
    s.set(n - 1, {0.0f, 3.0f, 0.0f, 1.0f});  // touches the query: found through the tail group
    EXPECT_TRUE(s.query(fn, n, {0.0f, 0.0f, 0.0f}, 2.0f)) << n;
    s.set(n - 1, {0.0f, 3.0f, 0.0f, 0.9f});
    EXPECT_FALSE(s.query(fn, n, {0.0f, 0.0f, 0.0f}, 2.0f)) << n;
  }
}

TEST_P(SpheresVsSphere, AHitInTheFirstGroupEndsTheScan) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = kelvanor_test::lanes_of(level());
  // The columns end after one group while n claims four: reading past the first group faults.
  GuardedSet s(L);
  for (std::size_t i = 0; i < L; ++i) s.set(i, {100.0f, 0.0f, 0.0f, 1.0f});
  s.set(0, {1.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_TRUE(s.query(instances.at(level()), 4 * L, {0.0f, 0.0f, 0.0f}, 1.0f));
}

// Bit i of the lane-group mask is the scalar answer for sphere i alone.
TEST_P(SpheresVsSphere, LaneGroupTestMatchesTheScalarTestLaneByLane) {
  KELVANOR_REQUIRE_LEVEL(level());
  const vrell_test::SphereLanesProbe probes[] = {vrell_test::sphere_lanes_probe_sse41, vrell_test::sphere_lanes_probe_avx,
                                                 vrell_test::sphere_lanes_probe_avx2,
                                                 vrell_test::sphere_lanes_probe_avx512};
  const auto probe = probes[unsigned(level()) - 2];
  const std::size_t L = kelvanor_test::lanes_of(level());
  kelvanor_test::FloatSource src(77);
  int failures = 0;
  for (int iter = 0; iter < 3000 && failures < 5; ++iter) {
    const bool special = iter % 3 == 0;
    float x[16], y[16], z[16], r[16];
    for (std::size_t i = 0; i < L; ++i) {
      x[i] = special ? src.next() : src.ordinary(-3.0f, 3.0f);
      y[i] = special ? src.next() : src.ordinary(-3.0f, 3.0f);
      z[i] = special ? src.next() : src.ordinary(-3.0f, 3.0f);
      r[i] = special ? src.next() : src.ordinary(0.0f, 2.0f);
    }
    const Vec3f c{src.ordinary(-1.0f, 1.0f), src.ordinary(-1.0f, 1.0f), src.ordinary(-1.0f, 1.0f)};
    const float radius = special ? src.next() : src.ordinary(0.0f, 2.0f);
    const unsigned mask = probe(x, y, z, r, c.x, c.y, c.z, radius);
    unsigned want = 0;
    for (std::size_t i = 0; i < L; ++i)
      if (vrell::spheres_vs_sphere_scalar(x + i, y + i, z + i, r + i, 1, c, radius)) want |= 1u << i;
    if (mask != want) {
      ADD_FAILURE() << "iteration " << iter << ": mask " << std::hex << mask << ", scalar " << want;
      ++failures;
    }
  }
}

KELVANOR_INSTANTIATE_LEVELS(SpheresVsSphere);

// A store as the sphere store keeps it: `stride` rows per column, zero beyond `count`.
vrell::SphereSoa make_store(const std::vector<Row>& rows, std::uint64_t stride) {
  vrell::SphereSoa s;
  s.buffer.assign(4 * stride, 0.0f);
  s.stride = stride;
  s.count = rows.size();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    s.buffer[i] = rows[i].x, s.buffer[stride + i] = rows[i].y;
    s.buffer[2 * stride + i] = rows[i].z, s.buffer[3 * stride + i] = rows[i].r;
  }
  return s;
}

TEST(SpheresVsSphereDispatch, AnEmptySetAnswersFalseWithoutProbingOrCalibrating) {
  lanewright_test::DispatchState saved;
  saved.set(IsaLevel::unprobed, 0);
  const vrell::Sphere everything{{0.0f, 0.0f, 0.0f}, inf};
  EXPECT_FALSE(vrell::spheres_vs_sphere_dispatch(vrell::SphereSoa{}, everything));
  EXPECT_FALSE(vrell::spheres_vs_sphere_dispatch(make_store({}, 32), everything));
  EXPECT_EQ(lanewright::cached_isa_level.load(), IsaLevel::unprobed);
  EXPECT_EQ(lanewright::accumulator_count.load(), 0);
}

// Every level value the dispatcher can find, including ones outside 1 .. 5 (scalar): the
// answer is the scalar one; SIMD levels calibrate on first use, the others never read the count.
TEST(SpheresVsSphereDispatch, EveryLevelGivesTheScalarAnswer) {
  lanewright_test::DispatchState saved;
  const std::vector<Row> rows = {{5, 5, 5, 1}, {-4, 0, 0, 1}, {0, 9, 0, 0.5f}, {3, 4, 0, 4}, {1, 1, 1, nan}};
  const vrell::Sphere queries[] = {{{0, 0, 0}, 1.0f}, {{100, 0, 0}, 2.0f}, {{5, 5, 7}, 1.0f}, {{0, 0, 0}, nan}};
  const vrell::SphereSoa padded = make_store(rows, 32), exact = make_store(rows, rows.size());
  for (std::uint8_t value : {1, 2, 3, 4, 5, 6, 255}) {
    const IsaLevel level = IsaLevel(value);
    if (!kelvanor_test::level_supported(level) && value <= 5) continue;
    saved.set(level, 0);
    for (const vrell::Sphere& q : queries) {
      const bool want = vrell::spheres_vs_sphere_scalar(padded.buffer.data(), padded.buffer.data() + 32,
                                                        padded.buffer.data() + 64, padded.buffer.data() + 96,
                                                        rows.size(), q.center, q.radius);
      EXPECT_EQ(vrell::spheres_vs_sphere_dispatch(padded, q), want) << int(value);
      // A store whose stride equals its count answers like a padded one.
      EXPECT_EQ(vrell::spheres_vs_sphere_dispatch(exact, q), want) << int(value);
    }
    const bool simd = value >= 2 && value <= 5;
    EXPECT_EQ(lanewright::accumulator_count.load() != 0, simd) << int(value);
    EXPECT_EQ(lanewright::cached_isa_level.load(), level);
  }
}

TEST(SpheresVsSphereDispatch, CorruptedStoresAreInternalFaults) {
  lanewright_test::DispatchState saved;
  const vrell::Sphere q{{0, 0, 0}, 1.0f};
  vrell::SphereSoa short_buffer = make_store({{0, 0, 0, 1}}, 32);
  short_buffer.buffer.resize(96);  // the r column ends past the buffer
  vrell::SphereSoa count_past_stride = make_store({{0, 0, 0, 1}}, 32);
  count_past_stride.count = 40;
  vrell::SphereSoa huge_stride = make_store({{0, 0, 0, 1}}, 32);
  huge_stride.stride = UINT64_MAX / 2;  // c * stride overflows
  for (const vrell::SphereSoa* s : {&short_buffer, &count_past_stride, &huge_stride})
    EXPECT_THROW(vrell::spheres_vs_sphere_dispatch(*s, q), lanewright::InternalFault);
}

}  // namespace
