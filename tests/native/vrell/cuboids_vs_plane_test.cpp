// Cuboid stores against a half-space: the deciding configurations at every row position, every
// level against scalar on any set and normal, the screen widened for a long normal, cuboids
// that fail their own screen at every row of a chunk, and padded lanes on guarded stores.
#include <gtest/gtest.h>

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
using vrell::Plane;
using vrell::Sphere;

const Plane kBelowOne{{0, 0, 1}, 1.0f};  // z <= 1
const Cuboid kAbove = box({0, 0, 50}, {1, 1, 1});

struct TableCase {
  const char* what;
  Cuboid cuboid;
  Plane plane;
  bool hit;
};

const TableCase table[] = {
    {"lowest face on the plane, E = 0", box({0, 0, 2}, {1, 1, 1}), kBelowOne, true},
    {"one ulp above, E > 0", box({0, 0, 2.0000002f}, {1, 1, 1}), kBelowOne, false},
    {"inside the half-space", box({3, -4, -7}, {0.5f, 0.5f, 0.5f}), kBelowOne, true},
    {"tilted normal, support along the diagonal", box({0, 0, 0}, {1, 1, 1}), {{0.6f, 0.8f, 0}, -1.39f}, true},
    {"tilted normal, just beyond the corner", box({0, 0, 0}, {1, 1, 1}), {{0.6f, 0.8f, 0}, -1.41f}, false},
    {"d = +inf", kAbove, {{0, 0, 1}, inf}, true},
    {"d = -inf", box({0, 0, -5}, {1, 1, 1}), {{0, 0, 1}, -inf}, false},
    {"NaN d", box({0, 0, -5}, {1, 1, 1}), {{0, 0, 1}, nan}, false},
    {"NaN normal", box({0, 0, -5}, {1, 1, 1}), {{0, nan, 1}, 0.0f}, false},
    {"zero normal, d >= 0", kAbove, {{0, 0, 0}, 0.0f}, true},
    {"zero normal, d < 0", kAbove, {{0, 0, 0}, -0.5f}, false},
    {"0 * inf support is NaN: no hit", box({0, 0, 0.5f}, {inf, 1, 1}), {{0, 0, 1}, 0.0f}, false},
};

class CuboidsVsPlane : public kelvanor_test::LevelTest {};

TEST_P(CuboidsVsPlane, DecidingConfigurationsAtEveryRowPosition) {
  KELVANOR_REQUIRE_LEVEL(level());
  for (const TableCase& c : table) {
    for (std::size_t n : row_positions(lanes_of(level()))) {
      // The filler misses every plane of the table that some cuboid misses.
      const vrell::CuboidSet set = cuboid_set(ending_with(n, kAbove, c.cuboid));
      EXPECT_EQ(cuboids_vs_plane.scalar(set, c.plane), c.hit) << c.what << ", n = " << n;
      EXPECT_EQ(cuboids_vs_plane.at(level())(set, c.plane), c.hit) << c.what << ", n = " << n;
    }
  }
}

struct Case {
  std::string what;
  std::shared_ptr<vrell::CuboidSet> set;
  Plane plane;
};

// Sets at every walk size, normals of length up to 3: random boxes with random planes, boxes
// with NaN centres, axes or extents mixed in (they never hit), a plane through the lowest corner
// of the last box moved by a few ulps (the rounding decides), and the same with rows no collider
// stores (NaN rows, bounds rows that do not enclose their boxes).
std::vector<Case> any_cases(IsaLevel level, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f), normal_length(0.2f, 3.0f);
  std::vector<Case> cases;
  for (std::size_t n : walk_sizes(level)) {
    for (int kind = 0; kind < 8; ++kind) {
      const int k = kind % 6;  // kinds 6 and 7: kinds 0 and 1 with unsettled rows
      std::vector<Cuboid> boxes;
      for (std::size_t i = 0; i < n; ++i) {
        Cuboid b = random_box(rng, 6.0f, 1.5f);
        if (k == 1 && rng() % 3 == 0) {
          float* fields[] = {&b.center.y, &b.axes[1].z, &b.half_extents.x};
          *fields[rng() % 3] = nan;
        }
        boxes.push_back(b);
      }
      vrell::Vec3f dir{u(rng), u(rng), u(rng)};
      const float len = vrell::length(dir);
      const vrell::Vec3f normal = vrell::scale(dir, normal_length(rng) / (len > 0.1f ? len : 1.0f));
      Plane plane{normal, u(rng) * 6.0f};
      if (k >= 3 && n > 0) {
        const Cuboid& b = boxes.back();
        float low = vrell::dot(normal, b.center);
        for (int k = 0; k < 3; ++k)
          low = low - std::fabs(vrell::dot(normal, b.axes[k])) * (&b.half_extents.x)[k];
        plane.d = low * (1.0f + float(int(rng() % 9) - 4) * 0x1p-23f);
      }
      auto set = std::make_shared<vrell::CuboidSet>(cuboid_set(std::move(boxes)));
      if (kind >= 6) unsettle_rows(rng, *set, vrell::kCuboidColumns, 6.0f);
      cases.push_back({"n = " + std::to_string(n) + ", kind " + std::to_string(kind), set, plane});
    }
  }
  return cases;
}

TEST_P(CuboidsVsPlane, AgreesWithScalarOnAnySetAndNormal) {
  KELVANOR_REQUIRE_LEVEL(level());
  kelvanor_test::expect_matches_scalar(
      level(), cuboids_vs_plane, any_cases(level(), 31 + unsigned(level())),
      [](vrell::CuboidsVsPlane fn, const Case& c) { return fn(*c.set, c.plane); },
      [](const Case& c) { return c.what; });
}

// For the normal (2, 0, 0) A reaches x <= 0 (E = 0) while (dot(n, c) - r) - d = 2 - sqrt(3) > 0:
// only the screen widened to r |n| lets it through. Every level finds it, alone and at every row
// of a chunk beside B, which passes its screen (P = 0) and misses (E = 1).
TEST_P(CuboidsVsPlane, ALongNormalWidensTheScreen) {
  KELVANOR_REQUIRE_LEVEL(level());
  const Plane plane{{2, 0, 0}, 0.0f};
  const Cuboid a = box({1, 0, 0}, {1, 1, 1}), b = box({0.5f, 0, 0}, {0, 1, 0});
  const Cuboid far = box({50, 0, 0}, {1, 1, 1});
  EXPECT_TRUE(cuboids_vs_plane.scalar(cuboid_set({a}), plane));
  EXPECT_TRUE(cuboids_vs_plane.at(level())(cuboid_set({a}), plane));
  EXPECT_FALSE(cuboids_vs_plane.at(level())(cuboid_set({b}), plane));
  for (const ChunkMates& at : chunk_mates(lanes_of(level()))) {
    const vrell::CuboidSet set = cuboid_set(rows_with(at, far, a, b));
    EXPECT_TRUE(cuboids_vs_plane.scalar(set, plane)) << "row " << at.tested;
    EXPECT_TRUE(cuboids_vs_plane.at(level())(set, plane)) << "row " << at.tested;
  }
}

// A cuboid that reaches the half-space but fails its own screen (its bounds row moved away, or a
// NaN in it) never counts, at any row of a chunk beside a chunk-mate that passes the screen and
// misses: every level answers false, as the scalar member does. With the stored bounds the same
// cuboid is found at every level.
TEST_P(CuboidsVsPlane, ACuboidFailingItsScreenNeverCountsAtAnyRowOfAChunk) {
  KELVANOR_REQUIRE_LEVEL(level());
  const Cuboid reaching = box({3, -4, 2}, {1, 1, 1});  // its lowest face on z = 1
  const Cuboid mate = box({0, 0, 3.5f}, {2, 2, 2});      // bounds reach below z = 1, the box does not
  for (const Sphere& bound : {Sphere{{0, 0, 50}, 1.0f}, Sphere{{3, -4, 2}, nan}}) {
    for (const ChunkMates& at : chunk_mates(lanes_of(level()))) {
      vrell::CuboidSet set = cuboid_set(rows_with(at, kAbove, reaching, mate));
      const std::string where = "row " + std::to_string(at.tested);
      EXPECT_TRUE(cuboids_vs_plane.scalar(set, kBelowOne)) << where;
      EXPECT_TRUE(cuboids_vs_plane.at(level())(set, kBelowOne)) << where;
      set_sphere_row(set.bounds, at.tested, bound);
      EXPECT_FALSE(cuboids_vs_plane.scalar(set, kBelowOne)) << where;
      EXPECT_FALSE(cuboids_vs_plane.at(level())(set, kBelowOne)) << where;
    }
  }
}

TEST_P(CuboidsVsPlane, PaddedLanesNeverHitAndTailsReadOnlyTheirRows) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = lanes_of(level());
  // Padded lanes hold zeros: P = E = -1 for z <= 1, so they would pass both tests.
  for (std::size_t n : {std::size_t(1), L - 1, L + 1, 2 * L + 3}) {
    for (bool last_reaches : {false, true}) {
      const Cuboid last = last_reaches ? box({5, 5, 2}, {1, 1, 1}) : kAbove;
      const vrell::CuboidSet set = guarded_set(cuboid_set(ending_with(n, kAbove, last)), vrell::kCuboidColumns);
      EXPECT_EQ(cuboids_vs_plane.scalar(set, kBelowOne), last_reaches) << n;
      EXPECT_EQ(cuboids_vs_plane.at(level())(set, kBelowOne), last_reaches) << n;
    }
  }
}

KELVANOR_INSTANTIATE_LEVELS(CuboidsVsPlane);

}  // namespace
