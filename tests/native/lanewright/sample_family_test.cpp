// A family built on the lane loop and the accumulator fold: every level must answer like the
// scalar instance for every size, alignment, accumulator count and special value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "differential.h"
#include "sample_family.h"

namespace {

using kelvanor_test::Columns;
using kelvanor_test::LevelInstances;

const LevelInstances<lanewright_test::PointsWithin> within = {
    lanewright_test::points_within_scalar, lanewright_test::points_within_sse41, lanewright_test::points_within_avx,
    lanewright_test::points_within_avx2, lanewright_test::points_within_avx512};
// The count instances with K accumulators, for K = 1, 2, 4, 8, 12, 16.
template <unsigned K>
constexpr LevelInstances<lanewright_test::PointsCountWithin> count_within_k = {
    lanewright_test::points_count_within_scalar, lanewright_test::points_count_within_sse41<K>,
    lanewright_test::points_count_within_avx<K>, lanewright_test::points_count_within_avx2<K>,
    lanewright_test::points_count_within_avx512<K>};
const struct {
  unsigned k;
  const LevelInstances<lanewright_test::PointsCountWithin>& instances;
} count_within[] = {{1, count_within_k<1>}, {2, count_within_k<2>},   {4, count_within_k<4>},
                    {8, count_within_k<8>}, {12, count_within_k<12>}, {16, count_within_k<16>}};

struct Case {
  std::string what;
  std::shared_ptr<Columns> points;  // x, y
  float cx, cy, r;
};

// Sets of every edge size: random points with special values (kind 0), far points whose only
// hit is the last element (1), some hits (2), an infinite radius (3) and no hit at all around
// the origin, where the zero pad lanes lie (4).
std::vector<Case> cases_for(std::size_t lanes, std::uint64_t seed) {
  kelvanor_test::FloatSource src(seed);
  std::vector<Case> cases;
  for (std::size_t n : kelvanor_test::edge_sizes(lanes)) {
    for (std::size_t misalign : {0, 1, 2, 3}) {
      for (int kind = 0; kind < 5; ++kind) {
        auto cols = std::make_shared<Columns>(2, n, misalign);
        for (std::size_t i = 0; i < n; ++i) {
          cols->column(0)[i] = kind == 0 ? src.next() : src.ordinary(5.0f, 9.0f);
          cols->column(1)[i] = kind == 0 ? src.next() : src.ordinary(5.0f, 9.0f);
        }
        float cx = 0.0f, cy = 0.0f, r = 1.0f;  // a query around the origin, where the pad lanes sit
        if (kind == 1 && n > 0) cols->column(0)[n - 1] = 0.5f, cols->column(1)[n - 1] = 0.0f;  // last one hits
        if (kind == 2) cx = 7.0f, cy = 7.0f, r = src.ordinary(0.0f, 2.5f);                      // some hit
        if (kind == 3) r = std::numeric_limits<float>::infinity();
        // kind 4: every point far away, the query covering the origin: no hit, pad lanes included
        if (kind == 0) cx = src.next(), cy = src.next(), r = src.next();
        cases.push_back({"n = " + std::to_string(n) + ", misalign " + std::to_string(misalign) + ", kind " +
                             std::to_string(kind),
                         cols, cx, cy, r});
      }
    }
  }
  return cases;
}

class SampleFamily : public kelvanor_test::LevelTest {};

TEST_P(SampleFamily, AnyHitMatchesScalar) {
  KELVANOR_REQUIRE_LEVEL(level());
  const auto cases = cases_for(kelvanor_test::lanes_of(level()), 11);
  kelvanor_test::expect_matches_scalar(
      level(), within, cases,
      [](lanewright_test::PointsWithin fn, const Case& c) {
        return fn(c.points->column(0), c.points->column(1), c.points->size(), c.cx, c.cy, c.r);
      },
      [](const Case& c) { return c.what; });
}

TEST_P(SampleFamily, CountsMatchScalarForEveryAccumulatorCount) {
  KELVANOR_REQUIRE_LEVEL(level());
  const auto cases = cases_for(kelvanor_test::lanes_of(level()), 12);
  for (const auto& [k, instances] : count_within) {
    EXPECT_EQ(instances.at(level())(nullptr, nullptr, 0, 0, 0, 0).accumulators, k);
    kelvanor_test::expect_matches_scalar(
        level(), instances, cases,
        [](lanewright_test::PointsCountWithin fn, const Case& c) {
          return fn(c.points->column(0), c.points->column(1), c.points->size(), c.cx, c.cy, c.r).count;
        },
        [k](const Case& c) { return c.what + ", k = " + std::to_string(k); });
  }
}

TEST_P(SampleFamily, PaddedLanesNeverHit) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = kelvanor_test::lanes_of(level());
  // One far point, the query around the origin: the zero pad lanes must be masked off.
  for (std::size_t n : {std::size_t(1), L - 1, L + 1}) {
    kelvanor_test::GuardedFloats x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) x.data()[i] = 100.0f, y.data()[i] = 100.0f;
    EXPECT_FALSE(within.at(level())(x.data(), y.data(), n, 0.0f, 0.0f, 1.0f)) << n;
    for (const auto& c : count_within) EXPECT_EQ(c.instances.at(level())(x.data(), y.data(), n, 0.0f, 0.0f, 1.0f).count, 0.0f);
    // The last element hits: found through the tail group, reading nothing past it.
    x.data()[n - 1] = 0.0f, y.data()[n - 1] = 0.0f;
    EXPECT_TRUE(within.at(level())(x.data(), y.data(), n, 0.0f, 0.0f, 1.0f)) << n;
  }
}

KELVANOR_INSTANTIATE_LEVELS(SampleFamily);

}  // namespace
