// Cuboid stores against an oriented cuboid: the deciding configurations at every row position
// (the slack of the rotation terms, a crossing axis that alone separates), padded lanes on
// guarded stores, elements that fail their own screen at every row of a chunk, and every level
// against scalar on any input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "store_families.h"
#include "cuboid/pair_tests.h"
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

bool run(vrell::CuboidsVsCuboid fn, const vrell::CuboidSet& set, const Cuboid& q) {
  return fn(set, Sphere{q.center, vrell::length(q.half_extents)}, q.axes, q.half_extents);
}

const Vec3f kTilted[3] = {{0.70710677f, 0.5f, -0.5f}, {0, 0.70710677f, 0.70710677f}, {0.70710677f, -0.5f, 0.5f}};

struct TableCase {
  const char* what;
  Cuboid element, query;
  bool hit;
};

// The world's axes turned a quarter about x: no off-diagonal entry is 0.
const Vec3f kQuarter[3] = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};

const TableCase table[] = {
    {"faces touching, centres 2 apart", kUnit, box({2, 0, 0}, {1, 1, 1}), true},
    {"world axes, a gap inside the slack: the world extents decide", kUnit, box({2.0000024f, 0, 0}, {1, 1, 1}), false},
    {"a gap inside the slack, the query turned", kUnit, box({2.0000024f, 0, 0}, {1, 1, 1}, kQuarter), true},
    {"a gap beyond the slack, the query turned", kUnit, box({2.000004f, 0, 0}, {1, 1, 1}, kQuarter), false},
    {"identical boxes", kUnit, kUnit, true},
    {"tilted query, overlapping", kUnit, box({1.95f, 1.95f, 0}, {1, 1, 1}, kTilted), true},
    {"tilted query, separated only by B2 x A2", kUnit, box({2.05f, 2.05f, 0}, {1, 1, 1}, kTilted), false},
    {"tilted query, separated only by B2 x A2, seen from the element", box({2.05f, 2.05f, 0}, {1, 1, 1}, kTilted),
     kUnit, false},
    {"NaN query centre", kUnit, box({0, nan, 0}, {1, 1, 1}), false},
    // A NaN on the diagonal leaves the box on the world's axes; its extents decide.
    {"NaN query axis on the diagonal", kUnit, box({0.5f, 0, 0}, {1, 1, 1}, {{1, 0, 0}, {0, nan, 0}, {0, 0, 1}}), true},
    {"NaN query half extent", kUnit, box({0.5f, 0, 0}, {1, nan, 1}), false},
    // Off the diagonal: every axis that reads it separates nothing, and the others overlap.
    {"NaN element axis", box({0, 0, 0}, {1, 1, 1}, {{1, 0, 0}, {0, 1, 0}, {0, nan, 1}}), kUnit, true},
    {"NaN element axis, the boxes apart along x", box({0, 0, 0}, {1, 1, 1}, {{1, 0, 0}, {0, 1, 0}, {0, nan, 1}}),
     box({2.5f, 0, 0}, {1, 1, 1}), false},
};

class CuboidsVsCuboid : public kelvanor_test::LevelTest {};

TEST_P(CuboidsVsCuboid, DecidingConfigurationsAtEveryRowPosition) {
  KELVANOR_REQUIRE_LEVEL(level());
  for (const TableCase& c : table) {
    for (std::size_t n : row_positions(lanes_of(level()))) {
      const vrell::CuboidSet set = cuboid_set(ending_with(n, kFar, c.element));
      // The pair test of the two boxes, in either order, gives the store's answer.
      EXPECT_EQ(vrell::cuboid_vs_cuboid_unbounded(c.query, c.element), c.hit) << c.what;
      EXPECT_EQ(vrell::cuboid_vs_cuboid_unbounded(c.element, c.query), c.hit) << c.what;
      EXPECT_EQ(run(cuboids_vs_cuboid.scalar, set, c.query), c.hit) << c.what << ", n = " << n;
      EXPECT_EQ(run(cuboids_vs_cuboid.at(level()), set, c.query), c.hit) << c.what << ", n = " << n;
    }
  }
}

// An element whose bounds row has a NaN radius is skipped although its box overlaps, at any row
// of a chunk beside a chunk-mate that passes the screen (and is separated along y).
TEST_P(CuboidsVsCuboid, AnElementFailingItsScreenNeverCountsAtAnyRowOfAChunk) {
  KELVANOR_REQUIRE_LEVEL(level());
  const Cuboid q = box({0.5f, 0.5f, 0}, {1, 1, 1});
  for (const ChunkMates& at : chunk_mates(lanes_of(level()))) {
    vrell::CuboidSet set = cuboid_set(rows_with(at, kFar, kUnit, box({0, 3.2f, 0}, {1, 1, 1})));
    EXPECT_TRUE(run(cuboids_vs_cuboid.at(level()), set, q)) << "row " << at.tested;
    set_sphere_row(set.bounds, at.tested, {{0, 0, 0}, nan});
    EXPECT_FALSE(run(cuboids_vs_cuboid.scalar, set, q)) << "row " << at.tested;
    EXPECT_FALSE(run(cuboids_vs_cuboid.at(level()), set, q)) << "row " << at.tested;
  }
}

TEST_P(CuboidsVsCuboid, PaddedLanesNeverHitAndTailsReadOnlyTheirRows) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = lanes_of(level());
  const Cuboid around_origin = box({0.5f, 0, 0}, {1, 1, 1}, kTilted);
  for (std::size_t n : {std::size_t(1), L - 1, L + 1, 2 * L + 3}) {
    for (bool last_touches : {false, true}) {
      const Cuboid last = last_touches ? box({2.2f, 0, 0}, {1, 1, 1}) : kFar;
      const vrell::CuboidSet set = guarded_set(cuboid_set(ending_with(n, kFar, last)), vrell::kCuboidColumns);
      EXPECT_EQ(run(cuboids_vs_cuboid.scalar, set, around_origin), last_touches) << n;
      EXPECT_EQ(run(cuboids_vs_cuboid.at(level()), set, around_origin), last_touches) << n;
    }
  }
}

struct Case {
  std::string what;
  std::shared_ptr<vrell::CuboidSet> set;
  Cuboid query;
};

// Every walk size with: consistent sets of rotated boxes around a rotated query; the same with
// every bounds row replaced by random values (NaN, infinities, spheres missing their boxes);
// element and query values drawn from special floats; and pairs that touch within a few ulps
// of the slack.
std::vector<Case> any_cases(IsaLevel level, unsigned seed) {
  std::mt19937 rng(seed);
  kelvanor_test::FloatSource src(seed);
  std::vector<Case> cases;
  for (std::size_t n : walk_sizes(level)) {
    for (int kind = 0; kind < 6; ++kind) {
      std::vector<Cuboid> boxes;
      for (std::size_t i = 0; i < n; ++i) boxes.push_back(random_box(rng, 4.0f, 1.5f));
      Cuboid q = random_box(rng, 2.0f, 1.5f);
      if (kind == 2) {
        for (Cuboid& b : boxes)
          for (float* v : {&b.center.x, &b.axes[0].y, &b.axes[2].z, &b.half_extents.y})
            if (rng() % 4 == 0) *v = src.next();
        for (float* v : {&q.center.z, &q.axes[1].x, &q.half_extents.z})
          if (rng() % 3 == 0) *v = src.next();
      }
      if (kind >= 3 && n > 0) {
        // Unit cubes, centres 2 + k * 2^-21 apart along x: the world extents decide for the
        // world's axes, the slack of about 3e-6 for a query turned a quarter; with kind 5 every
        // other box on the world's axes, so that the two tests meet in one chunk.
        boxes.back() = kUnit;
        q = box({2.0f + float(int(rng() % 5)) * 0x1p-21f, 0.3f, -0.2f}, {1, 1, 1}, kind == 4 ? kQuarter : kWorldAxes);
        if (kind == 5)
          for (std::size_t i = 0; i + 1 < n; i += 2) boxes[i] = box(boxes[i].center, boxes[i].half_extents);
      }
      auto set = std::make_shared<vrell::CuboidSet>(cuboid_set(std::move(boxes)));
      if (kind == 1)
        for (std::uint64_t i = 0; i < set->bounds.count; ++i)
          set_sphere_row(set->bounds, i, {{src.next(), src.ordinary(-4, 4), src.ordinary(-4, 4)}, src.next()});
      cases.push_back({"n = " + std::to_string(n) + ", kind " + std::to_string(kind), set, q});
    }
  }
  return cases;
}

TEST_P(CuboidsVsCuboid, AgreesWithScalarOnAnyInput) {
  KELVANOR_REQUIRE_LEVEL(level());
  kelvanor_test::expect_matches_scalar(
      level(), cuboids_vs_cuboid, any_cases(level(), 61 + unsigned(level())),
      [](vrell::CuboidsVsCuboid fn, const Case& c) { return run(fn, *c.set, c.query); },
      [](const Case& c) { return c.what; });
}

KELVANOR_INSTANTIATE_LEVELS(CuboidsVsCuboid);

}  // namespace
