// The search tree's leaf kernel: every level against the scalar instance, hits in the last row
// of whole 8-row leaves, padded lanes and reads past the rows, and short columns.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "differential.h"
#include "pointcloud/points_vs_sphere.h"
#include "varying/fault.h"
#include "vrell_test_util.h"

namespace {

using kelvanor_test::Columns;
using kelvanor_test::GuardedFloats;
using kelvanor_test::LevelInstances;
using vrell::Vec3f;
using vrell_test::inf;
using vrell_test::nan;

const LevelInstances<vrell::PointsVsSphere> instances = {vrell::points_vs_sphere_scalar, vrell::points_vs_sphere_sse41,
                                                         vrell::points_vs_sphere_avx, vrell::points_vs_sphere_avx2,
                                                         vrell::points_vs_sphere_avx512};

struct Case {
  std::string what;
  std::shared_ptr<Columns> rows;  // x, y, z
  Vec3f q;
  float rsq;
};

bool run(vrell::PointsVsSphere fn, const Case& c) {
  const Columns& r = *c.rows;
  const std::size_t n = r.size();
  return fn(r.column(0), n, r.column(1), n, r.column(2), n, c.q, c.rsq);
}

// Random special values everywhere (kind 0), far rows around a query at the origin where pad
// lanes lie (1), ordinary rows of which some hit (2), filler rows at +inf with an infinite
// reach (3), and, six times over, one row at the reach's distance within a few ulps (4 .. 9).
std::vector<Case> cases_for(std::size_t lanes, std::uint64_t seed) {
  kelvanor_test::FloatSource src(seed);
  std::vector<Case> cases;
  for (std::size_t n : kelvanor_test::edge_sizes(lanes)) {
    for (std::size_t misalign : {0, 1, 3}) {
      for (int kind = 0; kind < 10; ++kind) {
        auto rows = std::make_shared<Columns>(3, n, misalign);
        Vec3f q{0, 0, 0};
        float rsq = 1.0f;
        for (std::size_t i = 0; i < n; ++i)
          for (std::size_t c = 0; c < 3; ++c)
            rows->column(c)[i] = kind == 0 ? src.next() : kind == 3 ? inf : src.ordinary(5.0f, 9.0f);
        if (kind == 0) q = {src.next(), src.next(), src.next()}, rsq = src.next();
        if (kind == 2) q = {7, 7, 7}, rsq = src.ordinary(0.0f, 2.0f);
        if (kind == 3) rsq = inf;
        if (kind >= 4 && n > 0) {
          const float reach = src.ordinary(0.5f, 2.0f);
          rsq = reach * reach;
          const std::size_t i = std::size_t(src.bits() % n);
          const float d = reach * (1.0f + float(int(src.bits() % 9) - 4) * 0x1p-23f);
          const float ux = src.ordinary(-1, 1), uy = src.ordinary(-1, 1), uz = src.ordinary(-1, 1);
          const float len = std::sqrt((ux * ux + uy * uy) + uz * uz);
          rows->column(0)[i] = ux / len * d, rows->column(1)[i] = uy / len * d, rows->column(2)[i] = uz / len * d;
        }
        cases.push_back({"n = " + std::to_string(n) + ", misalign " + std::to_string(misalign) + ", kind " +
                             std::to_string(kind),
                         rows, q, rsq});
      }
    }
  }
  return cases;
}

class PointsVsSphere : public kelvanor_test::LevelTest {};

TEST_P(PointsVsSphere, MatchesScalar) {
  KELVANOR_REQUIRE_LEVEL(level());
  const auto cases = cases_for(kelvanor_test::lanes_of(level()), 109 + unsigned(level()));
  kelvanor_test::expect_matches_scalar(level(), instances, cases, run, [](const Case& c) { return c.what; });
}

// Leaves as the tree lays them out: 8, 16 or 24 rows, real rows then filler at +inf. The only
// row in reach is the last real one (24 rows at AVX-512: one full group and an 8-row tail).
TEST_P(PointsVsSphere, FindsTheLastRealRowOfWholeLeaves) {
  KELVANOR_REQUIRE_LEVEL(level());
  const auto fn = instances.at(level());
  for (std::size_t rows : {8, 16, 24})
    for (std::size_t real = 1; real <= rows; real += 3) {
      GuardedFloats x(rows), y(rows), z(rows);
      for (std::size_t i = 0; i < rows; ++i) {
        const float v = i < real ? 50.0f + float(i) : inf;
        x.data()[i] = v, y.data()[i] = v, z.data()[i] = v;
      }
      const Vec3f q{0, 0, 0};
      EXPECT_FALSE(fn(x.data(), rows, y.data(), rows, z.data(), rows, q, 4.0f)) << rows << " rows";
      x.data()[real - 1] = 1.0f, y.data()[real - 1] = 1.0f, z.data()[real - 1] = 1.0f;  // distance^2 3
      EXPECT_TRUE(fn(x.data(), rows, y.data(), rows, z.data(), rows, q, 3.0f)) << rows << " rows, " << real;
      EXPECT_FALSE(fn(x.data(), rows, y.data(), rows, z.data(), rows, q, 2.99f)) << rows << " rows, " << real;
    }
}

// Rows of any count: the pad lanes of the last group (0.0, at the query) never hit, and nothing
// past the last row is read (the columns end at an unreadable page).
TEST_P(PointsVsSphere, PaddedLanesNeverHitAndNothingPastTheRowsIsRead) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = kelvanor_test::lanes_of(level());
  const auto fn = instances.at(level());
  for (std::size_t n : {std::size_t(1), L - 1 ? L - 1 : 1, L + 1, 2 * L + 3}) {
    GuardedFloats x(n), y(n), z(n);
    for (std::size_t i = 0; i < n; ++i) x.data()[i] = y.data()[i] = z.data()[i] = 100.0f;
    EXPECT_FALSE(fn(x.data(), n, y.data(), n, z.data(), n, {0, 0, 0}, 1.0f)) << n;
    y.data()[n - 1] = 0.0f, z.data()[n - 1] = 0.0f, x.data()[n - 1] = -1.0f;
    EXPECT_TRUE(fn(x.data(), n, y.data(), n, z.data(), n, {0, 0, 0}, 1.0f)) << n;
  }
}

TEST_P(PointsVsSphere, NaNNeverHits) {
  KELVANOR_REQUIRE_LEVEL(level());
  const auto fn = instances.at(level());
  float x[8] = {0}, y[8] = {0}, z[8] = {0};
  EXPECT_TRUE(fn(x, 8, y, 8, z, 8, {0, 0, 0}, 0.0f));
  EXPECT_FALSE(fn(x, 8, y, 8, z, 8, {nan, 0, 0}, 1.0f));
  EXPECT_FALSE(fn(x, 8, y, 8, z, 8, {0, 0, 0}, nan));
  for (float& v : x) v = inf;
  EXPECT_FALSE(fn(x, 8, y, 8, z, 8, {inf, 0, 0}, inf));  // inf - inf is NaN
  EXPECT_TRUE(fn(x, 8, y, 8, z, 8, {0, 0, 0}, inf));     // inf <= inf
  EXPECT_FALSE(fn(x, 8, y, 8, z, 8, {0, 0, 0}, 1e38f));
}

TEST_P(PointsVsSphere, ColumnsShorterThanTheRowsAreAnInternalFault) {
  KELVANOR_REQUIRE_LEVEL(level());
  const auto fn = instances.at(level());
  float c[8] = {0};
  EXPECT_THROW(fn(c, 8, c, 7, c, 8, {0, 0, 0}, 1.0f), lanewright::InternalFault);
  EXPECT_THROW(fn(c, 8, c, 8, c, 0, {0, 0, 0}, 1.0f), lanewright::InternalFault);
  EXPECT_FALSE(fn(c, 0, c, 0, c, 0, {0, 0, 0}, 1.0f));
}

KELVANOR_INSTANTIATE_LEVELS(PointsVsSphere);

}  // namespace
