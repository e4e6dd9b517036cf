// Cuboid stores against a sphere and against a sphere store: the deciding configurations at
// every row position, every level against scalar on any set, cuboids that fail their
// own screen at every row of a chunk, padded lanes on guarded stores, and the loops.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "store_families.h"
#include "store_kernels_util.h"

namespace {

using namespace vrell_test;
using vrell_test::inf;
using vrell_test::nan;
using kelvanor_test::lanes_of;
using lanewright::IsaLevel;
using vrell::Cuboid;
using vrell::Sphere;
using vrell::Vec3f;

const Cuboid kUnit = box({0, 0, 0}, {1, 1, 1});
const Cuboid kFar = box({100, 100, 100}, {1, 1, 1});

Cuboid rotated_unit_cube() {
  const float c = std::sqrt(0.5f);
  const Vec3f axes[3] = {{c, c, 0}, {-c, c, 0}, {0, 0, 1}};
  return box({0, 0, 0}, {1, 1, 1}, axes);
}

struct TableCase {
  const char* what;
  Cuboid cuboid;
  Sphere query;
  bool hit;
};

const TableCase table[] = {
    {"face contact, D = 1 = r^2", kUnit, {{2, 0, 0}, 1.0f}, true},
    {"past the face, screen passes", kUnit, {{2.5f, 0, 0}, 1.0f}, false},
    {"corner contact, D = 3 <= 4", kUnit, {{2, 2, 2}, 2.0f}, true},
    {"near the corner, D = 3 > 2.89", kUnit, {{2, 2, 2}, 1.7f}, false},
    {"point inside", kUnit, {{0.25f, -0.5f, 0.75f}, 0.0f}, true},
    {"point on the surface", kUnit, {{1, 0.5f, -1}, 0.0f}, true},
    {"rotated cube reaches sqrt(2) along x", rotated_unit_cube(), {{1.8f, 0, 0}, 0.5f}, true},
    {"unrotated cube does not", kUnit, {{1.8f, 0, 0}, 0.5f}, false},
    {"NaN query radius", kUnit, {{0, 0, 0}, nan}, false},
    {"NaN query centre", kUnit, {{0, nan, 0}, 5.0f}, false},
    {"negative radius: within |r| once the screen passes", kUnit, {{0.5f, 0, 0}, -1.0f}, true},
    {"negative radius: beyond the screen", kUnit, {{2, 0, 0}, -0.5f}, false},
    {"infinite radius", kFar, {{0, 0, 0}, inf}, true},
};

class CuboidsVsSphere : public kelvanor_test::LevelTest {};

TEST_P(CuboidsVsSphere, DecidingConfigurationsAtEveryRowPosition) {
  KELVANOR_REQUIRE_LEVEL(level());
  for (const TableCase& c : table) {
    for (std::size_t n : row_positions(lanes_of(level()))) {
      const vrell::CuboidSet set = cuboid_set(ending_with(n, kFar, c.cuboid));
      EXPECT_EQ(cuboids_vs_sphere.scalar(set, c.query), c.hit) << c.what << ", n = " << n;
      EXPECT_EQ(cuboids_vs_sphere.at(level())(set, c.query), c.hit) << c.what << ", n = " << n;
    }
  }
}

struct Case {
  std::string what;
  std::shared_ptr<vrell::CuboidSet> set;
  Sphere query;
};

// Sets of rotated boxes around the query at every walk size: with small and large queries, with
// far boxes and a query around the origin (where padded lanes lie), with a box just touching
// the query (the rounding decides) as the last row, and the same with rows no collider stores
// (NaN rows, bounds rows that do not enclose their boxes).
std::vector<Case> any_cases(IsaLevel level, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> radius(0.0f, 1.5f);
  std::vector<Case> cases;
  for (std::size_t n : walk_sizes(level)) {
    for (int kind = 0; kind < 8; ++kind) {
      const int k = kind % 6;  // kinds 6 and 7: kinds 0 and 1 with unsettled rows
      std::vector<Cuboid> boxes;
      for (std::size_t i = 0; i < n; ++i) {
        Cuboid b = random_box(rng, k == 2 ? 30.0f : 4.0f, 1.5f);
        if (k == 2) b.center.x = 10.0f + std::fabs(b.center.x);
        boxes.push_back(b);
      }
      Sphere q{random_point(rng, 3.0f), radius(rng)};
      if (k == 1) q.radius = 2.0f + 2.0f * radius(rng);
      if (k == 2) q = {{0, 0, 0}, 2.0f};
      if (k >= 3 && n > 0) {
        // A point of the last box's face along axis 0, moved out by r (1 +- a few ulps).
        Cuboid& b = boxes.back();
        const float out = b.half_extents.x + q.radius * (1.0f + float(int(rng() % 9) - 4) * 0x1p-23f);
        q.center = vrell::add(b.center, vrell::scale(b.axes[0], out));
      }
      auto set = std::make_shared<vrell::CuboidSet>(cuboid_set(std::move(boxes)));
      if (kind >= 6) unsettle_rows(rng, *set, vrell::kCuboidColumns, 4.0f);
      cases.push_back({"n = " + std::to_string(n) + ", kind " + std::to_string(kind), set, q});
    }
  }
  return cases;
}

TEST_P(CuboidsVsSphere, AgreesWithScalarOnAnySet) {
  KELVANOR_REQUIRE_LEVEL(level());
  kelvanor_test::expect_matches_scalar(
      level(), cuboids_vs_sphere, any_cases(level(), 11 + unsigned(level())),
      [](vrell::CuboidsVsSphere fn, const Case& c) { return fn(*c.set, c.query); },
      [](const Case& c) { return c.what; });
}

// A cuboid that touches the query but fails its own screen (its bounds row moved far away, or
// NaN bounds) never counts, at any row of a chunk and beside a chunk-mate that passes the screen
// and misses: every level answers false, as the scalar member does. With the bounds the set
// stores the cuboid is found at every level, also one with a NaN centre (whose exact test
// passes: its row is the unbounded one).
TEST_P(CuboidsVsSphere, ACuboidFailingItsScreenNeverCountsAtAnyRowOfAChunk) {
  KELVANOR_REQUIRE_LEVEL(level());
  const Sphere q{{2, 0, 0}, 1.0f};
  const Cuboid passes_but_misses = box({2, 2.5f, 0}, {1, 1, 1});  // bounds reach q, the box does not
  for (const Cuboid& tested : {kUnit, box({nan, 0, 0}, {1, 1, 1})}) {
    const bool nan_centre = std::isnan(tested.center.x);
    for (const ChunkMates& at : chunk_mates(lanes_of(level()))) {
      vrell::CuboidSet set = cuboid_set(rows_with(at, kFar, tested, passes_but_misses));
      const std::string where = "row " + std::to_string(at.tested) + (nan_centre ? ", NaN centre" : "");
      EXPECT_TRUE(cuboids_vs_sphere.scalar(set, q)) << where;
      EXPECT_TRUE(cuboids_vs_sphere.at(level())(set, q)) << where;
      if (nan_centre) {
        set_sphere_row(set.bounds, at.tested, {{nan, 0, 0}, 1.7320508f});
        EXPECT_FALSE(cuboids_vs_sphere.scalar(set, q)) << where;
        EXPECT_FALSE(cuboids_vs_sphere.at(level())(set, q)) << where;
      }
      set_sphere_row(set.bounds, at.tested, {{50, 50, 50}, 1.0f});
      EXPECT_FALSE(cuboids_vs_sphere.scalar(set, q)) << where;
      EXPECT_FALSE(cuboids_vs_sphere.at(level())(set, q)) << where;
    }
  }
}

TEST_P(CuboidsVsSphere, PaddedLanesNeverHitAndTailsReadOnlyTheirRows) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = lanes_of(level());
  const Sphere around_origin{{0, 0, 0}, 2.0f};
  for (std::size_t n : {std::size_t(1), L - 1, L + 1, 2 * L + 3}) {
    for (bool last_touches : {false, true}) {
      const Cuboid last = last_touches ? box({2.5f, 0, 0}, {1, 1, 1}) : kFar;
      const vrell::CuboidSet set = guarded_set(cuboid_set(ending_with(n, kFar, last)), vrell::kCuboidColumns);
      EXPECT_EQ(cuboids_vs_sphere.scalar(set, around_origin), last_touches) << n;
      EXPECT_EQ(cuboids_vs_sphere.at(level())(set, around_origin), last_touches) << n;
    }
  }
}

TEST_P(CuboidsVsSphere, LoopTakesEachArgumentSphereAsAQuery) {
  KELVANOR_REQUIRE_LEVEL(level());
  const auto loop = cuboids_vs_spheres.at(level());
  const vrell::CuboidSet set = cuboid_set({kFar, kUnit, box({-5, 0, 0}, {1, 2, 3})});
  const std::vector<Sphere> misses = {{{3, 0, 0}, 1.5f}, {{0, 0, 4}, 2.9f}};
  std::vector<Sphere> rows = misses;
  rows.push_back({{0, 0, 4}, 3.0f});  // only the third touches
  EXPECT_TRUE(loop(sphere_store(rows), set));
  EXPECT_FALSE(loop(sphere_store(misses), set));
  EXPECT_FALSE(loop(vrell::SphereSoa{}, set));
  EXPECT_FALSE(loop(sphere_store(rows), vrell::CuboidSet{}));

  // On random stores the loop answers whether its own level's kernel hits some row.
  std::mt19937 rng(5);
  for (int iter = 0; iter < 200; ++iter) {
    std::vector<Cuboid> boxes;
    for (std::size_t i = 0, n = rng() % 40; i < n; ++i) boxes.push_back(random_box(rng, 6.0f, 1.0f));
    const vrell::CuboidSet s = cuboid_set(boxes);
    std::vector<Sphere> queries;
    bool want = false;
    for (std::size_t i = 0, m = rng() % 5; i < m; ++i) {
      queries.push_back({random_point(rng, 6.0f), 0.3f});
      want = want || cuboids_vs_sphere.at(level())(s, queries.back());
    }
    EXPECT_EQ(loop(sphere_store(queries), s), want) << iter;
    EXPECT_EQ(cuboids_vs_spheres.scalar(sphere_store(queries), s), want) << iter;
  }
}

KELVANOR_INSTANTIATE_LEVELS(CuboidsVsSphere);

}  // namespace
