// Cuboid stores against a sphere and against a sphere store: the deciding configurations at
// every row position, every level against scalar on consistent sets, the chunk rule of the
// lane members, padded lanes on guarded stores, and the loops.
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

// Consistent sets of rotated boxes around the query at every walk size: with small and large
// queries, with far boxes and a query around the origin (where padded lanes lie), and with a
// box just touching the query (the rounding decides) as the last row. (A NaN in a box makes its
// screen and its exact test part ways; the lane rule for those is checked against NumPy.)
std::vector<Case> consistent_cases(IsaLevel level, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> radius(0.0f, 1.5f);
  std::vector<Case> cases;
  for (std::size_t n : walk_sizes(level)) {
    for (int kind = 0; kind < 6; ++kind) {
      std::vector<Cuboid> boxes;
      for (std::size_t i = 0; i < n; ++i) {
        Cuboid b = random_box(rng, kind == 2 ? 30.0f : 4.0f, 1.5f);
        if (kind == 2) b.center.x = 10.0f + std::fabs(b.center.x);
        boxes.push_back(b);
      }
      Sphere q{random_point(rng, 3.0f), radius(rng)};
      if (kind == 1) q.radius = 2.0f + 2.0f * radius(rng);
      if (kind == 2) q = {{0, 0, 0}, 2.0f};
      if (kind >= 3 && n > 0) {
        // A point of the last box's face along axis 0, moved out by r (1 +- a few ulps).
        Cuboid& b = boxes.back();
        const float out = b.half_extents.x + q.radius * (1.0f + float(int(rng() % 9) - 4) * 0x1p-23f);
        q.center = vrell::add(b.center, vrell::scale(b.axes[0], out));
      }
      cases.push_back({"n = " + std::to_string(n) + ", kind " + std::to_string(kind),
                       std::make_shared<vrell::CuboidSet>(cuboid_set(std::move(boxes))), q});
    }
  }
  return cases;
}

TEST_P(CuboidsVsSphere, AgreesWithScalarOnConsistentSets) {
  KELVANOR_REQUIRE_LEVEL(level());
  kelvanor_test::expect_matches_scalar(
      level(), cuboids_vs_sphere, consistent_cases(level(), 11 + unsigned(level())),
      [](vrell::CuboidsVsSphere fn, const Case& c) { return fn(*c.set, c.query); },
      [](const Case& c) { return c.what; });
}

// A cuboid that touches the query while its bounds row lies far away fails its own screen: the
// scalar member skips it, a lane member counts it when a neighbour in its chunk passes the
// screen (and misses). A NaN centre makes the exact test pass and the screen fail alike.
TEST_P(CuboidsVsSphere, LaneMembersCountAnyTouchingCuboidOfAScreenedChunk) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = lanes_of(level());
  const Sphere q{{2, 0, 0}, 1.0f};
  const Cuboid passes_but_misses = box({2, 2.5f, 0}, {1, 1, 1});  // bounds reach q, the box does not
  for (const Cuboid& hidden : {kUnit, box({nan, 0, 0}, {1, 1, 1})}) {
    for (std::size_t neighbour : {std::size_t(1), L}) {
      std::vector<Cuboid> boxes(L + 1, kFar);
      boxes[0] = hidden;
      boxes[neighbour] = passes_but_misses;
      vrell::CuboidSet set = cuboid_set(boxes);
      set_sphere_row(set.bounds, 0, {{50, 50, 50}, 1.0f});
      const bool same_chunk = neighbour < L;
      EXPECT_FALSE(cuboids_vs_sphere.scalar(set, q)) << neighbour;
      EXPECT_EQ(cuboids_vs_sphere.at(level())(set, q), same_chunk) << "neighbour " << neighbour;
      boxes[neighbour] = kFar;  // alone, the touching cuboid is found by nobody
      vrell::CuboidSet alone = cuboid_set(boxes);
      set_sphere_row(alone.bounds, 0, {{50, 50, 50}, 1.0f});
      EXPECT_FALSE(cuboids_vs_sphere.at(level())(alone, q));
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
