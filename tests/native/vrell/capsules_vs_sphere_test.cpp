// Capsule stores against a sphere and against a sphere store: the deciding configurations at
// every row position, every level against scalar on any set, capsules that fail their own
// screen at every row of a chunk, padded lanes on guarded stores, and the loops.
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
using vrell::Capsule;
using vrell::Sphere;

// p1 (0, 0, 0), dir (2, 0, 0), radius 0.5, rdv 0.25; bounds (1, 0, 0) with radius 1.5.
const Capsule kRod = capsule({0, 0, 0}, {2, 0, 0}, 0.5f);
const Capsule kFar = capsule({100, 100, 100}, {102, 100, 100}, 0.5f);

struct TableCase {
  const char* what;
  Capsule capsule;
  Sphere query;
  bool hit;
};

const TableCase table[] = {
    {"beside the middle, D = 1 = S^2", kRod, {{1, 1, 0}, 0.5f}, true},
    {"beside the middle, D = 1 > 0.81", kRod, {{1, 1, 0}, 0.4f}, false},
    {"at the end cap, t clamped to 1", kRod, {{3, 0, 0}, 0.5f}, true},
    {"behind the start, t clamped to 0, screen passes", kRod, {{-0.5f, 0.5f, 0}, 0.2f}, false},
    {"point on the axis", kRod, {{0.7f, 0, 0}, 0.0f}, true},
    {"degenerate axis: the sphere around p1 only", capsule({0, 0, 0}, {1e-4f, 0, 0}, 0.5f),
     {{1 + 5e-5f, 0, 0}, 0.5f}, false},
    {"degenerate axis, within the end sphere", capsule({0, 0, 0}, {1e-4f, 0, 0}, 0.5f), {{0.9f, 0, 0}, 0.5f}, true},
    {"NaN rdv: tested at p1, far from it", capsule_fields({0, 0, 0}, {2, 0, 0}, 0.5f, nan), {{1, 1, 0}, 0.5f}, false},
    {"NaN rdv: tested at p1, near it", capsule_fields({0, 0, 0}, {2, 0, 0}, 0.5f, nan), {{0, 0.9f, 0}, 0.5f}, true},
    {"infinite rdv clamps to the far end", capsule_fields({0, 0, 0}, {2, 0, 0}, 0.5f, inf), {{0.5f, 0.9f, 0}, 0.5f},
     false},
    {"NaN query radius", kRod, {{1, 0, 0}, nan}, false},
    {"NaN query centre", kRod, {{1, 0, nan}, 5.0f}, false},
    {"infinite query radius", kFar, {{0, 0, 0}, inf}, true},
};

class CapsulesVsSphere : public kelvanor_test::LevelTest {};

TEST_P(CapsulesVsSphere, DecidingConfigurationsAtEveryRowPosition) {
  KELVANOR_REQUIRE_LEVEL(level());
  for (const TableCase& c : table) {
    for (std::size_t n : row_positions(lanes_of(level()))) {
      const vrell::CapsuleSet set = capsule_set(ending_with(n, kFar, c.capsule));
      EXPECT_EQ(capsules_vs_sphere.scalar(set, c.query), c.hit) << c.what << ", n = " << n;
      EXPECT_EQ(capsules_vs_sphere.at(level())(set, c.query), c.hit) << c.what << ", n = " << n;
    }
  }
}

struct Case {
  std::string what;
  std::shared_ptr<vrell::CapsuleSet> set;
  Sphere query;
};

// Sets at every walk size: plain capsules around the query, capsules with NaN in p1, dir or
// radius mixed in (they never hit at any level), far capsules with a query around the origin, a
// capsule the query just touches (the rounding decides) as the last row, and the same with rows
// no collider stores (NaN rows, bounds rows that do not enclose their capsules).
std::vector<Case> any_cases(IsaLevel level, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> radius(0.0f, 1.5f);
  std::vector<Case> cases;
  for (std::size_t n : walk_sizes(level)) {
    for (int kind = 0; kind < 8; ++kind) {
      const int k = kind % 6;  // kinds 6 and 7: kinds 0 and 1 with unsettled rows
      std::vector<Capsule> caps;
      for (std::size_t i = 0; i < n; ++i) {
        Capsule c = random_capsule(rng, k == 2 ? 30.0f : 4.0f, 3.0f, 1.0f);
        if (k == 2) c.p1.x = 20.0f + std::fabs(c.p1.x);
        if (k == 1 && rng() % 3 == 0) {
          float* fields[] = {&c.p1.x, &c.p1.z, &c.dir.y, &c.dir.z, &c.radius};
          *fields[rng() % 5] = nan;
        }
        caps.push_back(c);
      }
      Sphere q{random_point(rng, 3.0f), radius(rng)};
      if (k == 2) q = {{0, 0, 0}, 2.0f};
      if (k >= 3 && n > 0) {
        // Beside the middle of the last capsule's axis, at distance (r + R)(1 +- a few ulps).
        Capsule& c = caps.back() = capsule({1, -2, 0.5f}, {1, 2, 0.5f}, radius(rng));
        q.center = {1 + (c.radius + q.radius) * (1.0f + float(int(rng() % 9) - 4) * 0x1p-23f), 0, 0.5f};
      }
      auto set = std::make_shared<vrell::CapsuleSet>(capsule_set(std::move(caps)));
      if (kind >= 6) unsettle_rows(rng, *set, vrell::kCapsuleColumns, 4.0f);
      cases.push_back({"n = " + std::to_string(n) + ", kind " + std::to_string(kind), set, q});
    }
  }
  return cases;
}

TEST_P(CapsulesVsSphere, AgreesWithScalarOnAnySet) {
  KELVANOR_REQUIRE_LEVEL(level());
  kelvanor_test::expect_matches_scalar(
      level(), capsules_vs_sphere, any_cases(level(), 21 + unsigned(level())),
      [](vrell::CapsulesVsSphere fn, const Case& c) { return fn(*c.set, c.query); },
      [](const Case& c) { return c.what; });
}

// A capsule that touches the query but fails its own screen (its bounds row moved far away, or
// a NaN in it) never counts, at any row of a chunk beside a chunk-mate that passes the screen
// and misses: every level answers false, as the scalar member does. With the stored bounds the
// same capsule is found at every level.
TEST_P(CapsulesVsSphere, ACapsuleFailingItsScreenNeverCountsAtAnyRowOfAChunk) {
  KELVANOR_REQUIRE_LEVEL(level());
  const Sphere q{{1, 1, 0}, 0.5f};
  const Capsule passes_but_misses = capsule({1, 2.2f, -1}, {1, 2.2f, 1}, 0.2f);
  for (const Sphere& bound : {Sphere{{50, 50, 50}, 1.0f}, Sphere{{1, 0, nan}, 1.5f}}) {
    for (const ChunkMates& at : chunk_mates(lanes_of(level()))) {
      vrell::CapsuleSet set = capsule_set(rows_with(at, kFar, kRod, passes_but_misses));
      const std::string where = "row " + std::to_string(at.tested);
      EXPECT_TRUE(capsules_vs_sphere.scalar(set, q)) << where;
      EXPECT_TRUE(capsules_vs_sphere.at(level())(set, q)) << where;
      set_sphere_row(set.bounds, at.tested, bound);
      EXPECT_FALSE(capsules_vs_sphere.scalar(set, q)) << where;
      EXPECT_FALSE(capsules_vs_sphere.at(level())(set, q)) << where;
    }
  }
}

TEST_P(CapsulesVsSphere, PaddedLanesNeverHitAndTailsReadOnlyTheirRows) {
  KELVANOR_REQUIRE_LEVEL(level());
  const std::size_t L = lanes_of(level());
  const Sphere around_origin{{0, 0, 0}, 2.0f};
  for (std::size_t n : {std::size_t(1), L - 1, L + 1, 2 * L + 3}) {
    for (bool last_touches : {false, true}) {
      const Capsule last = last_touches ? capsule({2.4f, 0, -1}, {2.4f, 0, 1}, 0.5f) : kFar;
      const vrell::CapsuleSet set = guarded_set(capsule_set(ending_with(n, kFar, last)), vrell::kCapsuleColumns);
      EXPECT_EQ(capsules_vs_sphere.scalar(set, around_origin), last_touches) << n;
      EXPECT_EQ(capsules_vs_sphere.at(level())(set, around_origin), last_touches) << n;
    }
  }
}

TEST_P(CapsulesVsSphere, LoopTakesEachArgumentSphereAsAQuery) {
  KELVANOR_REQUIRE_LEVEL(level());
  const auto loop = capsules_vs_spheres.at(level());
  const vrell::CapsuleSet set = capsule_set({kFar, kRod});
  const std::vector<Sphere> rows = {{{1, 1.5f, 0}, 0.9f}, {{1, 1.5f, 0}, 1.0f}, {{9, 0, 0}, 1.0f}};
  EXPECT_TRUE(loop(sphere_store(rows), set));  // the second touches
  EXPECT_FALSE(loop(sphere_store({rows[0], rows[2]}), set));
  EXPECT_FALSE(loop(vrell::SphereSoa{}, set));
  EXPECT_FALSE(loop(sphere_store(rows), vrell::CapsuleSet{}));

  std::mt19937 rng(6);
  for (int iter = 0; iter < 200; ++iter) {
    std::vector<Capsule> caps;
    for (std::size_t i = 0, n = rng() % 40; i < n; ++i) caps.push_back(random_capsule(rng, 6.0f, 2.0f, 0.5f));
    const vrell::CapsuleSet s = capsule_set(caps);
    std::vector<Sphere> queries;
    bool want = false;
    for (std::size_t i = 0, m = rng() % 5; i < m; ++i) {
      queries.push_back({random_point(rng, 6.0f), 0.3f});
      want = want || capsules_vs_sphere.at(level())(s, queries.back());
    }
    EXPECT_EQ(loop(sphere_store(queries), s), want) << iter;
    EXPECT_EQ(capsules_vs_spheres.scalar(sphere_store(queries), s), want) << iter;
  }
}

KELVANOR_INSTANTIATE_LEVELS(CapsulesVsSphere);

}  // namespace
